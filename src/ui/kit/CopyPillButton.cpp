/*
 * Feeds the progress of a CopyConfirmation into the capsule base class. A click runs the owner's
 * action, then confirm(); each changed() picks the word and asks for a repaint, and the base class
 * calls look() for the colours and symbol of that step.
 */
#include "ui/kit/CopyPillButton.h"

#include "ui/kit/Blend.h"
#include "ui/kit/CopyConfirmation.h"

namespace {

const QString copyText = QStringLiteral("Copy");
const QString copiedText = QStringLiteral("Copied");

} // namespace

CopyPillButton::CopyPillButton(std::function<void()> onTap, OneShotTimers& timers, QWidget* parent)
    : CapsuleButton(copyText, std::move(onTap), parent)
    , m_confirmation(new CopyConfirmation(timers, this)) {
    // Connected after the owner's action: the copy runs before the look changes.
    connect(this, &QAbstractButton::clicked, m_confirmation, &CopyConfirmation::confirm);
    connect(m_confirmation, &CopyConfirmation::changed, this, [this] {
        // The word swaps halfway through the fade, at the same 0.5 as the symbol in look(); the
        // two thresholds must stay equal.
        const QString shown = m_confirmation->progress() >= 0.5 ? copiedText : copyText;
        // changed() comes at every animation step, but the width changes only with the word and
        // symbol, so the layout measures again just then.
        if (text() != shown) {
            setText(shown);
            updateGeometry();
        }
        update();
    });
}

bool CopyPillButton::justCopied() const {
    return m_confirmation->justCopied();
}

CapsuleButton::Look CopyPillButton::look() const {
    const double progress = m_confirmation->progress();
    QColor outline = MRVDesign::positive;
    outline.setAlphaF(0.4f);
    Look look;
    look.symbol = progress >= 0.5 ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc");
    look.foreground = Blend::colors(MRVDesign::ink, MRVDesign::positive, progress);
    // Hovering alters only the normal end of the blend; at progress 1 it no longer shows.
    const QColor normalFill = hovering() ? MRVDesign::cream2 : QColor(Qt::transparent);
    look.fill = Blend::colors(normalFill, MRVDesign::mint, progress);
    look.outline = Blend::colors(MRVDesign::cream2, outline, progress);
    return look;
}
