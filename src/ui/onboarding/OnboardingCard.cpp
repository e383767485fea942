#include "ui/onboarding/OnboardingCard.h"

#include "ui/MRVDesign.h"
#include "ui/onboarding/OnboardingText.h"

#include <QEvent>
#include <QLayout>
#include <QPainter>

OnboardingCard::OnboardingCard(double radius, QWidget* parent)
    : QWidget(parent)
    , m_radius(radius) {
    OnboardingText::addShadow(this, 0.08, 24, 14);
}

bool OnboardingCard::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // A layout asks an item's height for the width of its whole row, not for the card's own
    // fixed width: the card's wrapped lines would be measured too wide and the card squeezed.
    if (event->type() == QEvent::LayoutRequest && layout() && minimumWidth() == maximumWidth()) {
        const int height = layout()->totalHeightForWidth(maximumWidth());
        if (height != minimumHeight())
            setMinimumHeight(height);
    }
    return handled;
}

void OnboardingCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(MRVDesign::paper);
    painter.setPen(QPen(MRVDesign::cream2, 1));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
}
