/*
 * Provides the fonts, badge, chip and background fill that the format history's widgets share,
 * without keeping any state. The painting functions leave their font, pen and brush set on the
 * painter, so callers that draw on must set their own or save and restore it.
 */
#include "ui/formathistory/FormatHistoryStyle.h"

#include "ui/MRVDesign.h"
#include "ui/kit/EmojiText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace FormatHistoryStyle {

QFont sectionLabelFont() {
    QFont font = MRVDesign::monospaced(9.5, MRVDesign::Weight::bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.1);
    return font;
}

// An unset and an empty emoji both give the memo. The row delegate passes `paintBadge` a string
// that has already been through here, so a second pass has to leave it unchanged.
QString emojiOf(const std::optional<QString>& emoji) {
    return emoji && !emoji->isEmpty() ? EmojiText::presented(*emoji) : QStringLiteral("\U0001F4DD");
}

QFont emojiFont(double size) {
    return EmojiText::font(size);
}

void paintBadge(QPainter& painter, const QRectF& box, double radius, const QColor& fill,
                bool outlined, const std::optional<QString>& emoji, double emojiSize) {
    QPainterPath shape;
    shape.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.fillPath(shape, fill);
    if (outlined) {
        painter.setPen(QPen(MRVDesign::cream2, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(shape);
    }
    painter.setFont(emojiFont(emojiSize));
    painter.setPen(MRVDesign::ink);
    painter.drawText(box, Qt::AlignCenter, emojiOf(emoji));
}

double chipWidth(const QString& text, const QFont& font) {
    // The 12 is 6 on either side. The row layout reserves space with the same function.
    return QFontMetricsF(font).horizontalAdvance(text) + 12;
}

void paintChip(QPainter& painter, const QPointF& leftCentre, const QString& text, const QFont& font,
               const QColor& fill) {
    const double height = QFontMetricsF(font).height() + 4;
    const QRectF box(leftCentre.x(), leftCentre.y() - height / 2, chipWidth(text, font), height);
    QPainterPath capsule;
    capsule.addRoundedRect(box, height / 2, height / 2);
    painter.fillPath(capsule, fill);
    painter.setFont(font);
    painter.setPen(MRVDesign::inkSoft);
    painter.drawText(box, Qt::AlignCenter, text);
}

QWidget* filled(QWidget* widget, const QColor& colour) {
    // A plain child widget does not paint its Window colour unless this is on.
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    return widget;
}

} // namespace FormatHistoryStyle
