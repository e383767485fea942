#pragma once

#include <QWidget>

// Work in progress in the place of a primary button: a turning spinner and a text in white on
// ink at 60%, 42 high, rounded (radius 10). It takes no clicks and no key.
class OnboardingBusyLabel : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingBusyLabel(const QString& text, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
