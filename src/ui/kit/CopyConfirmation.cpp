#include "ui/kit/CopyConfirmation.h"

CopyConfirmation::CopyConfirmation(OneShotTimers& timers, QObject* parent)
    : QObject(parent)
    , m_timers(timers) {
    m_animation.setDuration(animationMs);
    m_animation.setEasingCurve(QEasingCurve::InOutQuad);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_progress = value.toDouble();
        emit changed();
    });
}

void CopyConfirmation::confirm() {
    m_justCopied = true;
    animateTo(1.0);
    // Replacing the handle cancels the earlier revert: the confirmation ends 1.6 s after the
    // last tap, and a cancelled revert never touches the state.
    m_revert = m_timers.start(shownFor, [this] {
        m_justCopied = false;
        animateTo(0.0);
    });
    emit changed();
}

void CopyConfirmation::animateTo(double target) {
    m_animation.stop();
    m_animation.setStartValue(m_progress);
    m_animation.setEndValue(target);
    m_animation.start();
    emit changed();
}
