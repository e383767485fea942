#pragma once

#include <QWidget>

class QVBoxLayout;
class SettingsSection;

// The frame of every settings pane: a header (title and subtitle over a cream2 rule) above a
// scrolling column of sections.
class SettingsPane : public QWidget {
    Q_OBJECT
public:
    SettingsPane(const QString& title, const QString& subtitle, QWidget* parent = nullptr);

protected:
    // Appends a section (or any widget) to the column.
    SettingsSection* addSection(const QString& title);
    void addToColumn(QWidget* widget);

private:
    QVBoxLayout* m_column;
};
