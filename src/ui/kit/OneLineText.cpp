/*
 * Bounds the cost of measuring and eliding by cutting a text to its head before any font metrics
 * see it. The integer and floating-point overloads share one template for eliding and the same cut
 * for widths, so both treat a long text alike.
 */
#include "ui/kit/OneLineText.h"

namespace OneLineText {

namespace {

template <typename Metrics, typename Width>
QString elidedWith(const Metrics& metrics, const QString& text, Width width) {
    // At 2001 characters the branch below applies: 2000 are kept and "…" is added, even if the
    // width would hold them all.
    if (text.size() <= shownLength)
        return metrics.elidedText(text, Qt::ElideRight, width);
    // The head alone might fit: the ellipsis still says that the text goes on.
    return metrics.elidedText(head(text) + QChar(0x2026), Qt::ElideRight, width);
}

} // namespace

QString head(const QString& text) {
    if (text.size() <= shownLength)
        return text;
    // When index 1999 holds a high surrogate, its low half sits at 2000, so the cut moves back to
    // 1999 and drops the pair whole.
    const qsizetype cut =
        text.at(shownLength - 1).isHighSurrogate() ? shownLength - 1 : shownLength;
    return text.left(cut);
}

QString elided(const QFontMetrics& metrics, const QString& text, int width) {
    return elidedWith(metrics, text, width);
}

QString elided(const QFontMetricsF& metrics, const QString& text, qreal width) {
    return elidedWith(metrics, text, width);
}

int advance(const QFontMetrics& metrics, const QString& text) {
    return metrics.horizontalAdvance(head(text));
}

qreal advance(const QFontMetricsF& metrics, const QString& text) {
    return metrics.horizontalAdvance(head(text));
}

} // namespace OneLineText
