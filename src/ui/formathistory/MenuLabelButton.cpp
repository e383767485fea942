/*
 * Draws a menu's label with a chevron beside it and opens the menu below on a click. sizeHint and
 * paintEvent compute the same row from the same constants, padding, text, spacing, chevron and
 * padding, so a change to one must be made in the other. A subclass supplies the menu's entries
 * through fillMenu and the text through setLabel.
 */
#include "ui/formathistory/MenuLabelButton.h"

#include "ui/MRVDesign.h"
#include "ui/SymbolIcons.h"
#include "ui/formathistory/FieldFrame.h"

#include <QFontMetricsF>
#include <QMenu>
#include <QPainter>
#include <QPointer>

#include <cmath>

namespace {

constexpr double kMenuPadding = 11;
constexpr double kMenuSpacing = 6;
constexpr double chevronSize = 8;

QFont menuLabelFont() {
    return MRVDesign::gabarito(12, MRVDesign::Weight::semibold);
}

double chevronWidth() {
    return SymbolIcons::width(QStringLiteral("chevron.down"), chevronSize, MRVDesign::Weight::bold);
}

} // namespace

MenuLabelButton::MenuLabelButton(QWidget* parent)
    : QAbstractButton(parent) {
    setFixedHeight(FieldFrame::height);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, &MenuLabelButton::popUp);
}

void MenuLabelButton::setLabel(const QString& label) {
    if (label == text())
        return;
    setText(label);
    // The size policy is fixed to sizeHint, which depends on the text, so the layout has to ask
    // for the width again.
    updateGeometry();
    update();
}

QSize MenuLabelButton::sizeHint() const {
    const double width = 2 * kMenuPadding +
                         QFontMetricsF(menuLabelFont()).horizontalAdvance(text()) + kMenuSpacing +
                         chevronWidth();
    // Rounded up, so a fractional text width does not cut into the right padding.
    return {int(std::ceil(width)), FieldFrame::height};
}

void MenuLabelButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    FieldFrame::paint(painter, rect());
    painter.setFont(menuLabelFont());
    painter.setPen(MRVDesign::ink);
    const double textWidth = QFontMetricsF(menuLabelFont()).horizontalAdvance(text());
    // One pixel wider than measured, so rounding does not clip the last letter.
    painter.drawText(QRectF(kMenuPadding, 0, textWidth + 1, height()),
                     Qt::AlignLeft | Qt::AlignVCenter, text());
    SymbolIcons::paint(
        painter,
        QPointF(kMenuPadding + textWidth + kMenuSpacing + chevronWidth() / 2, height() / 2.0),
        QStringLiteral("chevron.down"), MRVDesign::ink, chevronSize, MRVDesign::Weight::bold);
}

void MenuLabelButton::popUp() {
    QMenu menu(this);
    menu.setFont(MRVDesign::system(13, MRVDesign::Weight::regular));
    fillMenu(menu);
    const QPointer<MenuLabelButton> self(this);
    // Set after fillMenu and before exec, which returns once the menu has closed; openMenu
    // therefore gives the filled menu while it is showing.
    m_menu = &menu;
    menu.exec(mapToGlobal(QPoint(0, height() + 2)));
    if (self)
        m_menu = nullptr;
}
