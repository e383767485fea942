/*
 * Paints one slot as a badge, an optional emoji and up to two lines of text, and reports the same
 * layout through textFit. setContent stores the prompt and two flags, from which isFilled,
 * contentText and the colours are derived when needed. Horizontal positions run from badgeWidth
 * through textLeft to textRight, and the last of these reads the remove button's position set in
 * resizeEvent. The button's visibility follows the content, while its opacity follows the pointer.
 * paintEvent and textFit repeat the same arithmetic and have to change together.
 */
#include "ui/settings/FormatSlotCell.h"

#include "ui/MRVDesign.h"
#include "ui/kit/EmojiText.h"
#include "ui/kit/OneLineText.h"
#include "ui/kit/SymbolButton.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>

using MRVDesign::Weight;

namespace {

constexpr double kCellPadding = 12;
constexpr double kCellSpacing = 10;
constexpr double badgeHeight = 26;
constexpr int removeBox = 20;

QFont slotBadgeFont() {
    return MRVDesign::monospaced(11, Weight::bold);
}

// A cell's text in at most two lines of the width: "Ctrl+Alt+n" takes twice the room of a
// one-glyph badge, so a title or "Missing — pick again" wraps rather than being cut; only a
// text longer than two lines ends in "…".
struct SlotLines {
    QStringList lines;
    bool elided = false;
};

// Lays the text out with Qt only to find where the lines break, then cuts the strings from the
// full text. The offsets come from the head's layout, so the head has to be a prefix of the text.
// With a break after "Fix my", "Fix my grammar" gives the lines "Fix my" and "grammar".
SlotLines slotLines(const QString& text, const QFont& font, double width) {
    SlotLines result;
    // Two lines show no more than a line's worth of the text and the start of the rest.
    QTextLayout layout(OneLineText::head(text), font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid() && result.lines.size() < 2;
         line = layout.createLine()) {
        line.setLineWidth(width);
        if (result.lines.size() == 1) {
            // The second line takes everything that is left, not just what the layout put on it,
            // so that the comparison after the elision can tell whether text is lost.
            const QString rest = text.mid(line.textStart()).trimmed();
            result.lines << OneLineText::elided(QFontMetricsF(font), rest, width);
            result.elided = result.lines.last() != rest;
            break;
        }
        result.lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return result;
}

QFont slotEmojiFont() {
    return EmojiText::font(18);
}

QFont slotTextFont(bool title) {
    return title ? MRVDesign::gabarito(13, Weight::bold) : MRVDesign::gabarito(12, Weight::medium);
}

} // namespace

FormatSlotCell::FormatSlotCell(int index, std::function<void()> onRemove, QWidget* parent)
    : QWidget(parent)
    , m_index(index) {
    setObjectName(QStringLiteral("mrv.settings.slot.%1").arg(index));
    setAttribute(Qt::WA_Hover);
    setMinimumHeight(minimumHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_remove = new SymbolButton(QStringLiteral("xmark"), MRVDesign::inkMute, 9, Weight::bold,
                                removeBox, std::move(onRemove), this);
    m_remove->setToolTip(QStringLiteral("Remove from slot"));
    // The button starts both hidden and transparent: hidden because a new cell is empty,
    // transparent because no pointer has entered yet.
    m_remove->setOpacity(0);
    m_remove->hide();
}

QString FormatSlotCell::shortcutText(int index) {
    return QStringLiteral("Ctrl+Alt+%1").arg(index + 1);
}

// A found prompt outranks both flags in contentText and the tooltip. Without one, isUnresolved
// marks the cell as filled, so it can still be removed, and isMissing only chooses between the
// missing and the loading text.
void FormatSlotCell::setContent(const std::optional<V2Prompt>& prompt, bool isMissing,
                                bool isUnresolved) {
    m_prompt = prompt;
    m_isMissing = isMissing;
    m_isUnresolved = isUnresolved;
    m_remove->setVisible(isFilled());
    setToolTip(!prompt && isUnresolved && isMissing
                   ? QStringLiteral("This format was deleted or is no longer available. Remove "
                                    "it and assign another.")
                   : QString());
    update();
}

QString FormatSlotCell::contentText() const {
    if (m_prompt)
        return m_prompt->title;
    if (m_isUnresolved)
        return m_isMissing ? QStringLiteral("Missing — pick again") : QStringLiteral("Loading…");
    return QStringLiteral("Empty");
}

// A shortcut measuring 70 gives 82, and one measuring 20 gives the floor of 42.
double FormatSlotCell::badgeWidth() const {
    // Wide enough for "Ctrl+Alt+n" with room either side.
    return std::max(42.0,
                    QFontMetricsF(slotBadgeFont()).horizontalAdvance(shortcutText(m_index)) + 12);
}

QString FormatSlotCell::emojiText() const {
    return m_prompt ? EmojiText::presented(m_prompt->emoji.value_or(QStringLiteral("📝")))
                    : QString();
}

// With a badge of 82 the text starts at 12 + 82 + 10 = 104; an emoji 24 wide moves it to 138.
double FormatSlotCell::textLeft() const {
    double x = kCellPadding + badgeWidth() + kCellSpacing;
    if (const QString emoji = emojiText(); !emoji.isEmpty())
        x += QFontMetricsF(slotEmojiFont()).horizontalAdvance(emoji) + kCellSpacing;
    return x;
}

double FormatSlotCell::textRight() const {
    // Once resizeEvent has run, a filled cell 200 wide has its button at 168, so the text ends at
    // 158; an empty one ends at 188. The space is kept free even while the button is transparent,
    // so hovering does not reflow the text.
    return isFilled() ? m_remove->x() - kCellSpacing : width() - kCellPadding;
}

QSize FormatSlotCell::sizeHint() const {
    return {200, minimumHeight};
}

QSize FormatSlotCell::minimumSizeHint() const {
    return {10, minimumHeight};
}

void FormatSlotCell::resizeEvent(QResizeEvent*) {
    m_remove->move(width() - static_cast<int>(kCellPadding) - removeBox,
                   (height() - removeBox) / 2);
}

void FormatSlotCell::enterEvent(QEnterEvent*) {
    setHovering(true);
}

void FormatSlotCell::leaveEvent(QEvent*) {
    setHovering(false);
}

void FormatSlotCell::setHovering(bool hovering) {
    m_hovering = hovering;
    // This also runs for an empty cell, whose button is hidden; if the cell is filled under the
    // pointer, the button shows at once.
    m_remove->setOpacity(hovering ? 1.0 : 0.0);
}

void FormatSlotCell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool filled = isFilled();
    if (filled) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(MRVDesign::cream);
        painter.drawRoundedRect(rect(), 12, 12);
    }

