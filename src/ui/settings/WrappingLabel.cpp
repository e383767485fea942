#include "ui/settings/WrappingLabel.h"

WrappingLabel::WrappingLabel(QWidget* parent)
    : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

QSize WrappingLabel::minimumSizeHint() const {
    return {0, fontMetrics().height()};
}
