#pragma once

#include <QWidget>

class QScrollArea;
class QVBoxLayout;
class SettingsSection;

// The frame of every settings pane: a header (title and subtitle over a cream2 rule) above a
// scrolling column of sections.
class SettingsPane : public QWidget {
    Q_OBJECT
public:
    SettingsPane(const QString& title, const QString& subtitle, QWidget* parent = nullptr);

    // The scrolling column under the header.
    [[nodiscard]] QScrollArea* scrollArea() const { return m_scroll; }

protected:
    // Appends a section (or any widget) to the column.
    SettingsSection* addSection(const QString& title);
    void addToColumn(QWidget* widget);
    // Lays the column out at once after `grown`, a widget in it, changed its size, before
    // anything is drawn: the scrolled column would otherwise keep its old height for a few
    // turns of the event loop and squeeze what it holds into it.
    void fitContent(QWidget* grown);

private:
    QScrollArea* m_scroll;
    QVBoxLayout* m_column;
};
