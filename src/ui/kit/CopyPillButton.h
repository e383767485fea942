#pragma once

#include "app/OneShotTimers.h"
#include "ui/kit/CapsuleButton.h"

class CopyConfirmation;

// The capsule "Copy" button: in its normal state exactly an MRVPillButton with "doc.on.doc";
// a tap runs the owner's copy, then shows "Copied" with a checkmark in positive on mint until
// 1.6 s after the last tap.
class CopyPillButton : public CapsuleButton {
    Q_OBJECT
public:
    explicit CopyPillButton(std::function<void()> onTap,
                            OneShotTimers& timers = OneShotTimers::system(),
                            QWidget* parent = nullptr);

    bool justCopied() const;

protected:
    Look look() const override;

private:
    CopyConfirmation* m_confirmation;
};
