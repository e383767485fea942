#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

#include <optional>

class QPainter;
class QWidget;

// Drawing shared by the format history list and detail.
namespace FormatHistoryStyle {

// The upper-case labels of sections and blocks: monospaced 9.5 bold, letter spacing 1.1.
QFont sectionLabelFont();
// The emoji of a format, the memo when it has none.
QString emojiOf(const std::optional<QString>& emoji);
// The face of a badge's emoji at a size.
QFont emojiFont(double size);
// A rounded badge with the format's emoji centred on it.
void paintBadge(QPainter& painter, const QRectF& box, double radius, const QColor& fill,
                bool outlined, const std::optional<QString>& emoji, double emojiSize);
// The width of a shortcut chip of that text.
double chipWidth(const QString& text, const QFont& font);
// A capsule chip (inset 6 left and right, 2 above and below) whose left edge is at
// `leftCentre.x()`, vertically centred there.
void paintChip(QPainter& painter, const QPointF& leftCentre, const QString& text, const QFont& font,
               const QColor& fill);

// The widget with its background filled in the colour.
QWidget* filled(QWidget* widget, const QColor& colour);

} // namespace FormatHistoryStyle
