/*
 * Builds a card of three clickable parts, a header, a row of tiles and a row of destination chips,
 * and fills them from setFigures(). New figures replace the chips, share out the row's width and
 * then run setCollapsed() again with the present state, because the visibility of the destinations
 * depends on both the fold and the data. One animation drives m_hover, from which the fill, border
 * and arrow take their colours; the other moves the card's maximum height during a fold. The
 * chips' widths are shared again whenever their row is resized.
 */
#include "ui/transcripts/SummaryCard.h"

#include "ui/MRVDesign.h"
#include "ui/SymbolIcons.h"
#include "ui/kit/Blend.h"
#include "ui/kit/BookPagesEquivalent.h"
#include "ui/kit/DestinationChip.h"
#include "ui/kit/HairlineRule.h"
#include "ui/kit/PlainLabel.h"
#include "ui/transcripts/CollapseControl.h"
#include "ui/transcripts/StatTile.h"
#include "ui/transcripts/StatsOpener.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int hoverMs = 120;
constexpr int collapseMs = 180;
// With five applications, four get a chip and the overflow text reads "+ 1 more →".
constexpr int shownChips = 4;

} // namespace

SummaryCard::SummaryCard(AppIconCache& icons, std::function<void()> onShowStats,
                         std::function<void(bool)> onCollapse, QWidget* parent)
    : QWidget(parent)
    , m_icons(icons)
    , m_column(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("mrv.transcripts.summary"));
    // Makes Qt repaint the card when the pointer enters or leaves.
    setAttribute(Qt::WA_Hover);

    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    m_title = new StatsOpener(onShowStats);
    auto* titleRow = new QHBoxLayout(m_title);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(10);
    titleRow->addWidget(plainLabel(QStringLiteral("Summary"),
                                   MRVDesign::gabarito(13, MRVDesign::Weight::bold),
                                   MRVDesign::ink));
    m_period =
        plainLabel({}, MRVDesign::monospaced(11, MRVDesign::Weight::regular), MRVDesign::inkMute);
    titleRow->addWidget(m_period);
    m_arrow = new QLabel;
    titleRow->addWidget(m_arrow);
    // Comes after the labels are in the row, since only widgets that are already children are
    // reached.
    m_title->adoptChildren();
    header->addWidget(m_title);
    header->addStretch(1);
    // The click only reports the opposite of the present state; the card folds when setCollapsed()
    // is called.
    m_collapse = new CollapseControl(
        [this, onCollapse = std::move(onCollapse)] { onCollapse(!m_collapsed); });
    header->addWidget(m_collapse);
    m_column->addLayout(header);

    m_firstDivider = new HairlineRule;
    m_column->addWidget(m_firstDivider);

    m_tilesRow = new StatsOpener(onShowStats);
    auto* tiles = new QHBoxLayout(m_tilesRow);
    tiles->setContentsMargins(0, 0, 0, 0);
    tiles->setSpacing(12);
    // The order matters: setFigures() addresses the tiles by index, 0 for words, 1 for time saved
    // and 2 for words delivered.
    for (const QColor& tint : {MRVDesign::lavender, MRVDesign::mint, MRVDesign::peach}) {
        auto* tile = new StatTile(tint);
        tiles->addWidget(tile, 1, Qt::AlignTop);
        m_tiles << tile;
    }
    m_tilesRow->adoptChildren();
    m_column->addWidget(m_tilesRow);

    m_secondDivider = new HairlineRule;
    m_column->addWidget(m_secondDivider);

    // The last use of the callback, so it can be moved; the two openers before took copies.
    m_destinations = new StatsOpener(std::move(onShowStats));
    m_destinationRow = new QHBoxLayout(m_destinations);
    m_destinationRow->setContentsMargins(0, 0, 0, 0);
    m_destinationRow->setSpacing(8);
    QFont caption = MRVDesign::gabarito(10, MRVDesign::Weight::bold);
    caption.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    QLabel* heading = plainLabel(QStringLiteral("TOP DESTINATIONS"), caption, MRVDesign::inkMute);
    heading->setContentsMargins(0, 0, 4, 0);
    m_destinationRow->addWidget(heading);
    m_overflow =
        plainLabel({}, MRVDesign::gabarito(12, MRVDesign::Weight::medium), MRVDesign::inkMute);
    m_destinationRow->addWidget(m_overflow);
    m_destinationRow->addStretch(1);
    m_destinations->adoptChildren();
    // The chips' shares depend on this row's width, so its resize events have to reach
    // eventFilter().
    m_destinations->installEventFilter(this);
    m_column->addWidget(m_destinations);

    m_hoverAnimation.setDuration(hoverMs);
    m_hoverAnimation.setEasingCurve(QEasingCurve::InOutQuad);
    connect(&m_hoverAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) {
                m_hover = value.toDouble();
                showArrow();
                update();
            });
    m_heightAnimation.setDuration(collapseMs);
    m_heightAnimation.setEasingCurve(QEasingCurve::InOutQuad);
    connect(&m_heightAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setMaximumHeight(value.toInt()); });
    // Lifts the cap once the fold is over, so that the card can follow its content again.
    connect(&m_heightAnimation, &QVariantAnimation::finished, this,
            [this] { setMaximumHeight(QWIDGETSIZE_MAX); });
    showArrow();
    // Sets the margins, spacing and visibility for the first time; the destinations stay hidden
    // until setFigures() brings some.
    setCollapsed(false);
}

