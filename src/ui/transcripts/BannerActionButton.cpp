/*
 * Draws a button of fixed height whose width comes from its label. The constructor, sizeHint and
 * paintEvent take the same font from one helper, so the measured width fits the painted text.
 */
#include "ui/transcripts/BannerActionButton.h"

#include "ui/MRVDesign.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

QFont bannerLabelFont() {
    return MRVDesign::gabarito(12, MRVDesign::Weight::heavy);
}

} // namespace

BannerActionButton::BannerActionButton(const QString& label, std::function<void()> action,
                                       QWidget* parent)
    : HoverButton(std::move(action), parent) {
    setText(label);
    setFont(bannerLabelFont());
    setFixedHeight(buttonHeight);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize BannerActionButton::sizeHint() const {
    // The 28 leaves 14 on either side of the centred label. Rounding up keeps the last letter
    // whole: a label 70.3 wide gives 98.3, so 99.
    return {static_cast<int>(
                std::ceil(QFontMetricsF(bannerLabelFont()).horizontalAdvance(text()) + 28)),
            buttonHeight};
}

void BannerActionButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(shape, MRVDesign::ink);
    painter.setFont(bannerLabelFont());
    painter.setPen(Qt::white);
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}
