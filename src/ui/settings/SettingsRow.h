#pragma once

#include <QWidget>

class QLabel;

// A label, an optional wrapping description and a control: side by side, or the control
// under the label when stacked. Every row but the last of its card draws a rule at its bottom.
class SettingsRow : public QWidget {
    Q_OBJECT
public:
    struct Options {
        bool stacked = false;
        bool last = false;
    };

    SettingsRow(const QString& label, const QString& description, QWidget* control, Options options,
                QWidget* parent = nullptr);

    void setDescription(const QString& description);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_description;
    bool m_last;
};
