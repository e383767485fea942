#pragma once

#include <QWidget>

#include <functional>

class OnboardingGhostButton;
class OnboardingPrimaryButton;
class QHBoxLayout;

// The frame of a numbered onboarding page: eyebrow (in capitals), headline with its highlight
// in red, lede, the page's body below, and a footer bar of controls along the bottom. The
// frame is transparent: the window's step colour shows through.
class OnboardingStepFrame : public QWidget {
    Q_OBJECT
public:
    struct Texts {
        QString eyebrow; // empty: none, and no gap
        QString headline;
        QString highlight;
        QString lede;
    };

    // Fills `page` with the frame.
    OnboardingStepFrame(const Texts& texts, QWidget* body, QWidget* page);

    // The footer's row of controls (14 apart); add the page's buttons and stretches to it.
    QHBoxLayout* footer() const { return m_footer; }
    // "← Back" at the start of the footer, the rest pushed to the other end.
    OnboardingGhostButton* addBack(std::function<void()> back);
    // The page's forward button with its arrow ("mrv.onboarding.continue"), at the end.
    OnboardingPrimaryButton* addForward(const QString& title, std::function<void()> forward);

    // Bodies of the pages: two parts side by side, centred on one line, `spacing` apart, with
    // room to spare after each; and one card centred at the top.
    static QWidget* sideBySide(QWidget* left, QWidget* right, int spacing);
    static QWidget* centredCard(QWidget* card);

private:
    QHBoxLayout* m_footer = nullptr;
};
