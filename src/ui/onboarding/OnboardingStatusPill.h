#pragma once

#include "ui/kit/DotCapsule.h"
#include "ui/onboarding/OnboardingRules.h"

// The kit's dot capsule in "Gabarito" 11 heavy, in the colours of its tone: pending (inkMute on
// cream), granted (positive on #E8F5EE), denied (red on #F7CFD8).
class OnboardingStatusPill : public DotCapsule {
    Q_OBJECT
public:
    using Tone = OnboardingRules::PermissionView::Tone;

    explicit OnboardingStatusPill(QWidget* parent = nullptr);
    void setStatus(const QString& text, Tone tone);
    QString text() const { return label(); }
    Tone tone() const { return m_tone; }

private:
    Tone m_tone = Tone::pending;
};
