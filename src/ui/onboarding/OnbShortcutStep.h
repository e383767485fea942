#pragma once

#include "ui/onboarding/OnboardingPage.h"

#include <QKeyCombination>
#include <QStringList>

class GlobalShortcuts;
class OnboardingCoordinator;
class OnboardingPrimaryButton;
class QHBoxLayout;
class ShortcutRecorder;

// The shortcut page: the toggle shortcut as large key caps, its recorder, and three presets
// that store a shortcut with one click. The caps follow every change of the stored shortcut.
class OnbShortcutStep : public OnboardingPage {
    Q_OBJECT
public:
    OnbShortcutStep(OnboardingCoordinator& coordinator, GlobalShortcuts& shortcuts,
                    QWidget* parent = nullptr);

    QAbstractButton* defaultButton() const override;
    // The texts of the caps shown now.
    QStringList caps() const { return m_caps; }
    ShortcutRecorder* recorder() const { return m_recorder; }

    struct Preset {
        QString label;
        QKeyCombination shortcut;
    };
    static const QList<Preset>& presets();

private:
    void rebuildCaps();

    GlobalShortcuts& m_shortcuts;
    QHBoxLayout* m_capsRow = nullptr;
    QStringList m_caps;
    ShortcutRecorder* m_recorder = nullptr;
    OnboardingPrimaryButton* m_tryIt = nullptr;
};
