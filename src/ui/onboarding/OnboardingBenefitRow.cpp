/*
 * Arranges an icon tile beside a title and a wrapping text, and paints the rounded row behind
 * them.
 */
#include "ui/onboarding/OnboardingBenefitRow.h"

#include "ui/MRVDesign.h"
#include "ui/kit/PlainLabel.h"
#include "ui/onboarding/OnboardingIconTile.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

OnboardingBenefitRow::OnboardingBenefitRow(const QString& symbol, const QColor& tint,
                                           const QString& title, const QString& body,
                                           QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    // Aligned to the top, the tile stays level with the title when the body wraps onto more lines.
    row->addWidget(
        new OnboardingIconTile(symbol, tint, 28, 8, 11, Qt::white, MRVDesign::Weight::bold), 0,
        Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = plainLabel(title, MRVDesign::gabarito(13, MRVDesign::Weight::heavy), MRVDesign::ink);
    texts->addWidget(m_title);
    texts->addWidget(plainLabel(body, MRVDesign::gabarito(12, MRVDesign::Weight::regular),
                                MRVDesign::inkSoft, TextWrap::words));
    // The stretch gives the texts all the width the tile leaves, which is the width the body wraps
    // at.
    row->addLayout(texts, 1);
}

// Read back from the label, so there is no second copy to keep in step.
QString OnboardingBenefitRow::title() const {
    return m_title->text();
}

void OnboardingBenefitRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(MRVDesign::paper);
    painter.setPen(QPen(MRVDesign::cream2, 1));
    // Inset by half the pen's width so that the outline is not cut off at the widget's edges.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}
