#pragma once

#include <QWidget>

class QLabel;
class QVBoxLayout;

// A titled card of the settings panes: the title upper-cased in small monospaced capitals
// above a cream card (radius 14) whose rows sit 18 in from its sides.
class SettingsSection : public QWidget {
    Q_OBJECT
public:
    explicit SettingsSection(const QString& title, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    // The card's column, for rows and other content.
    QVBoxLayout* card() const { return m_card; }
    void addWidget(QWidget* widget);

private:
    QLabel* m_caption;
    QVBoxLayout* m_card;
};
