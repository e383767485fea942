/*
 * Animates each bar as a damped spring pulled towards a height taken from the samples. setSamples
 * changes the targets and starts the frame timer; step moves the springs by the time that passed
 * and stops the timer once all are at rest, so an idle row costs no frames. paintEvent draws the
 * springs' current positions, centred in the widget.
 */
#include "ui/pill/DesignWaveform.h"

#include <QPainter>

#include <cmath>
#include <numbers>

namespace {

constexpr int frameIntervalMs = 16;
// Frames are cut into steps of at most this many seconds, which keeps the motion stable when
// frames are uneven. A 16 ms frame becomes three full steps and a rest of 3.5 ms.
constexpr double integrationStep = 1.0 / 240.0;
constexpr double settledDistance = 0.01;

} // namespace

DesignWaveform::DesignWaveform(const QList<float>& samples, int bars, double minHeight,
                               double maxHeight, QWidget* parent)
    : QWidget(parent)
    , m_samples(samples)
    , m_bars(bars)
    , m_minHeight(minHeight)
    , m_maxHeight(maxHeight)
    , m_springs(static_cast<std::size_t>(std::max(bars, 0))) {
    setFixedSize(88, 22);
    // Bars begin at their targets with no velocity, so the first picture does not move.
    for (int i = 0; i < m_bars; ++i)
        m_springs[static_cast<std::size_t>(i)].position = heightFor(i);
    m_frames.setInterval(frameIntervalMs);
    connect(&m_frames, &QTimer::timeout, this, &DesignWaveform::step);
}

double DesignWaveform::heightFor(int index) const {
    const qsizetype count = m_samples.size();
    // The last m_bars samples are used: with 20 samples and 9 bars, bar 0 takes sample 11 and bar
    // 8 takes sample 19. With fewer samples than bars the whole row uses the rest heights,
    // repeating after nine.
    const double fraction = count < m_bars
                                ? restHeights[static_cast<std::size_t>(index) % restHeights.size()]
                                : static_cast<double>(m_samples[count - m_bars + index]);
    return m_minHeight + (m_maxHeight - m_minHeight) * fraction;
}

double DesignWaveform::shownHeight(int index) const {
    return m_springs[static_cast<std::size_t>(index)].position;
}

void DesignWaveform::setSamples(const QList<float>& samples) {
    m_samples = samples;
    if (!m_frames.isActive()) {
        // Started only from rest, so the idle time before it does not count as motion. While
        // running, the springs keep their velocity and turn to the new targets.
        m_clock.start();
        m_frames.start();
    }
}

void DesignWaveform::step() {
    // Response and damping fraction as the constants of a spring of mass 1: here a stiffness of
    // about 816 and a damping of about 40.
    const double stiffness = std::pow(2.0 * std::numbers::pi / springResponse, 2.0);
    const double damping = 4.0 * std::numbers::pi * springDamping / springResponse;
    // After a stall at most 0.1 s is made up, which bounds the loop to about 24 steps.
    double elapsed = std::min(m_clock.restart() / 1000.0, 0.1);
    bool settled = true;
    while (elapsed > 0.0) {
        const double dt = std::min(elapsed, integrationStep);
        elapsed -= dt;
        for (int i = 0; i < m_bars; ++i) {
            Spring& spring = m_springs[static_cast<std::size_t>(i)];
            const double force =
                -stiffness * (spring.position - heightFor(i)) - damping * spring.velocity;
            // Velocity goes first and position uses the new value; this order keeps the spring
            // from gaining energy.
            spring.velocity += force * dt;
            spring.position += spring.velocity * dt;
        }
    }
    for (int i = 0; i < m_bars; ++i) {
        Spring& spring = m_springs[static_cast<std::size_t>(i)];
        // Both tests are needed: a bar that swings through its target is close to it but still
        // fast.
        if (std::abs(spring.position - heightFor(i)) < settledDistance &&
            std::abs(spring.velocity) < settledDistance) {
            spring.position = heightFor(i);
            spring.velocity = 0.0;
        } else {
            settled = false;
        }
    }
    if (settled)
        m_frames.stop();
    update();
}

void DesignWaveform::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    // Nine bars take 9 * 3 + 8 * 3 = 51 px, so the first starts at (88 - 51) / 2 = 18.5.
    const double rowWidth = m_bars * barWidth + std::max(m_bars - 1, 0) * barSpacing;
    double x = (width() - rowWidth) / 2.0;
    for (int i = 0; i < m_bars; ++i) {
        // A spring damped below 1 overshoots and could dip under zero.
        const double height = std::max(shownHeight(i), 0.0);
        const QRectF bar(x, (this->height() - height) / 2.0, barWidth, height);
        painter.drawRoundedRect(bar, barWidth / 2.0, std::min(barWidth, int(height)) / 2.0);
        x += barWidth + barSpacing;
    }
}
