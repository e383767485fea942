/*
 * Derives the capsule's ground from the status colour, so callers pass one colour instead of two.
 */
#include "ui/settings/StatusCapsule.h"

StatusCapsule::StatusCapsule(QWidget* parent)
    : DotCapsule(MRVDesign::Weight::bold, 5, parent) {}

void StatusCapsule::setStatus(const QString& label, const QColor& color) {
    QColor ground = color;
    ground.setAlphaF(0.12);
    DotCapsule::setStatus(label, color, ground);
}
