/*
 * Paints the languages as coloured segments side by side. setLanguages() stores both lists and
 * asks for a repaint; painting then works out the segments from the stored shares and the current
 * width, so a resize needs no new data. The two lists must match entry by entry, because the
 * colour, code and percentage of a segment are all found by the same index.
 */
#include "ui/stats/LanguagesStackedBar.h"

#include "ui/MRVDesign.h"
#include "ui/kit/Blend.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kHeight = 40;
constexpr double kGap = 3;
constexpr double kLabelPadding = 6;
constexpr double kLabelSpacing = 6;

QFont segmentCodeFont() {
    return MRVDesign::gabarito(12, MRVDesign::Weight::heavy);
}
QFont segmentPercentFont() {
    return MRVDesign::monospaced(10, MRVDesign::Weight::semibold);
}

// The code and percentage centred in the segment, cut short at its edges.
void drawLabel(QPainter& painter, const QRectF& segment, const QString& code,
               const QString& percent) {
    const QFontMetricsF codeMetrics(segmentCodeFont());
    const QFontMetricsF percentMetrics(segmentPercentFont());
    const double room = segment.width() - 2 * kLabelPadding;
    // In a 60 wide segment the room is 48; a code of 20 and a percentage of 25 need 51 with the
    // spacing, so the percentage is dropped and the code stays whole.
    const double full = codeMetrics.horizontalAdvance(code) + kLabelSpacing +
                        percentMetrics.horizontalAdvance(percent);
    QString shownCode = code;
    QString shownPercent = percent;
    if (full > room) {
        // The code is elided only if it is wider than the room by itself; the room is kept from
        // going below 0 in segments narrower than their padding.
        shownCode = codeMetrics.elidedText(code, Qt::ElideRight, std::max(room, 0.0));
        shownPercent.clear();
    }
    const double codeWidth = codeMetrics.horizontalAdvance(shownCode);
    const double width =
        shownPercent.isEmpty()
            ? codeWidth
            : codeWidth + kLabelSpacing + percentMetrics.horizontalAdvance(shownPercent);
    const double left = segment.center().x() - width / 2;
    // An ascent of 12 and a descent of 4 put the baseline 4 below the middle, which centres the
    // code. The percentage uses the same baseline despite its smaller font.
    const double baseline =
        segment.center().y() + (codeMetrics.ascent() - codeMetrics.descent()) / 2;
    painter.save();
    // This replaces the bar's rounded clip while the label is drawn; the restore below brings it
    // back for the next segment.
    painter.setClipRect(segment);
    painter.setFont(segmentCodeFont());
    painter.setPen(MRVDesign::ink);
    painter.drawText(QPointF(left, baseline), shownCode);
    if (!shownPercent.isEmpty()) {
        painter.setFont(segmentPercentFont());
        painter.setPen(Blend::faded(MRVDesign::ink, 0.6));
        painter.drawText(QPointF(left + codeWidth + kLabelSpacing, baseline), shownPercent);
    }
    painter.restore();
}

} // namespace

LanguagesStackedBar::LanguagesStackedBar(QWidget* parent)
    : QWidget(parent) {
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void LanguagesStackedBar::setLanguages(const QList<LanguageUsage>& languages,
                                       const QList<LanguageShare>& shares) {
    m_languages = languages;
    m_shares = shares;
    update();
}

QList<QRectF> LanguagesStackedBar::segmentRects() const {
    QList<QRectF> result;
    double left = 0;
    for (const double width : LanguagesRules::segmentWidths(this->width(), m_shares)) {
        result.append(QRectF(left, 0, width, kHeight));
        // The step includes the gap, so the background shows between neighbours.
        left += width + kGap;
    }
    return result;
}

void LanguagesStackedBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 10, 10);
    // Clipping to one rounded shape rounds just the bar's outer corners; the segments themselves
    // stay square.
    painter.setClipPath(shape);
    const QList<QRectF> segments = segmentRects();
    for (qsizetype i = 0; i < segments.size(); ++i) {
        painter.fillRect(segments.at(i), LanguagesRules::paletteColor(i));
        if (m_shares.at(i).labelled)
            drawLabel(painter, segments.at(i), m_languages.at(i).code.toUpper(),
                      QString::number(m_shares.at(i).percent) + QLatin1Char('%'));
    }
}
