#pragma once

#include "app/OneShotTimers.h"

#include <QObject>
#include <QVariantAnimation>

#include <chrono>
#include <memory>

// The in-place confirmation of the copy buttons: confirm() shows it, and it ends 1.6 s after
// the last confirm(). Its look follows over an ease-in-out animation of 0.18 s.
class CopyConfirmation : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds shownFor{1600};
    static constexpr int animationMs = 180;

    explicit CopyConfirmation(OneShotTimers& timers, QObject* parent = nullptr);

    bool justCopied() const { return m_justCopied; }
    // How far the look has gone towards the confirmed one: 0 normal, 1 confirmed.
    double progress() const { return m_progress; }

    void confirm();

signals:
    // The state or the animation moved on.
    void changed();

private:
    void animateTo(double target);

    OneShotTimers& m_timers;
    std::unique_ptr<OneShotTimers::Handle> m_revert;
    QVariantAnimation m_animation;
    bool m_justCopied = false;
    double m_progress = 0;
};
