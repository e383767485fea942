#pragma once

#include <QWidget>

class AppSettings;
class FlowLayout;

// The chosen languages as removable pills in wrapping rows, ordered by name. Removing a pill
// stores the smaller set and nothing else.
class SelectedLanguagePills : public QWidget {
    Q_OBJECT
public:
    explicit SelectedLanguagePills(AppSettings& settings, QWidget* parent = nullptr);

    // The codes of the pills, in their order.
    QStringList codes() const { return m_codes; }

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void fitHeight();

    AppSettings& m_settings;
    FlowLayout* m_flow = nullptr;
    QStringList m_codes;
};
