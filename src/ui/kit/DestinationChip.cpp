/*
 * Lays out and paints an icon, a name and a word count in one capsule that can shrink below its
 * ideal width. layout() works out the texts and their boxes from the current size, and both
 * paintEvent() and textFit() take them from there, so what is reported matches what is drawn. The
 * size hints repeat the same sum of paddings, icon and gaps; a change to one of these distances
 * has to reach all three sums.
 */
#include "ui/kit/DestinationChip.h"

#include "ui/MRVDesign.h"
#include "ui/kit/AppIconView.h"
#include "ui/kit/OneLineText.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

constexpr double kChipLeading = 4;
constexpr double kChipTrailing = 10;
constexpr double vertical = 4;
constexpr double kChipSpacing = 6;

QFont chipNameFont() {
    return MRVDesign::gabarito(12, MRVDesign::Weight::semibold);
}

QFont chipWordsFont() {
    return MRVDesign::monospaced(11, MRVDesign::Weight::semibold);
}

} // namespace

// The usage record is kept as the chip's own member, but the icon cache is only referenced and
// must outlive the chip.
DestinationChip::DestinationChip(const AppUsage& app, AppIconCache& icons, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_icons(icons) {
    // Maximum lets a layout squeeze the chip below its size hint, down to minimumSizeHint(), but
    // not stretch it beyond.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

QString DestinationChip::wordsText(qint64 words) {
    return QLocale().toString(words);
}

DestinationChip::Layout DestinationChip::layout() const {
    const QFontMetricsF nameMetrics(chipNameFont());
    const QFontMetricsF wordsMetrics(chipWordsFont());
    const QString words = wordsText(m_app.words);
    const double wordsWidth = wordsMetrics.horizontalAdvance(words);
    // The name starts at 4 + 18 + 6 = 28. In a chip 150 wide with a count 40 wide, the name has
    // 150 - 10 - 40 - 6 - 28 = 66 of room.
    const double nameLeft = kChipLeading + iconSide + kChipSpacing;
    // The count is always whole; the name takes the room that is left and ends in "…" when
    // the chip is narrower than both need.
    const double nameRoom =
        std::max(0.0, width() - kChipTrailing - wordsWidth - kChipSpacing - nameLeft);
    const QString name = OneLineText::elided(nameMetrics, m_app.appName, nameRoom);
    const double nameWidth = nameMetrics.horizontalAdvance(name);
    // The count follows the name as drawn, not the right edge. With the name 50 wide in that chip
    // it starts at 84 and has 56 of room for its 40; a name that fills its 66 leaves the count
    // exactly 40.
    const double wordsLeft = nameLeft + nameWidth + kChipSpacing;
    return {name,
            QRectF(nameLeft, 0, nameWidth, height()),
            QRectF(nameLeft, 0, nameRoom, height()),
            words,
            QRectF(wordsLeft, 0, wordsWidth, height()),
            QRectF(wordsLeft, 0, std::max(0.0, width() - kChipTrailing - wordsLeft), height())};
}

QSize DestinationChip::sizeHint() const {
    // The fixed distances come to 4 + 18 + 6 + 6 + 10 = 44, to which the widths of the whole name
    // and the count are added.
    const double width =
        kChipLeading + iconSide + kChipSpacing +
        OneLineText::advance(QFontMetricsF(chipNameFont()), m_app.appName) + kChipSpacing +
        QFontMetricsF(chipWordsFont()).horizontalAdvance(wordsText(m_app.words)) + kChipTrailing;
    // The tallest of icon, name and count decides, plus 4 above and below, so the chip is at least
    // 26 high.
    const double height = std::max({iconSide, QFontMetricsF(chipNameFont()).height(),
                                    QFontMetricsF(chipWordsFont()).height()}) +
                          2 * vertical;
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))};
}

QSize DestinationChip::minimumSizeHint() const {
    // Room for the icon, the first letters of the name and the whole count.
    const QFontMetricsF nameMetrics(chipNameFont());
    // A name of three letters or fewer would be wider with the "…" than without, so the smaller of
    // the two widths is taken below.
    const QString least = m_app.appName.left(3) + QChar(0x2026);
    const double width = kChipLeading + iconSide + kChipSpacing +
                         std::min(nameMetrics.horizontalAdvance(least),
                                  OneLineText::advance(nameMetrics, m_app.appName)) +
                         kChipSpacing +
                         QFontMetricsF(chipWordsFont()).horizontalAdvance(wordsText(m_app.words)) +
                         kChipTrailing;
    return {static_cast<int>(std::ceil(width)), sizeHint().height()};
}

void DestinationChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    QPainterPath capsule;
    capsule.addRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
    painter.fillPath(capsule, MRVDesign::cream);
    AppIconView::paint(painter, iconFrame(), m_icons, m_app.bundleID,
                       AppIconView::fallbackLetter(m_app.appName));
    const Layout parts = layout();
    painter.setFont(chipNameFont());
    painter.setPen(MRVDesign::ink);
    // The box is exactly as wide as the measured text, so one more unit on the right keeps
    // rounding from clipping the last letter.
    painter.drawText(parts.nameAt.adjusted(0, 0, 1, 0),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, parts.name);
    painter.setFont(chipWordsFont());
    painter.setPen(MRVDesign::inkMute);
    painter.drawText(parts.wordsAt.adjusted(0, 0, 1, 0),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, parts.words);
}

QList<TextFit::Text> DestinationChip::textFit() const {
    const Layout parts = layout();
    // The name counts as cut when the drawn text differs from the full one. The count is never
    // shortened, so it is reported as uncut, together with the room it has.
    QList<TextFit::Text> texts{
        {m_app.appName, parts.nameAt, parts.name != m_app.appName, parts.nameRoom},
        {parts.words, parts.wordsAt, false, parts.wordsRoom}};
    if (const auto letter = AppIconView::letterFit(iconFrame(), m_icons, m_app.bundleID,
                                                   AppIconView::fallbackLetter(m_app.appName)))
        texts.append(*letter);
    return texts;
}

QRectF DestinationChip::iconFrame() const {
    // Centred vertically: in a chip 26 high the icon's top is at 13 - 9 = 4.
    return {kChipLeading, height() / 2.0 - iconSide / 2, iconSide, iconSide};
}
