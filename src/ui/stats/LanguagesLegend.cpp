/*
 * Lays out and paints one legend entry per language in as many equal columns as the width allows.
 * `columnsFor` decides the count both for `heightForWidth`, which tells the layout how tall the
 * legend will be, and for `cellRects`, which places the entries, so the two must keep using it and
 * the same gaps. `setLanguages` stores two lists that are read side by side by index: the shares
 * need an entry for each language.
 */
#include "ui/stats/LanguagesLegend.h"

#include "ui/MRVDesign.h"

#include <QPainter>

#include <algorithm>

namespace {

constexpr int kMinColumnWidth = 160;
constexpr int kColumnGap = 14;
constexpr int kRowGap = 8;
constexpr double kSpacing = 8;
constexpr double kSquare = 10;
constexpr double kMinFlexible = 4;

QFont codeFont() {
    return MRVDesign::gabarito(12, MRVDesign::Weight::bold);
}
QFont nameFont() {
    return MRVDesign::gabarito(12, MRVDesign::Weight::regular);
}
QFont percentFont() {
    return MRVDesign::monospaced(11, MRVDesign::Weight::semibold);
}

} // namespace

LanguagesLegend::LanguagesLegend(QWidget* parent)
    : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Without this flag the layout would not ask `heightForWidth`, and wrapped rows would not get
    // their room.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void LanguagesLegend::setLanguages(const QList<LanguageUsage>& languages,
                                   const QList<LanguageShare>& shares) {
    m_languages = languages;
    m_shares = shares;
    // The number of entries changes the height, so the layout has to ask again; `update` alone
    // only repaints.
    updateGeometry();
    update();
}

int LanguagesLegend::columnsFor(int width) {
    // Each column needs 160 and, except for the last, a gap of 14, so one gap is added before
    // dividing: 334 gives 348 / 174 = 2 columns, 333 only 1. The minimum of 1 also rules out a
    // division by zero in the callers.
    return std::max(1, (width + kColumnGap) / (kMinColumnWidth + kColumnGap));
}

int LanguagesLegend::rowHeight() {
    return std::max({QFontMetrics(codeFont()).height(), QFontMetrics(nameFont()).height(),
                     QFontMetrics(percentFont()).height()});
}

int LanguagesLegend::heightForWidth(int width) const {
    const auto count = static_cast<int>(m_languages.size());
    if (count == 0)
        return 0;
    const int columns = columnsFor(width);
    // Rounds up: 5 languages in 2 columns need 3 rows, with 2 gaps between them.
    const int rows = (count + columns - 1) / columns;
    return rows * rowHeight() + (rows - 1) * kRowGap;
}

QSize LanguagesLegend::sizeHint() const {
    return {kMinColumnWidth, heightForWidth(kMinColumnWidth)};
}

QSize LanguagesLegend::minimumSizeHint() const {
    return {0, 0};
}

QList<QRectF> LanguagesLegend::cellRects() const {
    const int columns = columnsFor(width());
    // The columns share the whole width: 400 gives 2 of 193, and entry 3 lands in column 1, row 1,
    // at x = 207.
    const double columnWidth =
        (static_cast<double>(width()) - kColumnGap * (columns - 1)) / columns;
    QList<QRectF> result;
    for (qsizetype i = 0; i < m_languages.size(); ++i) {
        const auto column = static_cast<int>(i % columns);
        const auto row = static_cast<int>(i / columns);
        result.append(QRectF(column * (columnWidth + kColumnGap), row * (rowHeight() + kRowGap),
                             columnWidth, rowHeight()));
    }
    return result;
}

void LanguagesLegend::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFontMetricsF code(codeFont());
    const QFontMetricsF name(nameFont());
    const QFontMetricsF percent(percentFont());
    const QList<QRectF> cells = cellRects();
    for (qsizetype i = 0; i < cells.size(); ++i) {
        const QRectF cell = cells.at(i);
        const double middle = cell.center().y();
        painter.setPen(Qt::NoPen);
        painter.setBrush(LanguagesRules::paletteColor(i));
        painter.drawRoundedRect(QRectF(cell.left(), middle - kSquare / 2, kSquare, kSquare), 3, 3);

        const QString codeText = m_languages.at(i).code.toUpper();
        const QString percentText = QString::number(m_shares.at(i).percent) + QLatin1Char('%');
        double x = cell.left() + kSquare + kSpacing;
        // The percentage is measured first and keeps its full width at the right; the code and
        // then the name are elided into what is left.
        const double percentLeft = cell.right() - percent.horizontalAdvance(percentText);
        painter.setFont(codeFont());
        painter.setPen(MRVDesign::ink);
        const QString shownCode = code.elidedText(codeText, Qt::ElideRight,
                                                  std::max(percentLeft - kMinFlexible - x, 0.0));
        painter.drawText(QPointF(x, middle + (code.ascent() - code.descent()) / 2), shownCode);
        x += code.horizontalAdvance(shownCode) + kSpacing;

        const double nameRoom = percentLeft - kMinFlexible - x;
        painter.setFont(nameFont());
        painter.setPen(MRVDesign::inkSoft);
        painter.drawText(QPointF(x, middle + (name.ascent() - name.descent()) / 2),
                         name.elidedText(m_languages.at(i).displayName, Qt::ElideRight,
                                         std::max(nameRoom, 0.0)));

        painter.setFont(percentFont());
        painter.setPen(MRVDesign::inkMute);
        painter.drawText(QPointF(percentLeft, middle + (percent.ascent() - percent.descent()) / 2),
                         percentText);
    }
}
