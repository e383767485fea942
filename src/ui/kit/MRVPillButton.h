#pragma once

#include "ui/kit/CapsuleButton.h"

// The window's outlined capsule button: a symbol and a text, a cream2 outline, filled cream2
// while the pointer is over it.
class MRVPillButton : public CapsuleButton {
    Q_OBJECT
public:
    MRVPillButton(const QString& label, const QString& systemImage, std::function<void()> action,
                  QWidget* parent = nullptr);

protected:
    Look look() const override;

private:
    QString m_systemImage;
};
