/*
 * Draws a button whose label, colours and tooltip follow the application's phase, with a pulsing
 * dot in front and the shortcut's key caps behind. Setting a new phase or new caps goes through
 * refreshLook, which renews the tooltip and text and asks for a new layout and a repaint. sizeHint
 * and paintEvent walk the same sequence of paddings and widths, so a change to one must be made in
 * the other. A timer repaints the pill while it is shown, and the dot's phase comes from the
 * injected clock.
 */
#include "ui/transcripts/ShortcutHeroPill.h"

#include "app/HotkeyName.h"
#include "ui/MRVDesign.h"
#include "ui/kit/KbdKey.h"
#include "ui/transcripts/PulseDot.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

constexpr double kHeroLeading = 14;
constexpr double kHeroTrailing = 12;
constexpr double kHeroSpacing = 8;
constexpr double capSpacing = 3;

QFont heroLabelFont() {
    return MRVDesign::gabarito(11, MRVDesign::Weight::semibold);
}

// The phases in which work is under way after the recording; they share the Cancel label, the
// dimmed look and a background that ignores hovering.
bool processing(AppPhase::Kind kind) {
    return kind == AppPhase::Kind::uploading || kind == AppPhase::Kind::transcribing ||
           kind == AppPhase::Kind::refining;
}

} // namespace

const QColor ShortcutHeroPill::hoverFill(42, 42, 42);

ShortcutHeroPill::ShortcutHeroPill(std::function<void()> toggle, Clock clock, QWidget* parent)
    : HoverButton(std::move(toggle), parent)
    , m_clock(std::move(clock))
    , m_caps(capsFor(std::nullopt)) {
    setObjectName(QStringLiteral("mrv.transcripts.heroPill"));
    setFixedHeight(pillHeight);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFont(heroLabelFont());
    // Integer division gives 1000 / 24 = 41 ms. The ticks only ask for repaints, so a late or lost
    // one does not put the pulse out of step.
    m_pulse.setInterval(1000 / PulseDot::ticksPerSecond);
    connect(&m_pulse, &QTimer::timeout, this, [this] { update(); });
    refreshLook();
}

// An equal phase is ignored, which spares the layout a needless pass.
void ShortcutHeroPill::setPhase(const AppPhase& phase) {
    if (phase == m_phase)
        return;
    m_phase = phase;
    refreshLook();
}

void ShortcutHeroPill::setCaps(const QStringList& caps) {
    if (caps == m_caps)
        return;
    m_caps = caps;
    refreshLook();
}

void ShortcutHeroPill::refreshLook() {
    switch (m_phase.kind()) {
    case AppPhase::Kind::recording:
        setToolTip(QStringLiteral("Click or press your shortcut to stop."));
        break;
    case AppPhase::Kind::idle:
    case AppPhase::Kind::error:
        setToolTip(QStringLiteral("Click or press your shortcut to start dictation."));
        break;
    default:
        setToolTip(QStringLiteral("Click to cancel."));
        break;
    }
    setText(labelText());
    // The size policy is fixed, so the width changes only if the layout asks for the size hint
    // again after the label or the caps have changed.
    updateGeometry();
    update();
}

QString ShortcutHeroPill::labelText() const {
    if (m_phase.kind() == AppPhase::Kind::recording)
        return QStringLiteral("Stop recording");
    if (processing(m_phase.kind()))
        return QStringLiteral("Cancel");
    return QStringLiteral("Start recording");
}

QColor ShortcutHeroPill::backgroundColor() const {
    if (m_phase.kind() == AppPhase::Kind::recording)
        return MRVDesign::red;
    if (processing(m_phase.kind()))
        return MRVDesign::ink;
    // Hovering shows only when a click would start a recording; the other phases have returned by
    // now.
    return hovering() ? hoverFill : MRVDesign::ink;
}

double ShortcutHeroPill::pillOpacity() const {
    return processing(m_phase.kind()) ? 0.85 : 1.0;
}

