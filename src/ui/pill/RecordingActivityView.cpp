/*
 * Turns the recording state into a row of widgets inside a capsule and keeps the two the same
 * size. A state signal that can alter the phase key leads to stateChanged: a new key rebuilds the
 * row and animates the capsule towards it, an unchanged one only refreshes the texts in place. The
 * capsule's target comes from the row's size hint, so the row has to be built and filled before
 * the capsule is placed. While the animation runs, refreshes and resizes leave the placing to its
 * next step. A timer advances the clock text separately.
 */
#include "ui/pill/RecordingActivityView.h"

#include "audio/AudioLevels.h"
#include "ui/MRVDesign.h"
#include "ui/SymbolIcons.h"
#include "ui/pill/CancelXButton.h"
#include "ui/pill/DesignWaveform.h"
#include "ui/pill/PhaseTextLabel.h"
#include "ui/pill/PillCapsule.h"
#include "ui/pill/PillMetrics.h"
#include "ui/pill/PillStyle.h"
#include "ui/pill/ProcessingSpinner.h"
#include "ui/pill/PulsingDot.h"
#include "ui/pill/RetryButton.h"
#include "ui/pill/StopButton.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

using Kind = RecordingActivityState::DisplayPhase::Kind;

constexpr int badgeSize = RecordingActivityView::badgeSize;
constexpr int transcriptMinWidth = 140;
constexpr int transcriptMaxWidth = 360;
constexpr int transcriptLines = 2;
constexpr int clockMinWidth = 40;

// Covers the phases whose text is fixed and shown beside a spinner; buildRow asks for no others,
// and they would get an empty text.
QString statusText(Kind kind) {
    switch (kind) {
    case Kind::uploading:
        return QStringLiteral("Uploading…");
    case Kind::transcribing:
        return QStringLiteral("Transcribing…");
    case Kind::refining:
        return QStringLiteral("Refining with AI…");
    default:
        return {};
    }
}

// The canvas has badgeSize × ratio real pixels but is painted in logical ones: at a ratio of 2 it
// is 36 × 36, and painters still use 0 to 18. The fill is needed because a new pixmap's content is
// undefined.
QPixmap badgeCanvas(qreal ratio) {
    QPixmap canvas(QSize(badgeSize, badgeSize) * ratio);
    canvas.setDevicePixelRatio(ratio);
    canvas.fill(Qt::transparent);
    return canvas;
}

QPixmap checkmarkIcon(qreal ratio) {
    return SymbolIcons::pixmap(QStringLiteral("checkmark"), Qt::white, badgeSize, ratio, 3.0);
}

QPixmap errorBadge(qreal ratio) {
    QPixmap badge = badgeCanvas(ratio);
    QPainter painter(&badge);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(MRVDesign::red);
    painter.drawEllipse(QRectF(0, 0, badgeSize, badgeSize));
    painter.setPen(Qt::white);
    painter.setFont(MRVDesign::system(12, MRVDesign::Weight::heavy));
    painter.drawText(QRectF(0, 0, badgeSize, badgeSize), Qt::AlignCenter, QStringLiteral("!"));
    return badge;
}

QPixmap cancelledBadge(qreal ratio) {
    QPixmap badge = badgeCanvas(ratio);
    QPainter painter(&badge);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(PillStyle::white(0.12));
    painter.drawEllipse(QRectF(0, 0, badgeSize, badgeSize));
    // The 12-pixel glyph sits (18 - 12) / 2 = 3 pixels in from each side of the badge.
    constexpr int glyph = 12;
    painter.drawPixmap(
        (badgeSize - glyph) / 2, (badgeSize - glyph) / 2,
        SymbolIcons::pixmap(QStringLiteral("xmark"), PillStyle::white(0.85), glyph, ratio, 3.0));
    return badge;
}

QLabel* iconLabel(const QPixmap& pixmap, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setFixedSize(badgeSize, badgeSize);
    label->setAlignment(Qt::AlignCenter);
    label->setPixmap(pixmap);
    return label;
}

