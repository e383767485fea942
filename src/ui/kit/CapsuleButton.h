#pragma once

#include "ui/MRVDesign.h"
#include "ui/kit/HoverButton.h"

#include <QColor>
#include <QString>

// A plain button drawn as a capsule 30 high: a symbol, then its text in "Gabarito" 13
// semibold, padded left and right; the width follows the content. Subclasses give the look
// of each state.
class CapsuleButton : public HoverButton {
    Q_OBJECT
public:
    static constexpr int capsuleHeight = 30;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    struct Look {
        QString symbol;
        double symbolSize = 12;
        MRVDesign::Weight symbolWeight = MRVDesign::Weight::semibold;
        double spacing = 7;
        double padding = 14;
        QColor foreground = MRVDesign::ink;
        QColor fill = Qt::transparent;
        QColor outline = MRVDesign::cream2;
    };

    CapsuleButton(const QString& text, std::function<void()> action, QWidget* parent);

    // The look of the current state, asked for at every paint and size query.
    virtual Look look() const = 0;

    void paintEvent(QPaintEvent* event) override;
};