    const double badge = badgeWidth();
    const QRectF box(kCellPadding, (height() - badgeHeight) / 2, badge, badgeHeight);
    QPen border(filled ? MRVDesign::cream2 : MRVDesign::cream3, 1);
    if (!filled)
        border.setDashPattern({3, 3});
    painter.setPen(border);
    painter.setBrush(filled ? QBrush(MRVDesign::paper) : QBrush(Qt::NoBrush));
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    painter.setFont(slotBadgeFont());
    painter.setPen(filled ? MRVDesign::ink : MRVDesign::inkMute);
    painter.drawText(box, Qt::AlignCenter, shortcutText(m_index));

    const double x = textLeft();
    const double right = textRight();
    if (m_prompt) {
        const QString emoji = emojiText();
        if (!emoji.isEmpty()) {
            painter.setFont(slotEmojiFont());
            painter.drawText(
                QRectF(box.right() + kCellSpacing, 0, x - box.right() - kCellSpacing, height()),
                Qt::AlignVCenter, emoji);
        }
        painter.setPen(MRVDesign::ink);
    } else {
        painter.setPen(m_isUnresolved && m_isMissing ? MRVDesign::red : MRVDesign::inkMute);
    }
    const QFont font = slotTextFont(m_prompt.has_value());
    const QFontMetricsF metrics(font);
    // In a narrow cell right - x can be negative; the layout then gets a width of 1, and the
    // rectangles below a width of 0.
    const SlotLines text = slotLines(contentText(), font, std::max(1.0, right - x));
    painter.setFont(font);
    // The lines are centred as one block: in a cell 56 high, two lines of 16 start at 12 and 28.
    double y = (height() - metrics.height() * double(text.lines.size())) / 2;
    for (const QString& line : text.lines) {
        painter.drawText(QRectF(x, y, std::max(0.0, right - x), metrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, line);
        y += metrics.height();
    }
}

QList<TextFit::Text> FormatSlotCell::textFit() const {
    const double badge = badgeWidth();
    const QFontMetricsF badgeMetrics(slotBadgeFont());
    QList<TextFit::Text> texts{
        {shortcutText(m_index),
         QRectF(kCellPadding + (badge - badgeMetrics.horizontalAdvance(shortcutText(m_index))) / 2,
                (height() - badgeMetrics.height()) / 2,
                badgeMetrics.horizontalAdvance(shortcutText(m_index)), badgeMetrics.height()),
         false}};
    const double x = textLeft();
    const double right = textRight();
    const QFont font = slotTextFont(m_prompt.has_value());
    const QFontMetricsF metrics(font);
    const SlotLines text = slotLines(contentText(), font, std::max(1.0, right - x));
    double widest = 0;
    for (const QString& line : text.lines)
        widest = std::max(widest, metrics.horizontalAdvance(line));
    const double linesHeight = metrics.height() * double(text.lines.size());
    // The whole content goes in as one entry even when it wraps, sized by its widest line and
    // total height.
    texts.append(
        {contentText(), QRectF(x, (height() - linesHeight) / 2, widest, linesHeight), text.elided});
    if (const QString emoji = emojiText(); !emoji.isEmpty()) {
        const QFontMetricsF emojiMetrics(slotEmojiFont());
        const double left = kCellPadding + badge + kCellSpacing;
        // The last rectangle is the box that paintEvent draws the emoji in.
        texts.append({emoji,
                      QRectF(left, (height() - emojiMetrics.height()) / 2,
                             emojiMetrics.horizontalAdvance(emoji), emojiMetrics.height()),
                      false, QRectF(left, 0, x - left, height())});
    }
    return texts;
}
