/*
 * Draws the step capsules as a mix of two settled looks, that of the previous step and that of the
 * current one. setCurrent stores both steps and restarts the animation, whose value runs from 0 to
 * 1 and asks for a repaint at each change; paintEvent then blends widths and alphas by that value.
 */
#include "ui/onboarding/OnboardingProgressDots.h"

#include "ui/MRVDesign.h"

#include <QPainter>

namespace {

constexpr double gap = 6;
constexpr double dotHeight = 4;

} // namespace

OnboardingProgressDots::OnboardingProgressDots(int count, int current, QWidget* parent)
    : QWidget(parent)
    , m_count(count)
    , m_current(current)
    , m_previous(current) {
    setObjectName(QStringLiteral("mrv.onboarding.progressDots"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedHeight(static_cast<int>(dotHeight));
    m_animation.setDuration(200);
    m_animation.setEasingCurve(QEasingCurve::InOutQuad);
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_progress = value.toDouble();
        update();
    });
}

double OnboardingProgressDots::dotWidth(int dot, int current) {
    return dot == current ? 38 : 22;
}

double OnboardingProgressDots::dotAlpha(int dot, int current) {
    return dot <= current ? 1.0 : 0.12;
}

void OnboardingProgressDots::setCurrent(int current) {
    if (current == m_current)
        return;
    m_previous = m_current;
    m_current = current;
    m_progress = 0;
    // Stop first: start does nothing on an animation that is already running. A change during a
    // run begins from the settled look of the step just left.
    m_animation.stop();
    m_animation.start();
    update();
}

QSize OnboardingProgressDots::sizeHint() const {
    // For 5 dots: 38 + 4 * (22 + 6) = 150 wide.
    return {static_cast<int>(38 + (m_count - 1) * (22 + gap)), static_cast<int>(dotHeight)};
}

void OnboardingProgressDots::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const auto blend = [this](double from, double to) { return from + (to - from) * m_progress; };
    // Moving between two of the dots, one shrinks by 16 as the other grows by 16, so the row keeps
    // its width. Halfway both are 30 wide.
    double total = (m_count - 1) * gap;
    for (int dot = 0; dot < m_count; ++dot)
        total += blend(dotWidth(dot, m_previous), dotWidth(dot, m_current));
    double x = (width() - total) / 2;
    for (int dot = 0; dot < m_count; ++dot) {
        const double w = blend(dotWidth(dot, m_previous), dotWidth(dot, m_current));
        QColor colour = MRVDesign::ink;
        colour.setAlphaF(blend(dotAlpha(dot, m_previous), dotAlpha(dot, m_current)));
        painter.setBrush(colour);
        painter.drawRoundedRect(QRectF(x, 0, w, dotHeight), dotHeight / 2, dotHeight / 2);
        x += w + gap;
    }
}