QString SummaryCard::formatDuration(double seconds) {
    // The limit lies just below the largest qint64, about 9.22e18; converting a larger or
    // non-finite value would be undefined.
    if (!std::isfinite(seconds) || seconds >= 9.2e18)
        return QStringLiteral("—");
    // Rounding comes before the choice of unit, so 3599.5 becomes 3600 and reads "1h 0m" rather
    // than "59m 60s". From an hour up the seconds are dropped: 3725 gives "1h 2m". A value of 0.5
    // rounds to "1s", while 0.4 gives the dash.
    const auto n = static_cast<qint64>(std::round(seconds)); // halves away from zero
    if (n >= 3600)
        return QStringLiteral("%1h %2m").arg(n / 3600).arg(n % 3600 / 60);
    if (n >= 60)
        return QStringLiteral("%1m %2s").arg(n / 60).arg(n % 60);
    if (n >= 1)
        return QStringLiteral("%1s").arg(n);
    return QStringLiteral("—");
}

double SummaryCard::timeSaved(const TranscriptStats& stats) {
    // 400 words at 40 words a minute are 600 s of typing; with 150 s of recording, 450 s are
    // saved. A speed of 0 would divide by zero, so it counts as no typing time and the result is
    // 0.
    const double typing = stats.assumedTypingWPM > 0
                              ? static_cast<double>(stats.totalWords) / stats.assumedTypingWPM * 60
                              : 0;
    const double saved = typing - stats.totalRecordingSeconds;
    return saved > 0 ? saved : 0;
}

void SummaryCard::setFigures(const TranscriptStats& stats, const QList<AppUsage>& topApps,
                             const QString& periodLabel) {
    const QLocale locale;
    m_period->setText(periodLabel);
    m_tiles[0]->setTexts(locale.toString(stats.totalWords), QStringLiteral("words"),
                         bookPagesEquivalent(stats.totalWords));
    m_tiles[1]->setTexts(
        formatDuration(timeSaved(stats)), QStringLiteral("saved"),
        QStringLiteral("at %1 WPM avg").arg(static_cast<qint64>(stats.assumedTypingWPM)));
    // Sums all the applications passed in, also those that get no chip.
    qint64 delivered = 0;
    for (const AppUsage& app : topApps)
        delivered += app.words;
    m_tiles[2]->setTexts(locale.toString(delivered), QStringLiteral("words delivered"),
                         topApps.isEmpty()
                             ? std::nullopt
                             : std::optional(QStringLiteral("across %1 apps").arg(topApps.size())));

    // chips() returns a list of its own, so deleting while walking it is fine. Deleting a chip
    // also takes it out of the row, which leaves the heading at index 0 for the insertion below.
    for (DestinationChip* chip : chips())
        delete chip;
    for (qsizetype app = 0; app < std::min<qsizetype>(shownChips, topApps.size()); ++app) {
        auto* chip = new DestinationChip(topApps[app], m_icons);
        // The constructor's adoptChildren() ran before this chip existed, so the chip has to be
        // made transparent to clicks here.
        chip->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Index 0 is the heading, so the chips take 1 to 4 and the overflow label is pushed behind
        // them.
        m_destinationRow->insertWidget(static_cast<int>(app) + 1, chip);
    }
    m_overflow->setText(topApps.size() > shownChips
                            ? QStringLiteral("+ %1 more →").arg(topApps.size() - shownChips)
                            : QString());
    m_overflow->setVisible(topApps.size() > shownChips);
    m_hasDestinations = !topApps.isEmpty();
    // Needs the overflow label's text and visibility to be settled, as both count towards the room
    // taken.
    shareChipRoom();
    setCollapsed(m_collapsed);
}

void SummaryCard::setCollapsed(bool collapsed, bool animated) {
    // Read before anything changes, because the animation has to start from the height the card
    // has now.
    const int before = height();
    m_collapsed = collapsed;
    m_collapse->setCollapsed(collapsed);
    m_column->setSpacing(collapsed ? 0 : 14);
    m_column->setContentsMargins(20, collapsed ? 10 : 14, 20, collapsed ? 10 : 14);
    m_firstDivider->setVisible(!collapsed);
    m_tilesRow->setVisible(!collapsed);
    m_secondDivider->setVisible(!collapsed && m_hasDestinations);
    m_destinations->setVisible(!collapsed && m_hasDestinations);
    // Stopping a fold midway doesn't emit finished(), so its height cap has to be lifted here, or
    // it would remain when the new state isn't animated.
    m_heightAnimation.stop();
    setMaximumHeight(QWIDGETSIZE_MAX);
    if (!animated || !isVisible())
        return;
    // The rows come and go at once; the card's height moves between the two.
    m_heightAnimation.setStartValue(before);
    // The rows are already shown or hidden and the margins set, so this is the height of the new
    // state.
    m_heightAnimation.setEndValue(hasHeightForWidth() ? heightForWidth(width())
                                                      : sizeHint().height());
    // Holds the old height until the first step, or an opening card would jump to its full size at
    // once.
    setMaximumHeight(before);
    m_heightAnimation.start();
}

