/*
 * Makes a text edit behave like a label whose height follows its width. New text or a new width
 * leads to fitHeight, which lays the document out and fixes the widget's height, remembering the
 * width to avoid doing it twice.
 */
#include "ui/transcripts/SelectableText.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QtMath>

SelectableText::SelectableText(const QFont& font, const QColor& colour, int lineSpacing,
                               QWidget* parent)
    : QTextEdit(parent)
    , m_lineSpacing(lineSpacing) {
    setReadOnly(true);
    setAcceptRichText(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setFont(font);
    document()->setDocumentMargin(0);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, colour);
    setPalette(palette);
    viewport()->setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

// Hides the base class's function of the same name, which is not virtual: a call through a
// QTextEdit pointer would skip the spacing and the fitting.
void SelectableText::setPlainText(const QString& text) {
    // The text goes in with its line spacing in one pass, laid out once its width is known.
    document()->clear();
    document()->setUndoRedoEnabled(false);
    QTextCursor cursor(document());
    QTextBlockFormat format;
    format.setLineHeight(m_lineSpacing, QTextBlockFormat::LineDistanceHeight);
    cursor.setBlockFormat(format);
    // Line breaks in the text start new blocks, which inherit the format set just before.
    cursor.insertText(text);
    m_fittedWidth = -1;
    // Before the widget has been sized its width means nothing, so the fitting is left to the
    // first resize.
    if (testAttribute(Qt::WA_Resized) || isVisible())
        fitHeight();
}

void SelectableText::resizeEvent(QResizeEvent* event) {
    QTextEdit::resizeEvent(event);
    fitHeight();
}

void SelectableText::fitHeight() {
    const int width = viewport()->width();
    if (width == m_fittedWidth)
        return;
    // Recorded before the height is set, because setFixedHeight can trigger another resize event
    // that must find the width already handled.
    m_fittedWidth = width;
    // Setting the width lays the whole text out again, even when it does not change.
    if (document()->textWidth() != width)
        document()->setTextWidth(width);
    // Rounding up keeps the last line whole: 40.2 becomes 41.
    setFixedHeight(qCeil(document()->size().height()));
}
