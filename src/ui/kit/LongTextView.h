#pragma once

#include "ui/kit/LatestDocumentBuild.h"

#include <QPlainTextEdit>

// Selectable plain text of any length that lays out only the lines on screen, as
// QPlainTextEdit does: the document is built off the GUI thread (the start of the text shows
// meanwhile), and lines longer than `maxBlockLength` are broken at a space into blocks of their
// own, since a block is laid out whole. Read-only, on a clear background; text in the widget's
// font and text colour.
class LongTextView : public QPlainTextEdit {
    Q_OBJECT
public:
    // Text up to this length lays out whole in well under a frame's time; longer text belongs in
    // a LongTextView, `boxHeight` high where it would grow with its text.
    static constexpr qsizetype growLimit = 4000;
    static constexpr int boxHeight = 420;
    static constexpr qsizetype maxBlockLength = 2000;
    // How much of the text shows while the document is built.
    static constexpr qsizetype previewLength = 2000;

    explicit LongTextView(QWidget* parent = nullptr);
    // In that font, its text in that colour.
    LongTextView(const QFont& font, const QColor& ink, QWidget* parent = nullptr);

    // Shows the text; the same text again changes nothing.
    void setText(const QString& text);
    const QString& text() const { return m_text; }
    // The whole text shows (not only its start).
    bool isComplete() const { return m_complete; }

    // The text with every line longer than `maxBlockLength` broken into lines of at most that
    // length: at the last space (which the break replaces) or, with none, anywhere but inside a
    // surrogate pair.
    static QString withShortLines(const QString& text);

signals:
    void completed();

private:
    void display(std::shared_ptr<QTextDocument> document, bool complete);

    QString m_text;
    bool m_complete = false;
    std::shared_ptr<QTextDocument> m_document;
    LatestDocumentBuild m_build{this};
};
