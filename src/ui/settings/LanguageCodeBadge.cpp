/*
 * Measures, paints and reports the language code badge from one font and one size calculation, so
 * that the three results agree. size() is the base: paint() and textFit() both build their box
 * from it, and callers can use it to reserve room before they paint.
 */
#include "ui/settings/LanguageCodeBadge.h"

#include "app/LanguagePickerModel.h"
#include "ui/MRVDesign.h"

#include <QFontMetricsF>
#include <QPainter>

namespace LanguageCodeBadge {

namespace {

QFont font() {
    return MRVDesign::monospaced(10, MRVDesign::Weight::heavy);
}

} // namespace

QSizeF size(const QString& code) {
    const QFontMetricsF metrics(font());
    // The padding is 5 on each side and 1 above and below: text 12 wide and 13 high gives a badge
    // of 22 × 15.
    return {metrics.horizontalAdvance(LanguagePickerModel::codeBadgeText(code)) + 10,
            metrics.height() + 2};
}

double paint(QPainter& painter, double left, double centreY, const QString& code) {
    const QSizeF badge = size(code);
    const QRectF box(left, centreY - badge.height() / 2, badge.width(), badge.height());
    painter.setPen(Qt::NoPen);
    painter.setBrush(MRVDesign::cream);
    painter.drawRoundedRect(box, 3, 3);
    painter.setFont(font());
    painter.setPen(MRVDesign::ink);
    painter.drawText(box, Qt::AlignCenter, LanguagePickerModel::codeBadgeText(code));
    return badge.width();
}

TextFit::Text textFit(double left, double centreY, const QString& code) {
    const QSizeF badge = size(code);
    const QRectF box(left, centreY - badge.height() / 2, badge.width(), badge.height());
    const QString text = LanguagePickerModel::codeBadgeText(code);
    const QFontMetricsF metrics(font());
    // The room the text needs leaves out the padding; the padded box goes along as the last field.
    QRectF needs(QPointF(), QSizeF(metrics.horizontalAdvance(text), metrics.height()));
    needs.moveCenter(box.center());
    return {text, needs, false, box};
}

} // namespace LanguageCodeBadge