bool SummaryCard::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_destinations && event->type() == QEvent::Resize)
        shareChipRoom();
    return QWidget::eventFilter(watched, event);
}

void SummaryCard::shareChipRoom() {
    const QList<DestinationChip*> shown = chips();
    if (shown.isEmpty())
        return;
    // What the row holds besides the chips: the heading, the overflow text and the gaps.
    int others = 0;
    int items = 0;
    for (int i = 0; i < m_destinationRow->count(); ++i) {
        QWidget* widget = m_destinationRow->itemAt(i)->widget();
        // The stretch has no widget, and an overflow label that setFigures() hid takes neither
        // width nor a gap.
        if (!widget || widget->isHidden())
            continue;
        ++items;
        if (!qobject_cast<DestinationChip*>(widget))
            others += widget->sizeHint().width();
    }
    // Six items, for example, have five gaps of 8, or 40 pixels. The result can be negative in a
    // very narrow row; the least width applied at the end covers that.
    const int room =
        m_destinations->width() - others - std::max(0, items - 1) * m_destinationRow->spacing();
    // Fill the chips up to one level: each gets what it needs or the level, whichever is
    // less, and never less than its least.
    QList<int> needs;
    for (const DestinationChip* chip : shown)
        needs << chip->sizeHint().width();
    QList<int> sorted = needs;
    std::sort(sorted.begin(), sorted.end());
    int level = sorted.last();
    int left = room;
    // Goes from the smallest need up, asking whether all the remaining chips could have that much.
    // Needs of 60, 80 and 200 in a room of 250: 3 × 60 fits and leaves 190, 2 × 80 fits and leaves
    // 110, 200 doesn't, so the level is 110 and the widths are 60, 80 and 110. If everything fits,
    // the level stays at the largest need and no chip is cut.
    for (qsizetype i = 0; i < sorted.size(); ++i) {
        const auto rest = static_cast<int>(sorted.size() - i);
        if (sorted[i] * rest > left) {
            level = left / rest;
            break;
        }
        left -= sorted[i];
    }
    for (qsizetype i = 0; i < shown.size(); ++i)
        shown[i]->setMaximumWidth(
            std::max(shown[i]->minimumSizeHint().width(), std::min(needs[i], level)));
}

QList<DestinationChip*> SummaryCard::chips() const {
    // Chips are direct children because the row's layout belongs to m_destinations.
    return m_destinations->findChildren<DestinationChip*>(Qt::FindDirectChildrenOnly);
}

QString SummaryCard::overflowText() const {
    return m_overflow->text();
}

QColor SummaryCard::fill() const {
    return Blend::colors(MRVDesign::paper, MRVDesign::cream2, m_hover);
}

QColor SummaryCard::border() const {
    return Blend::colors(MRVDesign::cream2, MRVDesign::cream3, m_hover);
}

void SummaryCard::showArrow() {
    QColor colour = MRVDesign::inkMute;
    // Half opaque at rest and fully opaque under the pointer; a hover of 0.5 gives 0.75. The
    // colour is part of the pixmap, so the arrow is made again at each step of the animation.
    colour.setAlphaF(static_cast<float>(0.5 + 0.5 * m_hover));
    const double side = SymbolIcons::boxSize(9);
    m_arrow->setPixmap(SymbolIcons::pixmap(QStringLiteral("arrow.up.right"), colour,
                                           static_cast<int>(std::ceil(side)), devicePixelRatioF(),
                                           SymbolIcons::strokeWidth(MRVDesign::Weight::heavy)));
}

void SummaryCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    // The outline is centred on its path, so the half-pixel inset puts it on whole pixels inside
    // the widget instead of cutting it at the edge.
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    painter.fillPath(card, fill());
    painter.setPen(QPen(border(), 1));
    painter.drawPath(card);
}

void SummaryCard::enterEvent(QEnterEvent* event) {
    setHovering(true);
    QWidget::enterEvent(event);
}

void SummaryCard::leaveEvent(QEvent* event) {
    setHovering(false);
    QWidget::leaveEvent(event);
}

void SummaryCard::setHovering(bool hovering) {
    if (hovering == m_hovering)
        return;
    m_hovering = hovering;
    m_hoverAnimation.stop();
    // Starts from the value on screen, not from 0 or 1: a pointer that leaves at 0.4 fades from
    // 0.4 to 0 without a jump.
    m_hoverAnimation.setStartValue(m_hover);
    m_hoverAnimation.setEndValue(hovering ? 1.0 : 0.0);
    m_hoverAnimation.start();
}