// The text broken into at most `lines` lines of `width`, the last one ending in an ellipsis
// when the text goes on.
QString fitToLines(const QString& text, const QFont& font, int width, int lines) {
    // The layout finds the line breaks, and consumed counts the characters placed so far. Whatever
    // is left after the last allowed line is joined to that line and elided, so lines must be at
    // least 1 for any text.
    QTextLayout layout(text, font);
    layout.beginLayout();
    QStringList kept;
    int consumed = 0;
    while (kept.size() < lines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width decides how much text the line takes, so it has to be set before the line's
        // start and length are read.
        line.setLineWidth(width);
        consumed = line.textStart() + line.textLength();
        kept << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    if (consumed < text.size())
        kept.last() = QFontMetrics(font).elidedText(
            kept.last() + QLatin1Char(' ') + text.mid(consumed), Qt::ElideRight, width);
    return kept.join(QLatin1Char('\n'));
}

// A fixed gap for rows whose gaps differ, which a layout's single spacing value can't give. One
// pixel of height keeps it from affecting the row's height.
QWidget* spacer(int width, QWidget* parent) {
    auto* gap = new QWidget(parent);
    gap->setFixedSize(width, 1);
    return gap;
}

} // namespace

RecordingActivityView::RecordingActivityView(RecordingActivityState& state, AudioLevels& levels,
                                             int bleedTop, int bleedBottom, int bleedH,
                                             PhaseCallback onPhaseChange, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_levels(levels)
    , m_bleedTop(bleedTop)
    , m_bleedBottom(bleedBottom)
    , m_bleedH(bleedH)
    , m_onPhaseChange(std::move(onPhaseChange))
    , m_clock([] { return QDateTime::currentDateTimeUtc(); }) {
    // Child widgets inherit this palette, so labels without a colour of their own are white.
    QPalette colours = palette();
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        colours.setColor(role, Qt::white);
    setPalette(colours);

    // The capsule comes first: the shadow, the mask and the first rebuild all use it.
    m_capsule = new PillCapsule(this);
    setOpaqueFallback(false);

    m_animation.setDuration(phaseAnimationMs);
    m_animation.setEasingCurve(PillStyle::easeInOut());
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        // The value already has the easing curve applied, so the mixing is linear: from a width of
        // 200 to 300, a value of 0.5 gives 250. The target is read afresh at each step, so the
        // capsule also follows a transcript or window size that changes on the way.
        const double t = value.toDouble();
        const QRect to = targetCapsuleRect();
        const QColor fill = targetFill();
        auto mix = [t](double a, double b) { return a + (b - a) * t; };
        const QRect rect(QPoint(std::lround(mix(m_fromRect.x(), to.x())),
                                std::lround(mix(m_fromRect.y(), to.y()))),
                         QSize(std::lround(mix(m_fromRect.width(), to.width())),
                               std::lround(mix(m_fromRect.height(), to.height()))));
        const QColor colour =
            QColor::fromRgbF(static_cast<float>(mix(m_fromFill.redF(), fill.redF())),
                             static_cast<float>(mix(m_fromFill.greenF(), fill.greenF())),
                             static_cast<float>(mix(m_fromFill.blueF(), fill.blueF())),
                             static_cast<float>(mix(m_fromFill.alphaF(), fill.alphaF())));
        placeCapsule(rect, colour);
    });

    // These three can change the phase key, so they go through stateChanged.
    for (auto signal :
         {&RecordingActivityState::phaseChanged, &RecordingActivityState::liveTranscriptChanged,
          &RecordingActivityState::isOfflineChanged})
        connect(&m_state, signal, this, &RecordingActivityView::stateChanged);
    // None of these is part of the phase key, so the row stays and only its texts are brought up
    // to date.
    for (auto signal : {&RecordingActivityState::recordingStartedAtChanged,
                        &RecordingActivityState::languageTagChanged,
                        &RecordingActivityState::recordingDurationLimitChanged})
        connect(&m_state, signal, this, &RecordingActivityView::refresh);

    // The first rebuild shows the clock from m_now, so the time is read before it. Storing the key
    // here keeps a later signal for the same phase from rebuilding the row.
    m_now = m_clock();
    m_key = phaseKey(m_state);
    rebuild(false);
    m_timeline.setInterval(timelineIntervalMs);
    connect(&m_timeline, &QTimer::timeout, this, &RecordingActivityView::tick);
    m_timeline.start();
}

// Reads the new clock at once, so the label doesn't show the old time until the next tick.
void RecordingActivityView::setClock(Clock clock) {
    m_clock = std::move(clock);
    m_now = m_clock();
    refresh();
}

