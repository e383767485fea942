#pragma once

#include <QLabel>

// A plain-text label that wraps onto as many lines as its width needs: its height follows
// the width it gets, never the narrow width a wrapping label asks for at least.
class WrappingLabel : public QLabel {
    Q_OBJECT
public:
    explicit WrappingLabel(QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;
};
