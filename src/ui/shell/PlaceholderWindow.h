#pragma once

#include <QSize>
#include <QString>
#include <QWidget>

#include <optional>

// A window of the application before its content exists: the right title, identifier, size
// and resize rules, painted in the application's palette, with a short line of text and room
// for a few actions. Deleted when closed.
class PlaceholderWindow : public QWidget {
    Q_OBJECT
public:
    struct Appearance {
        QString title;
        QString identifier; // "mrv.window.…": the object name and the accessible name
        QSize contentSize;
        std::optional<QSize> minimumSize; // resizable above it; fixed size when absent
        QString heading;
        QString text;
    };

    explicit PlaceholderWindow(const Appearance& look, QWidget* parent = nullptr);

    // Adds a button under the text; returns it so the caller can connect and enable it.
    class QPushButton* addAction(const QString& title);

    // Replaces the line of text.
    void setText(const QString& text);

private:
    class QLabel* m_text = nullptr;
    class QHBoxLayout* m_actions = nullptr;
};