void RecordingActivityView::setOpaqueFallback(bool opaque) {
    m_opaque = opaque;
    if (opaque) {
        // The widget owns its effect: setting null or another one deletes the shadow installed
        // before.
        m_capsule->setGraphicsEffect(nullptr);
    } else {
        auto* shadow = new QGraphicsDropShadowEffect;
        shadow->setBlurRadius(shadowRadius);
        shadow->setOffset(0, shadowOffset);
        shadow->setColor(QColor::fromRgbF(0, 0, 0, static_cast<float>(shadowOpacity)));
        m_capsule->setGraphicsEffect(shadow);
    }
    updateWindowMask();
}

// With no limit, 75 seconds show as "1:15"; with a limit of 300 seconds the same moment shows the
// 225 left, "3:45". Without a start time the elapsed time is 0, and so it is when the start lies
// after now. Once the limit is passed the clock stays at "0:00".
QString RecordingActivityView::formattedElapsed(const RecordingActivityState& state,
                                                const QDateTime& now) {
    const QDateTime start = state.recordingStartedAt().value_or(now);
    const qint64 elapsed = std::max<qint64>(start.msecsTo(now) / 1000, 0);
    qint64 shown = elapsed;
    if (const auto limit = state.recordingDurationLimit()) {
        // Fractions are dropped, so 60.9 counts as 60, and an infinite or NaN limit counts as 0.
        // The upper bound keeps the conversion to a 64-bit integer in range.
        const double whole = std::isfinite(*limit) ? std::trunc(*limit) : 0.0;
        const double clampedLimit = std::clamp(whole, 0.0, 1e12);
        shown = std::max<qint64>(static_cast<qint64>(clampedLimit) - elapsed, 0);
    }
    // Minutes don't roll over into hours: 3725 seconds give "62:05".
    return QStringLiteral("%1:%2").arg(shown / 60).arg(shown % 60, 2, 10, QLatin1Char('0'));
}

// Being offline hides the language tag even when one is set.
QString RecordingActivityView::rightChipLabel(const RecordingActivityState& state) {
    if (state.isOffline())
        return QStringLiteral("OFFLINE");
    if (state.languageTag())
        return state.languageTag()->toUpper();
    return QStringLiteral("EN");
}

// Messages are part of the key, so a new text in the same phase counts as a change. The prefix
// keeps an error and a finished phase with equal messages apart.
QString RecordingActivityView::phaseKey(const RecordingActivityState& state) {
    const DisplayPhase& phase = state.phase();
    switch (phase.kind()) {
    case Kind::done:
        return QStringLiteral("done:") + phase.message();
    case Kind::error:
        return QStringLiteral("error:") + phase.message();
    case Kind::notice:
        return QStringLiteral("notice:") +
               (phase.isError() ? QStringLiteral("true") : QStringLiteral("false")) +
               QLatin1Char(':') + phase.message();
    case Kind::working:
        return QStringLiteral("working:") + phase.message();
    case Kind::hidden:
        return QStringLiteral("hidden");
    case Kind::recording:
        // Only the transcript's length enters the key: 12 characters online give "recording:12:0".
        // A transcript reworded to the same length keeps its key, and refresh puts the new words
        // into the existing label.
        return QStringLiteral("recording:%1:%2")
            .arg(PillMetrics::characterCount(state.liveTranscript()))
            .arg(state.isOffline() ? 1 : 0);
    case Kind::uploading:
        return QStringLiteral("uploading");
    case Kind::transcribing:
        return QStringLiteral("transcribing");
    case Kind::refining:
        return QStringLiteral("refining");
    case Kind::cancelled:
        return QStringLiteral("cancelled");
    }
    return {};
}

// Measures the target and not the capsule on screen, so during an animation this is already the
// final width.
int RecordingActivityView::capsuleNaturalWidth() const {
    return targetCapsuleRect().width();
}

QRect RecordingActivityView::capsuleGeometry() const {
    return m_capsule->geometry();
}

QColor RecordingActivityView::capsuleFill() const {
    return m_capsule->fill();
}

void RecordingActivityView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The constructor doesn't report its phase, so the first show does. Later shows don't repeat
    // it, because stateChanged reports changes whether or not the view is visible.
    if (m_shown)
        return;
    m_shown = true;
    if (m_onPhaseChange)
        m_onPhaseChange(m_state.phase());
}

