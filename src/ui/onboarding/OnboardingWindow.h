#pragma once

#include "app/OnboardingCoordinator.h"
#include "ui/onboarding/OnboardingPage.h"

#include <QPixmap>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>

class OnboardingProgressDots;
class QVBoxLayout;
struct WindowContext;

// The first-run window, "Welcome to Murvane", 1100 × 760 and not resizable: the step's colour,
// the progress dots and the step's page, cross-fading over 0.22 s to the next page when the
// step changes. Return presses the page's enabled primary button unless a text field or the
// shortcut recorder has the keyboard. Deleted when closed.
class OnboardingWindow : public QWidget {
    Q_OBJECT
public:
    // `runOwner` keeps model downloads started here; `onFinish` runs at the finish.
    OnboardingWindow(const WindowContext& context, QObject& runOwner,
                     std::function<void()> onFinish, QWidget* parent = nullptr);

    OnboardingCoordinator& coordinator() { return *m_coordinator; }
    OnboardingPage* page() const { return m_page; }
    OnboardingProgressDots* dots() const { return m_dots; }
    // The cross-fade of the last page change.
    QVariantAnimation& fade() { return m_fade; }

    static QColor stepBackground(OnboardingCoordinator::Step step);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showStep();
    OnboardingPage* buildPage(OnboardingCoordinator::Step step);

    const WindowContext& m_context;
    QObject& m_runOwner;
    OnboardingCoordinator* m_coordinator = nullptr;
    OnboardingProgressDots* m_dots = nullptr;
    QVBoxLayout* m_pageHost = nullptr;
    QPointer<OnboardingPage> m_page;
    QWidget* m_overlay = nullptr;
    QPixmap m_leaving; // the window as it was before the change, fading out
    double m_leavingOpacity = 0;
    QVariantAnimation m_fade;
};
