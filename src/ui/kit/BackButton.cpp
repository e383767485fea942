#include "ui/kit/BackButton.h"

#include <QShortcut>

BackButton::BackButton(const QString& label, std::function<void()> action, QWidget* parent)
    : CapsuleButton(label, std::move(action), parent) {
    // A window shortcut of the button itself is live only while the button is visible, so a
    // page hidden behind another never answers Escape.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &QAbstractButton::click);
}

CapsuleButton::Look BackButton::look() const {
    Look look;
    look.symbol = QStringLiteral("chevron.left");
    look.symbolSize = 11;
    look.symbolWeight = MRVDesign::Weight::bold;
    look.spacing = 6;
    look.padding = 12;
    look.fill = hovering() ? MRVDesign::cream2 : QColor(Qt::transparent);
    return look;
}
