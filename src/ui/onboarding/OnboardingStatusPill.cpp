#include "ui/onboarding/OnboardingStatusPill.h"

#include "ui/MRVDesign.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {

constexpr double dot = 6;
constexpr double gap = 6;
constexpr double sidePadding = 10;
constexpr double verticalPadding = 4;

QFont pillFont() {
    return MRVDesign::gabarito(11, MRVDesign::Weight::heavy);
}

} // namespace

OnboardingStatusPill::OnboardingStatusPill(QWidget* parent)
    : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void OnboardingStatusPill::setStatus(const QString& text, Tone tone) {
    if (text == m_text && tone == m_tone)
        return;
    m_text = text;
    m_tone = tone;
    updateGeometry();
    update();
}

QSize OnboardingStatusPill::sizeHint() const {
    const QFontMetricsF metrics(pillFont());
    return {static_cast<int>(
                std::ceil(2 * sidePadding + dot + gap + metrics.horizontalAdvance(m_text))),
            static_cast<int>(std::ceil(2 * verticalPadding + metrics.height()))};
}

void OnboardingStatusPill::paintEvent(QPaintEvent*) {
    QColor colour = MRVDesign::inkMute;
    QColor ground = MRVDesign::cream;
    if (m_tone == Tone::granted) {
        colour = MRVDesign::positive;
        ground = QColor(0xE8, 0xF5, 0xEE);
    } else if (m_tone == Tone::denied) {
        colour = MRVDesign::red;
        ground = QColor(0xF7, 0xCF, 0xD8);
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ground);
    const double radius = height() / 2.0;
    painter.drawRoundedRect(rect(), radius, radius);
    painter.setBrush(colour);
    painter.drawEllipse(QRectF(sidePadding, (height() - dot) / 2, dot, dot));
    painter.setPen(colour);
    painter.setFont(pillFont());
    painter.drawText(QRectF(sidePadding + dot + gap, 0, width(), height()),
                     Qt::AlignLeft | Qt::AlignVCenter, m_text);
}