void RecordingActivityView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A running animation reads the new size at its next step; placing the capsule here would make
    // it jump to the end.
    if (m_animation.state() != QAbstractAnimation::Running)
        placeCapsule(targetCapsuleRect(), targetFill());
}

void RecordingActivityView::stateChanged() {
    const QString key = phaseKey(m_state);
    if (key == m_key) {
        refresh();
        return;
    }
    m_key = key;
    // The row is replaced before the callback runs, so a callback that asks for
    // capsuleNaturalWidth gets the new phase's width.
    rebuild(true);
    if (m_onPhaseChange)
        m_onPhaseChange(m_state.phase());
}

void RecordingActivityView::tick() {
    // The time is kept, so a refresh between two ticks shows the same second as the last tick.
    m_now = m_clock();
    if (m_clockLabel)
        m_clockLabel->setText(formattedElapsed(m_state, m_now));
}

void RecordingActivityView::rebuild(bool animated) {
    // The start of the animation is whatever is on screen now, even halfway through an earlier
    // one, so the capsule moves on from there without a jump.
    m_fromRect = m_capsule->geometry();
    m_fromFill = m_capsule->fill();
    // Deleting the row deletes its labels and buttons too; the guarded pointers to them become
    // null by themselves. On the first call there is no row and the delete does nothing.
    delete m_row;
    m_row = buildRow(m_state.phase());
    refresh();
    // A child added to a parent that is already visible stays hidden until it is shown.
    m_row->show();
    // Starting a running animation has no effect in Qt, so it must be stopped to begin again at 0.
    m_animation.stop();
    if (animated)
        m_animation.start();
    else
        placeCapsule(targetCapsuleRect(), targetFill());
}

void RecordingActivityView::refresh() {
    if (m_textLabel && m_state.phase().kind() == Kind::recording) {
        if (m_state.liveTranscript().isEmpty()) {
            m_textLabel->setFont(PillStyle::phaseText());
            // Undoes a width fixed for an earlier transcript: the first call lifts the maximum but
            // also raises the minimum, which the second call takes back to 0.
            m_textLabel->setFixedWidth(QWIDGETSIZE_MAX);
            m_textLabel->setMinimumWidth(0);
            m_textLabel->setText(m_state.isOffline() ? QStringLiteral("Listening · on-device")
                                                     : QStringLiteral("Listening"));
        } else {
            const QFont font = MRVDesign::gabarito(13, MRVDesign::Weight::medium);
            const int natural = QFontMetrics(font).horizontalAdvance(m_state.liveTranscript());
            // A transcript 90 pixels wide gets a label of 140, and one of 500 gets 360 and wraps
            // onto a second line.
            const int width = std::clamp(natural, transcriptMinWidth, transcriptMaxWidth);
            m_textLabel->setFont(font);
            m_textLabel->setFixedWidth(width);
            m_textLabel->setText(
                fitToLines(m_state.liveTranscript(), font, width, transcriptLines));
        }
    }
    if (m_clockLabel)
        m_clockLabel->setText(formattedElapsed(m_state, m_now));
    if (m_chipLabel)
        m_chipLabel->setText(rightChipLabel(m_state));
    if (m_row) {
        // Makes the layout take in the new texts now, so that the size hint read next is current.
        m_row->layout()->activate();
        m_row->resize(m_row->sizeHint());
    }
    if (m_animation.state() != QAbstractAnimation::Running)
        placeCapsule(targetCapsuleRect(), targetFill());
}

