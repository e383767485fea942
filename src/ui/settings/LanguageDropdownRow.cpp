/*
 * Draws one language of the picker and reports clicks through two callbacks, without touching the
 * settings itself. The code, name, selection and favourite state are fixed at construction; only
 * the hover flag changes later, so a new state needs a new row. The heart is a child button with
 * its own callback, and the rest of the row acts as one large button. paintEvent() and textFit()
 * work out the name's place in the same way and have to stay in step.
 */
#include "ui/settings/LanguageDropdownRow.h"

#include "ui/MRVDesign.h"
#include "ui/SymbolIcons.h"
#include "ui/kit/SymbolButton.h"
#include "ui/settings/LanguageCodeBadge.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

using MRVDesign::Weight;

namespace {

constexpr int heartBox = 22;
constexpr double kRowSpacing = 10;

} // namespace

LanguageDropdownRow::LanguageDropdownRow(const QString& code, const QString& displayName,
                                         bool isSelected, bool isFavorite,
                                         std::function<void()> onSelect,
                                         std::function<void()> onToggleFavorite, QWidget* parent)
    : QWidget(parent)
    , m_code(code)
    , m_name(displayName)
    , m_selected(isSelected)
    , m_onSelect(std::move(onSelect)) {
    setObjectName(QStringLiteral("mrv.settings.language.") + code);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_heart = new SymbolButton(isFavorite ? QStringLiteral("heart.fill") : QStringLiteral("heart"),
                               isFavorite ? MRVDesign::red : MRVDesign::inkMute, 13,
                               Weight::regular, heartBox, std::move(onToggleFavorite), this);
    m_heart->setToolTip(isFavorite ? QStringLiteral("Remove from favorites")
                                   : QStringLiteral("Mark as favorite"));
}

QSize LanguageDropdownRow::sizeHint() const {
    // The height leaves 5 above and below the heart: 22 + 10 = 32.
    return {300, heartBox + 10};
}

void LanguageDropdownRow::resizeEvent(QResizeEvent*) {
    // Keeps the heart 6 from the right edge: in a row 300 wide it sits at x = 300 - 6 - 22 = 272.
    // The name's available width is derived from this position.
    m_heart->move(width() - 6 - heartBox, (height() - heartBox) / 2);
}

void LanguageDropdownRow::enterEvent(QEnterEvent*) {
    m_hovering = true;
    update();
}

void LanguageDropdownRow::leaveEvent(QEvent*) {
    m_hovering = false;
    update();
}

void LanguageDropdownRow::mousePressEvent(QMouseEvent* event) {
    // Accepting the press keeps it with this row; QWidget's default would ignore it and pass it on
    // to the parent.
    event->accept();
}

void LanguageDropdownRow::mouseReleaseEvent(QMouseEvent* event) {
    // A press that is dragged off the row and released outside chooses nothing. The callback comes
    // last because it may lead to this row being replaced.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        m_onSelect)
        m_onSelect();
}

void LanguageDropdownRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_selected || m_hovering) {
        painter.setPen(Qt::NoPen);
        // Selection wins over hover, so pointing at the selected row doesn't change its colour.
        painter.setBrush(m_selected ? MRVDesign::cream2 : MRVDesign::cream);
        painter.drawRoundedRect(rect(), 8, 8);
    }
    const double centreY = height() / 2.0;
    double x = 6;
    x += LanguageCodeBadge::paint(painter, x, centreY, m_code) + kRowSpacing;
    const QFont nameFont = MRVDesign::gabarito(13, m_selected ? Weight::bold : Weight::regular);
    painter.setFont(nameFont);
    painter.setPen(MRVDesign::ink);
    // With the heart at x = 272 the name may reach 262; after a badge 22 wide it starts at 6 + 22
    // + 10 = 38, which leaves 224 before it is elided. In a very narrow row the difference can be
    // negative, and the maximum with 0 keeps it a valid width.
    const double right = m_heart->x() - kRowSpacing;
    const QString name =
        QFontMetricsF(nameFont).elidedText(m_name, Qt::ElideRight, std::max(0.0, right - x));
    const double nameWidth = QFontMetricsF(nameFont).horizontalAdvance(name);
    painter.drawText(QRectF(x, 0, nameWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, name);
    if (m_selected) {
        const double check = SymbolIcons::width(QStringLiteral("checkmark"), 10, Weight::bold);
        SymbolIcons::paint(painter, QPointF(x + nameWidth + kRowSpacing + check / 2, centreY),
                           QStringLiteral("checkmark"), MRVDesign::positive, 10, Weight::bold);
    }
}

QList<TextFit::Text> LanguageDropdownRow::textFit() const {
    const QFont nameFont = MRVDesign::gabarito(13, m_selected ? Weight::bold : Weight::regular);
    const double x = 6 + LanguageCodeBadge::size(m_code).width() + kRowSpacing;
    const double right = m_heart->x() - kRowSpacing;
    const QString name =
        QFontMetricsF(nameFont).elidedText(m_name, Qt::ElideRight, std::max(0.0, right - x));
    // The entry carries the full name, but its rectangle has the width of the text as drawn; the
    // flag is true when the name had to be elided.
    return {LanguageCodeBadge::textFit(6, height() / 2.0, m_code),
            {m_name, QRectF(x, 0, QFontMetricsF(nameFont).horizontalAdvance(name), height()),
             name != m_name}};
}
