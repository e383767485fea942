#pragma once

#include "ui/kit/TextFit.h"

class QModelIndex;

// What a list's delegate that draws its own text says about the texts of one item, as it draws
// them at the view's current width, so that a check can find text that is cut or shortened:
// the rectangles are in the item's coordinates (its visual rectangle's top left at the origin),
// and each text's room is given.
class ItemTextFit {
public:
    virtual ~ItemTextFit() = default;

    [[nodiscard]] virtual QList<TextFit::Text> itemTextFit(const QModelIndex& index) const = 0;

protected:
    ItemTextFit() = default;
    ItemTextFit(const ItemTextFit&) = default;
    ItemTextFit& operator=(const ItemTextFit&) = default;
};