QWidget* RecordingActivityView::buildRow(const DisplayPhase& phase) {
    // The label pointers belong to one row only. Cleared here, they stay null in rows without a
    // clock or chip, and refresh and tick skip them.
    m_textLabel = nullptr;
    m_clockLabel = nullptr;
    m_chipLabel = nullptr;
    if (phase.kind() == Kind::recording)
        return buildRecordingRow();

    auto* row = new QWidget(m_capsule);
    auto* layout = new QHBoxLayout(row);
    layout->setSpacing(rowSpacing);
    layout->setContentsMargins(inset, verticalInset, inset, verticalInset);
    // Ties the row's size to its size hint, on which the capsule's size is based.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    const qreal ratio = devicePixelRatioF();
    switch (phase.kind()) {
    case Kind::uploading:
    case Kind::transcribing:
    case Kind::refining:
        layout->addWidget(new ProcessingSpinner(row));
        layout->addWidget(phaseLabel(statusText(phase.kind())));
        break;
    case Kind::working:
        layout->addWidget(new ProcessingSpinner(row));
        layout->addWidget(phaseLabel(phase.message()));
        break;
    case Kind::done:
        layout->addWidget(iconLabel(checkmarkIcon(ratio), row));
        layout->addWidget(phaseLabel(phase.message()));
        break;
    case Kind::cancelled: {
        layout->addWidget(iconLabel(cancelledBadge(ratio), row));
        QLabel* label = phaseLabel(QStringLiteral("Cancelled"));
        QPalette dimmed = label->palette();
        dimmed.setColor(QPalette::WindowText, PillStyle::white(0.75));
        label->setPalette(dimmed);
        layout->addWidget(label);
        break;
    }
    case Kind::error:
        layout->addWidget(iconLabel(errorBadge(ratio), row));
        layout->addWidget(
            phaseLabel(phase.message(), messageRoom(phase), PillMetrics::messageLines));
        layout->addWidget(new RetryButton(
            [this] {
                // The callback is looked up at the click, so one set after the row was built still
                // works, and an unset one does nothing.
                if (m_state.onRetry())
                    m_state.onRetry()();
            },
            row));
        break;
    case Kind::notice:
        layout->addWidget(
            iconLabel(phase.isError() ? errorBadge(ratio) : checkmarkIcon(ratio), row));
        layout->addWidget(
            phaseLabel(phase.message(), messageRoom(phase), PillMetrics::messageLines));
        break;
    // A hidden pill keeps an empty row, just its margins of 36 × 20, which the capsule fills with
    // a transparent colour.
    case Kind::hidden:
    case Kind::recording:
        break;
    }
    return row;
}

