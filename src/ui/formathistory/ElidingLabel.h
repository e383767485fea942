#pragma once

#include "ui/kit/TextFit.h"

#include <QLabel>

// A one-line plain-text label that ends its text with an ellipsis when it is too narrow.
class ElidingLabel : public QLabel, public TextFit {
    Q_OBJECT
public:
    explicit ElidingLabel(QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;

    [[nodiscard]] QList<TextFit::Text> textFit() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
