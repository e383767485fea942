/*
 * Paints a fixed-size capsule button and runs the given action on a click, if there is one.
 */
#include "ui/pill/RetryButton.h"

#include "ui/MRVDesign.h"

#include <QPainter>

namespace {

QFont retryLabelFont() {
    return MRVDesign::gabarito(12, MRVDesign::Weight::heavy);
}

} // namespace

RetryButton::RetryButton(std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent) {
    setText(QStringLiteral("Retry"));
    setFont(retryLabelFont());
    setToolTip(QStringLiteral("Retry the last operation"));
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(sizeHint());
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
}

QSize RetryButton::naturalSize() {
    // Measured with the same font the constructor sets, so the size is known without a button: a
    // label 31 wide gives 55 × 28.
    return {QFontMetrics(retryLabelFont()).horizontalAdvance(QStringLiteral("Retry")) + 24, 28};
}

void RetryButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(MRVDesign::red);
    // Half the height as the radius, 14 here, turns the short sides into half circles.
    painter.drawRoundedRect(rect(), height() / 2.0, height() / 2.0);
    painter.setPen(Qt::white);
    painter.drawText(rect(), Qt::AlignCenter, text());
}
