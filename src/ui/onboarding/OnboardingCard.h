#pragma once

#include <QWidget>

// The onboarding's card: white, a 1-pixel cream2 outline, rounded corners (18, or as given)
// and a soft shadow below (black at 8%, blur 24, 14 down). Lay its content out inside it. A
// card of a fixed width is never shorter than its content's height at that width, however
// wide its parent's layout asks it to be.
class OnboardingCard : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingCard(double radius = 18, QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    double m_radius;
};
