/*
 * Draws a square copy button whose look follows a CopyConfirmation that it owns as a child object.
 * A click runs the owner's action and then confirm(); each changed() sets the tooltip again and
 * asks for a repaint, which reads progress() anew. The tile painter is static and draws only from
 * its arguments and the design colours, so it needs no button.
 */
#include "ui/kit/CopyIconButton.h"

#include "ui/MRVDesign.h"
#include "ui/SymbolIcons.h"
#include "ui/kit/Blend.h"
#include "ui/kit/CopyConfirmation.h"

#include <QPainter>
#include <QPainterPath>

CopyIconButton::CopyIconButton(const QString& help, std::function<void()> onTap,
                               OneShotTimers& timers, QWidget* parent)
    : HoverButton(std::move(onTap), parent)
    , m_help(help)
    , m_confirmation(new CopyConfirmation(timers, this)) {
    setFixedSize(side, side);
    setToolTip(help);
    // Connected after the owner's action: the copy runs before the look changes.
    connect(this, &QAbstractButton::clicked, m_confirmation, &CopyConfirmation::confirm);
    connect(m_confirmation, &CopyConfirmation::changed, this, [this] {
        // justCopied() flips at once while progress() still runs, so the tooltip changes ahead of
        // the look.
        setToolTip(justCopied() ? copiedHelp : m_help);
        update();
    });
}

bool CopyIconButton::justCopied() const {
    return m_confirmation->justCopied();
}

void CopyIconButton::paintTile(QPainter& painter, const QRectF& rect, double progress) {
    // The second symbol leaves the opacity at the progress value; without save and restore it
    // would carry over into whatever the caller paints next.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath tile;
    tile.addRoundedRect(rect, 8, 8);
    painter.fillPath(tile, Blend::colors(MRVDesign::cream, MRVDesign::mint, progress));
    const QPointF centre = rect.center();
    // The two symbols cross-fade.
    painter.setOpacity(1.0 - progress);
    SymbolIcons::paint(painter, centre, QStringLiteral("doc.on.doc"), MRVDesign::inkSoft, 12,
                       MRVDesign::Weight::medium);
    painter.setOpacity(progress);
    SymbolIcons::paint(painter, centre, QStringLiteral("checkmark"), MRVDesign::positive, 12,
                       MRVDesign::Weight::heavy);
    painter.restore();
}

void CopyIconButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintTile(painter, QRectF(rect()), m_confirmation->progress());
}
