#include "ui/settings/FormatSlotCell.h"

#include "ui/MRVDesign.h"
#include "ui/kit/SymbolButton.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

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
    m_remove->setOpacity(0);
    m_remove->hide();
}

QString FormatSlotCell::shortcutText(int index) {
    return QStringLiteral("Ctrl+Alt+%1").arg(index + 1);
}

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

double FormatSlotCell::badgeWidth() const {
    // Wide enough for "Ctrl+Alt+n" with room either side.
    return std::max(42.0,
                    QFontMetricsF(slotBadgeFont()).horizontalAdvance(shortcutText(m_index)) + 12);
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

    double x = box.right() + kCellSpacing;
    const double right = filled ? m_remove->x() - kCellSpacing : width() - kCellPadding;
    if (m_prompt) {
        const QString emoji = m_prompt->emoji.value_or(QStringLiteral("📝"));
        if (!emoji.isEmpty()) {
            const QFont emojiFont = MRVDesign::system(18, Weight::regular);
            painter.setFont(emojiFont);
            const double emojiWidth = QFontMetricsF(emojiFont).horizontalAdvance(emoji);
            painter.drawText(QRectF(x, 0, emojiWidth, height()), Qt::AlignVCenter, emoji);
            x += emojiWidth + kCellSpacing;
        }
        const QFont titleFont = MRVDesign::gabarito(13, Weight::bold);
        painter.setFont(titleFont);
        painter.setPen(MRVDesign::ink);
        const QString title = QFontMetricsF(titleFont).elidedText(m_prompt->title, Qt::ElideRight,
                                                                  std::max(0.0, right - x));
        painter.drawText(QRectF(x, 0, right - x, height()), Qt::AlignLeft | Qt::AlignVCenter,
                         title);
        return;
    }
    const QFont textFont = MRVDesign::gabarito(12, Weight::medium);
    painter.setFont(textFont);
    painter.setPen(m_isUnresolved && m_isMissing ? MRVDesign::red : MRVDesign::inkMute);
    painter.drawText(QRectF(x, 0, std::max(0.0, right - x), height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(textFont).elidedText(contentText(), Qt::ElideRight,
                                                        std::max(0.0, right - x)));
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
    double x = kCellPadding + badge + kCellSpacing;
    const double right = isFilled() ? m_remove->x() - kCellSpacing : width() - kCellPadding;
    if (m_prompt) {
        const QString emoji = m_prompt->emoji.value_or(QStringLiteral("📝"));
        if (!emoji.isEmpty())
            x += QFontMetricsF(MRVDesign::system(18, Weight::regular)).horizontalAdvance(emoji) +
                 kCellSpacing;
    }
    const QFontMetricsF metrics(m_prompt ? MRVDesign::gabarito(13, Weight::bold)
                                         : MRVDesign::gabarito(12, Weight::medium));
    const QString text = contentText();
    const QString shown = metrics.elidedText(text, Qt::ElideRight, std::max(0.0, right - x));
    texts.append(
        {text,
         QRectF(x, (height() - metrics.height()) / 2,
                metrics.horizontalAdvance(shown.isEmpty() ? text : shown), metrics.height()),
         shown != text});
    return texts;
}
