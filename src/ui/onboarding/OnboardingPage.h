#pragma once

#include <QWidget>

class QAbstractButton;

// One page of the first-run window. Pages are built when their step comes and deleted when it
// goes, so their timers and polling end with them.
class OnboardingPage : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // The button Return presses now: the page's enabled primary button; none when there is no
    // enabled one.
    virtual QAbstractButton* defaultButton() const = 0;
};
