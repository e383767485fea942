/*
 * Shows a text in a dashed box that is either collapsed, with a fade over its lower edge, or
 * expanded. Texts up to LongTextView::growLimit go into a QTextEdit and the box grows with them;
 * longer ones go into a LongTextView and the box has a set height. setText picks the view, and fit
 * alone places the views and sets the box's height. It runs after a new text, a change of
 * expansion, a resize and a change of the document's size.
 */
#include "ui/formathistory/OriginalTextBox.h"

#include "ui/MRVDesign.h"
#include "ui/kit/LongTextView.h"

#include <QAbstractTextDocumentLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextEdit>

#include <cmath>

namespace {

constexpr int kTextInset = 16;
constexpr double lineGap = 5;

// The paper fade across the bottom of the collapsed box.
class Fade : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // Inside the box's dashed outline, which stays whole under the fade.
        QPainterPath inside;
        // The clip is the parent's outline moved into this widget's coordinates, hence the negated
        // position. It lies one pixel inside the panel, so its radius is 13 where the panel's is
        // 14.
        inside.addRoundedRect(
            QRectF(QPointF(-x(), -y()), QSizeF(parentWidget()->size())).adjusted(1, 1, -1, -1), 13,
            13);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setClipPath(inside);
        QLinearGradient gradient(0, 0, 0, height());
        // The paper colour with alpha 0, so that just the opacity changes along the gradient.
        QColor clear = MRVDesign::paper;
        clear.setAlpha(0);
        gradient.setColorAt(0, clear);
        gradient.setColorAt(1, MRVDesign::paper);
        painter.fillRect(rect(), gradient);
    }
};

} // namespace

OriginalTextBox::OriginalTextBox(QWidget* parent)
    : RoundedPanel(MRVDesign::paper, 14, parent)
    , m_text(new QTextEdit(this))
    , m_long(new LongTextView(MRVDesign::gabarito(12.5, MRVDesign::Weight::regular),
                              MRVDesign::inkMute, this))
    , m_fade(new Fade(this)) {
    setDashedOutline(MRVDesign::cream3);
    m_text->setReadOnly(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_text->setFrameShape(QFrame::NoFrame);
    m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_text->viewport()->setAutoFillBackground(false);
    QPalette palette = m_text->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    m_text->setPalette(palette);
    // Leaves kTextInset as the one distance between the box and its text.
    m_text->document()->setDocumentMargin(0);
    m_text->document()->setUndoRedoEnabled(false);
    m_long->hide();
    // Mouse events pass through to the text below, which stays selectable under the fade.
    m_fade->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(m_text->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged,
            this, &OriginalTextBox::fit);
}

bool OriginalTextBox::isLong() const {
    return m_plain.size() > LongTextView::growLimit;
}

void OriginalTextBox::setText(const QString& text) {
    // Before the first text m_shown is what lets an empty one through, as it would equal the still
    // empty m_plain.
    if (m_shown && text == m_plain)
        return;
    m_shown = true;
    // Stored before the editor is cleared, because clearing can change the document's size and so
    // call fit, which asks isLong about the new text.
    m_plain = text;
    m_text->clear();
    m_text->setVisible(!isLong());
    m_long->setVisible(isLong());
    if (isLong()) {
        m_long->setText(text);
        fit();
        return;
    }
    QTextBlockFormat block;
    block.setLineHeight(lineGap, QTextBlockFormat::LineDistanceHeight);
    QTextCharFormat chars;
    chars.setFont(MRVDesign::gabarito(12.5, MRVDesign::Weight::regular));
    chars.setForeground(MRVDesign::inkMute);
    QTextCursor cursor(m_text->document());
    // Set on the first block before inserting; the blocks that line breaks in the text create take
    // over the same line distance.
    cursor.setBlockFormat(block);
    cursor.setBlockCharFormat(chars);
    cursor.insertText(text, chars);
    fit();
}

void OriginalTextBox::setExpanded(bool expanded) {
    m_expanded = expanded;
    fit();
}

void OriginalTextBox::resizeEvent(QResizeEvent* event) {
    RoundedPanel::resizeEvent(event);
    fit();
}

void OriginalTextBox::fit() {
    // The inset is taken off both sides, so a width of 400 leaves 368; below 32 the width stays 0
    // instead of turning negative.
    const int textWidth = std::max(0, width() - 2 * kTextInset);
    if (isLong()) {
        const int height = m_expanded ? LongTextView::boxHeight : collapsedHeight;
        // The scroll bar belongs to the expanded box; collapsed, the view shows the start of the
        // text without one.
        m_long->setVerticalScrollBarPolicy(m_expanded ? Qt::ScrollBarAsNeeded
                                                      : Qt::ScrollBarAlwaysOff);
        m_long->setGeometry(kTextInset, kTextInset, textWidth, height - 2 * kTextInset);
        // A new height causes a resize event, which calls fit again; by then the heights agree and
        // the nesting ends.
        if (height != this->height())
            setFixedHeight(height);
        m_fade->setVisible(!m_expanded);
        m_fade->setGeometry(0, height - fadeHeight, width(), fadeHeight);
        m_fade->raise();
        return;
    }
    // The width has to be set first, as the height read next depends on where the lines wrap.
    m_text->document()->setTextWidth(textWidth);
    const int textHeight = int(std::ceil(m_text->document()->size().height()));
    const int full = textHeight + 2 * kTextInset;
    // A text 60 high needs 60 + 32 = 92; expanded, the box takes that, and collapsed, at most
    // collapsedHeight.
    const int height = m_expanded ? full : std::min(full, collapsedHeight);
    // Collapsed, the text is clipped inside the box's inset, clear of its outline.
    m_text->setGeometry(kTextInset, kTextInset, textWidth,
                        std::min(textHeight, height - 2 * kTextInset));
    if (height != this->height())
        setFixedHeight(height);
    m_fade->setVisible(!m_expanded);
    m_fade->setGeometry(0, height - fadeHeight, width(), fadeHeight);
    // Keeps the fade above the text views, which are its siblings.
    m_fade->raise();
}