QString ShortcutHeroPill::prettyKeyName(const QString& name) {
    static const QHash<QString, QString> glyphs{
        {QStringLiteral("Return"), QStringLiteral("↩")},
        {QStringLiteral("Enter"), QStringLiteral("↩")},
        {QStringLiteral("Tab"), QStringLiteral("⇥")},
        {QStringLiteral("Esc"), QStringLiteral("⎋")},
        {QStringLiteral("Escape"), QStringLiteral("⎋")},
        {QStringLiteral("Backspace"), QStringLiteral("⌫")},
        {QStringLiteral("Del"), QStringLiteral("⌦")},
        {QStringLiteral("Up"), QStringLiteral("↑")},
        {QStringLiteral("Down"), QStringLiteral("↓")},
        {QStringLiteral("Left"), QStringLiteral("←")},
        {QStringLiteral("Right"), QStringLiteral("→")},
    };
    // A name without a glyph comes back unchanged, so letters and digits pass through.
    return glyphs.value(name, name);
}

// Only the last cap is turned into a glyph, since the modifiers come before the key: Ctrl and
// Return become Ctrl and ↩. An empty list stays empty, and the pill then shows no caps.
QStringList ShortcutHeroPill::capsFor(const std::optional<QKeyCombination>& shortcut) {
    if (!shortcut)
        return {QStringLiteral("Ctrl"), QStringLiteral(".")};
    QStringList caps = HotkeyName::keyCaps(*shortcut);
    if (!caps.isEmpty())
        caps.last() = prettyKeyName(caps.last());
    return caps;
}

// The fixed parts add up to 14 + 6 + 8 + 12 = 40. With a label 80 wide and caps of 20 and 14, the
// width is 40 + 80 + 8 + 34 + 3 = 165.
QSize ShortcutHeroPill::sizeHint() const {
    double width = kHeroLeading + PulseDot::side + kHeroSpacing +
                   QFontMetricsF(heroLabelFont()).horizontalAdvance(labelText()) + kHeroTrailing;
    if (!m_caps.isEmpty()) {
        width += kHeroSpacing;
        for (const QString& cap : m_caps)
            width += KbdKey::size(cap).width();
        // Gaps lie only between caps, one fewer than there are caps; the check for an empty list
        // keeps this from going negative.
        width += capSpacing * (m_caps.size() - 1);
    }
    // Rounded up, so that a fraction of a pixel is not cut from the last cap.
    return {static_cast<int>(std::ceil(width)), pillHeight};
}

void ShortcutHeroPill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The opacity applies to everything painted below. In a processing phase the label's own 0.85
    // is multiplied by it, giving about 0.72.
    painter.setOpacity(pillOpacity());
    const QRectF bounds(rect());
    QPainterPath capsule;
    // A radius of half the height turns the ends into half circles.
    capsule.addRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
    painter.fillPath(capsule, backgroundColor());

    const double middle = bounds.height() / 2;
    double x = kHeroLeading;
    PulseDot::paint(painter, QPointF(x + PulseDot::side / 2, middle),
                    PulseDot::progress(m_clock()));
    x += PulseDot::side + kHeroSpacing;
    const QString label = labelText();
    const double labelWidth = QFontMetricsF(heroLabelFont()).horizontalAdvance(label);
    QColor text = Qt::white;
    text.setAlphaF(0.85f);
    painter.setPen(text);
    painter.setFont(heroLabelFont());
    // The rectangle is one unit wider than measured, leaving room for rounding; x still advances
    // by the measured width.
    painter.drawText(QRectF(x, 0, labelWidth + 1, bounds.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, label);
    x += labelWidth + kHeroSpacing;
    // Each cap is centred on the middle line by its own height, so caps of different sizes stay
    // aligned.
    for (const QString& cap : m_caps) {
        const QSizeF size = KbdKey::size(cap);
        KbdKey::paint(painter, QRectF(QPointF(x, middle - size.height() / 2), size), cap, true);
        x += size.width() + capSpacing;
    }
}

void ShortcutHeroPill::showEvent(QShowEvent* event) {
    HoverButton::showEvent(event);
    // The pulse runs only between showing and hiding, so a hidden pill causes no timer wake-ups.
    m_pulse.start();
}

void ShortcutHeroPill::hideEvent(QHideEvent* event) {
    m_pulse.stop();
    HoverButton::hideEvent(event);
}
