/*
 * Shows text in two steps. setText() puts a document with the start of the text in place at once,
 * and for text longer than previewLength it starts a background build whose document replaces that
 * one and brings completed(). A short text is complete straight away and emits no signal.
 * m_document owns the document on display, since QPlainTextEdit does not take ownership of one it
 * is given.
 */
#include "ui/kit/LongTextView.h"

#include <QPlainTextDocumentLayout>
#include <QTextCursor>

namespace {

// Text goes into the document this much at a time, so a stale build stops soon.
constexpr qsizetype kInsertPiece = 64 * 1024;

std::unique_ptr<QTextDocument> plainTextDocument(const QFont& font) {
    auto document = std::make_unique<QTextDocument>();
    document->setUndoRedoEnabled(false);
    // QPlainTextEdit accepts only a document with this layout, so it has to be set before
    // display() hands the document over.
    document->setDocumentLayout(new QPlainTextDocumentLayout(document.get()));
    document->setDefaultFont(font);
    document->setDocumentMargin(0);
    return document;
}

} // namespace

LongTextView::LongTextView(QWidget* parent)
    : QPlainTextEdit(parent) {
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setUndoRedoEnabled(false);
    viewport()->setAutoFillBackground(false);
    QPalette clear = palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    setPalette(clear);
}

LongTextView::LongTextView(const QFont& font, const QColor& ink, QWidget* parent)
    : LongTextView(parent) {
    setFont(font);
    // Starts from the palette the other constructor set, which keeps Base transparent.
    QPalette text = palette();
    text.setColor(QPalette::Text, ink);
    setPalette(text);
}

QString LongTextView::withShortLines(const QString& text) {
    QString result;
    result.reserve(text.size() + text.size() / maxBlockLength + 1);
    qsizetype lineStart = 0;
    qsizetype lastSpace = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\n') {
            result.append(c);
            lineStart = result.size();
            lastSpace = -1;
            continue;
        }
        // A surrogate pair goes whole onto a line.
        const qsizetype room = c.isHighSurrogate() ? 2 : 1;
        // A low surrogate starts no break, as its high half has already counted for both. With
        // 1999 characters on the line a single one still fits (2000), but a pair would make 2001
        // and goes to the next line.
        if (!c.isLowSurrogate() && result.size() - lineStart + room > maxBlockLength) {
            // A space at the very start of the line does not count: breaking there would leave an
            // empty line and gain one character at most.
            if (lastSpace > lineStart) {
                result[lastSpace] = u'\n';
                lineStart = lastSpace + 1;
            } else {
                result.append(u'\n');
                lineStart = result.size();
            }
            // What has moved to the new line holds no space, because the break was at the last
            // one.
            lastSpace = -1;
        }
        if (c == u' ')
            lastSpace = result.size();
        result.append(c);
    }
    return result;
}

void LongTextView::setText(const QString& text) {
    // Without the check of m_document a first call with an empty text would return here and build
    // no document.
    if (m_document && text == m_text)
        return;
    m_text = text;
    const QFont font = this->font();
    // The start of the text at once; a short text is all there is.
    auto preview = plainTextDocument(font);
    QTextCursor(preview.get()).insertText(withShortLines(text.left(previewLength)));
    const bool whole = text.size() <= previewLength;
    display(std::move(preview), whole);
    if (whole) {
        // A build still under way for an earlier, longer text would otherwise replace this one
        // when it ends.
        m_build.cancel();
        return;
    }
    // The worker gets its own copies of the text and font and touches nothing of the widget, which
    // belongs to the GUI thread.
    m_build.start(
        [text, font](const LatestDocumentBuild::Stale& stale) -> std::unique_ptr<QTextDocument> {
            const QString lines = withShortLines(text);
            auto document = plainTextDocument(font);
            QTextCursor cursor(document.get());
            for (qsizetype at = 0; at < lines.size(); at += kInsertPiece) {
                if (stale())
                    return nullptr;
                cursor.insertText(lines.mid(at, kInsertPiece));
            }
            return document;
        },
        [this](std::shared_ptr<QTextDocument> document) {
            display(std::move(document), true);
            emit completed();
        });
}

void LongTextView::display(std::shared_ptr<QTextDocument> document, bool complete) {
    // The view lets go of the document it showed before that is released.
    setDocument(document.get());
    m_document = std::move(document);
    m_complete = complete;
}
