#pragma once

#include <QWidget>

#include <functional>

class QLabel;

// What the list shows when it has no day to show: a dashed card saying there are no
// transcripts yet, which shortcut starts a dictation, and a button to import a file.
class EmptyTranscriptsCard : public QWidget {
    Q_OBJECT
public:
    explicit EmptyTranscriptsCard(std::function<void()> onImport, QWidget* parent = nullptr);

    // "Press Ctrl+. anywhere on your computer to start dictating. …"
    static QString hint(const QString& shortcutDescription);
    void setShortcutDescription(const QString& shortcutDescription);
    QString hintText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void fitHint();

    QLabel* m_hint;
};
