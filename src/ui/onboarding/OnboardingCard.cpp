#include "ui/onboarding/OnboardingCard.h"

#include "ui/MRVDesign.h"
#include "ui/onboarding/OnboardingText.h"

#include <QPainter>

OnboardingCard::OnboardingCard(double radius, QWidget* parent)
    : QWidget(parent)
    , m_radius(radius) {
    OnboardingText::addShadow(this, 0.08, 24, 14);
}

void OnboardingCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(MRVDesign::paper);
    painter.setPen(QPen(MRVDesign::cream2, 1));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
}
