#pragma once

#include "ui/kit/CapsuleButton.h"

// The capsule back button that leads a page shown over the transcripts list ("Transcripts"
// with a chevron). The Escape key without modifiers triggers it too, while the button is on
// screen in the active window, that is while its page is the one shown.
class BackButton : public CapsuleButton {
    Q_OBJECT
public:
    BackButton(const QString& label, std::function<void()> action, QWidget* parent = nullptr);

protected:
    Look look() const override;
};
