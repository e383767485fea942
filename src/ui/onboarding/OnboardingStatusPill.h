#pragma once

#include "ui/onboarding/OnboardingRules.h"

#include <QWidget>

// A small capsule with a dot and a text in the colours of its tone: pending (inkMute on
// cream), granted (positive on #E8F5EE), denied (red on #F7CFD8).
class OnboardingStatusPill : public QWidget {
    Q_OBJECT
public:
    using Tone = OnboardingRules::PermissionView::Tone;

    explicit OnboardingStatusPill(QWidget* parent = nullptr);
    void setStatus(const QString& text, Tone tone);
    QString text() const { return m_text; }
    Tone tone() const { return m_tone; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    Tone m_tone = Tone::pending;
};
