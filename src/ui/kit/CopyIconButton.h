#pragma once

#include "app/OneShotTimers.h"
#include "ui/kit/HoverButton.h"

class CopyConfirmation;
class QPainter;

// A 30 × 30 copy tile: a tap runs the owner's copy, then shows a checkmark on mint with the
// tooltip "Copied to clipboard" until 1.6 s after the last tap. No hover look.
class CopyIconButton : public HoverButton {
    Q_OBJECT
public:
    static constexpr int side = 30;
    static inline const QString copiedHelp = QStringLiteral("Copied to clipboard");

    CopyIconButton(const QString& help, std::function<void()> onTap,
                   OneShotTimers& timers = OneShotTimers::system(), QWidget* parent = nullptr);

    bool justCopied() const;
    QSize sizeHint() const override { return {side, side}; }

    // Draws the tile into the rectangle: normal at progress 0, confirmed at 1.
    static void paintTile(QPainter& painter, const QRectF& rect, double progress);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_help;
    CopyConfirmation* m_confirmation;
};