QWidget* RecordingActivityView::buildRecordingRow() {
    auto* row = new QWidget(m_capsule);
    auto* layout = new QHBoxLayout(row);
    // The gaps are separate widgets here, because the one after the dot is shorter than the
    // others.
    layout->setSpacing(0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The dot's widget carries room for its ring; the insets and the first gap give it back.
    layout->setContentsMargins(recordingInset - PulsingDot::ringRoom, verticalInset, recordingInset,
                               verticalInset);
    layout->addWidget(new PulsingDot(row));
    // The left margin is 16 - 7 = 9 and this gap 12 - 7 = 5, so the visible dot stands 16 pixels
    // from the edge and 12 from the waveform.
    layout->addWidget(spacer(rowSpacing - PulsingDot::ringRoom, row));
    auto* waveform = new DesignWaveform(m_levels.samples(), 9, 4, 22, row);
    // The waveform is the connection's context, so deleting the row ends the connection and the
    // captured pointer isn't used afterwards.
    connect(&m_levels, &AudioLevels::samplesChanged, waveform,
            [this, waveform] { waveform->setSamples(m_levels.samples()); });
    layout->addWidget(waveform);

    auto add = [&](QWidget* widget) {
        layout->addWidget(spacer(rowSpacing, row));
        layout->addWidget(widget);
    };
    // The transcript, clock and chip labels are left empty here; the refresh that follows in
    // rebuild fills them.
    m_textLabel = new QLabel(row);
    m_textLabel->setObjectName(QStringLiteral("listening"));
    // Otherwise the label would guess the format and could read tags in the text as markup.
    m_textLabel->setTextFormat(Qt::PlainText); // the live transcript
    m_textLabel->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    add(m_textLabel);

    m_clockLabel = new QLabel(row);
    m_clockLabel->setObjectName(QStringLiteral("clock"));
    m_clockLabel->setFont(MRVDesign::monospaced(14, MRVDesign::Weight::bold));
    m_clockLabel->setMinimumWidth(clockMinWidth);
    m_clockLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    add(m_clockLabel);

    auto* divider = new QLabel(row);
    divider->setFixedSize(1, 20);
    divider->setStyleSheet(QStringLiteral("background: rgba(255, 255, 255, 31);"));
    add(divider);

    m_chipLabel = new QLabel(row);
    m_chipLabel->setObjectName(QStringLiteral("chip"));
    m_chipLabel->setTextFormat(Qt::PlainText);
    QFont chipFont = MRVDesign::monospaced(10, MRVDesign::Weight::bold);
    chipFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    m_chipLabel->setFont(chipFont);
    m_chipLabel->setStyleSheet(
        QStringLiteral("color: rgba(255, 255, 255, 140); background: rgba(255, 255, 255, 20);"
                       "border-radius: 5px; padding: 3px 7px;"));
    add(m_chipLabel);

    add(new CancelXButton(
        [this] {
            if (m_state.onCancel())
                m_state.onCancel()();
        },
        row));
    add(new StopButton(
        [this] {
            if (m_state.onStop())
                m_state.onStop()();
        },
        row));
    return row;
}

// Line breaks in the message become spaces, so the only breaks shown are those fitToLines makes. A
// negative maxWidth leaves the text whole. The label has no parent until the caller adds it to a
// row's layout, which takes it over.
QLabel* RecordingActivityView::phaseLabel(const QString& text, int maxWidth, int lines) {
    const QFont font = PillStyle::phaseText();
    QString shown = text;
    shown.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QFontMetrics metrics(font);
    if (maxWidth >= 0 && lines > 1 && metrics.horizontalAdvance(shown) > maxWidth)
        shown = fitToLines(shown, font, maxWidth, lines);
    else if (maxWidth >= 0)
        shown = metrics.elidedText(shown, Qt::ElideRight, maxWidth);
    auto* label = new PhaseTextLabel(text, shown);
    label->setObjectName(QStringLiteral("phaseText"));
    label->setFont(font);
    return label;
}

// What is left for the message beside the icon, gaps and insets. Those take 2 × 18 + 18 + 12 = 66
// pixels, so a notice in a pill 560 wide has 494; an error also gives up a gap and the retry
// button.
int RecordingActivityView::messageRoom(const DisplayPhase& phase) const {
    int taken = 2 * inset + badgeSize + rowSpacing;
    if (phase.kind() == Kind::error)
        taken += rowSpacing + RetryButton::naturalSize().width();
    // The message fits in the pill's width; the bleed stays free for the shadow.
    const int pillWidth = static_cast<int>(PillMetrics::idealWidth(m_state, phase));
    // A negative result would mean "no limit" to phaseLabel, so it stops at 0.
    return std::max(pillWidth - taken, 0);
}

// Centres the capsule across the whole width, and vertically between the two bleeds. With a height
// of 120, bleeds of 20 and 40 and a row 44 high, the slot is 60 and the capsule starts at 20 + 8 =
// 28. The slot is never lower than the row, so the capsule doesn't rise into the top bleed.
QRect RecordingActivityView::targetCapsuleRect() const {
    const QSize size = m_row ? m_row->sizeHint() : QSize(2 * inset, 2 * verticalInset);
    const int slot = std::max(height() - m_bleedTop - m_bleedBottom, size.height());
    return {QPoint((width() - size.width()) / 2, m_bleedTop + (slot - size.height()) / 2), size};
}

QColor RecordingActivityView::targetFill() const {
    switch (m_state.phase().kind()) {
    case Kind::done:
        return MRVDesign::positive;
    case Kind::hidden:
        return Qt::transparent;
    default:
        return MRVDesign::ink;
    }
}

void RecordingActivityView::placeCapsule(const QRect& rect, const QColor& fill) {
    m_capsule->setGeometry(rect);
    m_capsule->setFill(fill);
    // The row keeps its full size and stays centred while the capsule grows or shrinks around it.
    // A row of 300 in a capsule of 200 starts at -50, and the capsule clips both ends.
    if (m_row) {
        const QSize size = m_row->sizeHint();
        m_row->setGeometry(QRect(
            QPoint((rect.width() - size.width()) / 2, (rect.height() - size.height()) / 2), size));
    }
    updateWindowMask();
}

// The mask belongs to the top-level window, so the capsule's position is converted to that
// window's coordinates. It has to follow each move of the capsule, which is why placeCapsule ends
// with this call.
void RecordingActivityView::updateWindowMask() {
    QWidget* top = window();
    if (!m_opaque) {
        top->clearMask();
        return;
    }
    const QRect shape(m_capsule->mapTo(top, QPoint(0, 0)), m_capsule->size());
    QPainterPath path;
    // A radius of half the height makes both ends semicircles.
    path.addRoundedRect(shape, shape.height() / 2.0, shape.height() / 2.0);
    top->setMask(QRegion(path.toFillPolygon().toPolygon()));
}
