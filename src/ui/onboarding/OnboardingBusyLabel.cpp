/*
 * Shows a spinner and a text, centred between two stretches, on a translucent rounded fill.
 */
#include "ui/onboarding/OnboardingBusyLabel.h"

#include "ui/MRVDesign.h"
#include "ui/kit/ActivitySpinner.h"
#include "ui/kit/PlainLabel.h"
#include "ui/onboarding/OnboardingButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

OnboardingBusyLabel::OnboardingBusyLabel(const QString& text, QWidget* parent)
    : QWidget(parent) {
    // Taken from the buttons' own constant, so swapping this label with a button does not shift
    // the layout.
    setFixedHeight(OnboardingButton::buttonHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(22, 0, 22, 0);
    row->setSpacing(10);
    row->addStretch();
    row->addWidget(new ActivitySpinner);
    row->addWidget(plainLabel(text, MRVDesign::gabarito(14, MRVDesign::Weight::heavy), Qt::white));
    row->addStretch();
}

void OnboardingBusyLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor fill = MRVDesign::ink;
    // Only the fill is translucent; the spinner and the text are child widgets and keep their full
    // strength.
    fill.setAlphaF(0.6);
    painter.setBrush(fill);
    painter.drawRoundedRect(rect(), 10, 10);
}
