/*
 * Shows the given lines but keeps the whole text, so that textFit can report both the text and
 * where its lines sit.
 */
#include "ui/pill/PhaseTextLabel.h"

#include <QStyle>

PhaseTextLabel::PhaseTextLabel(const QString& text, const QString& shown, QWidget* parent)
    : QLabel(parent)
    , m_text(text) {
    setTextFormat(Qt::PlainText);
    setText(shown);
}

QList<TextFit::Text> PhaseTextLabel::textFit() const {
    if (text().trimmed().isEmpty())
        return {};
    const QRect at = QStyle::alignedRect(layoutDirection(), alignment(), sizeHint(), rect());
    // A text that itself ends in an ellipsis does not count as cut.
    return {
        {m_text, QRectF(at), text().endsWith(QChar(0x2026)) && !m_text.endsWith(QChar(0x2026))}};
}
