#pragma once

#include "ui/kit/DotCapsule.h"

// The status of a permission: the dot and a short label in "Gabarito" 11 bold, both in the
// status colour, on a capsule of that colour at 12 % opacity.
class StatusCapsule : public DotCapsule {
    Q_OBJECT
public:
    explicit StatusCapsule(QWidget* parent = nullptr);

    void setStatus(const QString& label, const QColor& color);
    QColor color() const { return colour(); }
};
