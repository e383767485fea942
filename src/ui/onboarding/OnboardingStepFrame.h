#pragma once

#include <QWidget>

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

    OnboardingStepFrame(const Texts& texts, QWidget* body, QWidget* parent = nullptr);

    // The footer's row of controls (14 apart); add the page's buttons and stretches to it.
    QHBoxLayout* footer() const { return m_footer; }

private:
    QHBoxLayout* m_footer = nullptr;
};
