/*
 * Turns word counts per language into the shares, widths, colours and captions drawn for them. The
 * result of shares() feeds segmentWidths(), and both keep the input's order and length, so one
 * index finds the same language in each.
 */
#include "ui/stats/LanguagesRules.h"

#include "ui/MRVDesign.h"
#include "ui/stats/StatsText.h"

#include <algorithm>

namespace LanguagesRules {

namespace {

constexpr double kSegmentGap = 3;
constexpr double kLabelledShare = 0.06;

} // namespace

QList<LanguageShare> shares(const QList<LanguageUsage>& languages) {
    qint64 total = 0;
    for (const LanguageUsage& language : languages)
        total += language.words;
    QList<LanguageShare> result;
    result.reserve(languages.size());
    for (const LanguageUsage& language : languages) {
        LanguageShare entry;
        // With no words the entry keeps its zeros and no label, and 0 / 0 is avoided.
        if (total >= 1) {
            entry.share = static_cast<double>(language.words) / static_cast<double>(total);
            // Each percentage is rounded alone, so three equal shares show 33 each and add up to
            // 99.
            entry.percent = StatsText::percent(entry.share, 1).value_or(0);
            entry.labelled = entry.share >= kLabelledShare;
        }
        result.append(entry);
    }
    return result;
}

QColor paletteColor(qsizetype index) {
    static const QColor palette[] = {MRVDesign::lavender, MRVDesign::pink,   MRVDesign::peach,
                                     MRVDesign::mint,     MRVDesign::butter, MRVDesign::sky};
    return palette[static_cast<std::size_t>(index % std::size(palette))];
}

QList<double> segmentWidths(double barWidth, const QList<LanguageShare>& shares) {
    const double gaps =
        kSegmentGap * static_cast<double>(std::max<qsizetype>(shares.size() - 1, 0));
    // A 206 wide bar with three entries has gaps of 6, leaving 200, so a share of 0.25 is 50 wide.
    const double available = std::max(barWidth - gaps, 0.0);
    QList<double> widths;
    widths.reserve(shares.size());
    for (const LanguageShare& entry : shares)
        widths.append(available * entry.share);
    return widths;
}

QString countCaption(qsizetype count) {
    return count > 0 ? QStringLiteral("%1 used").arg(count) : QStringLiteral("no data yet");
}

std::optional<QString> dominantCaption(const QList<LanguageUsage>& languages) {
    if (languages.isEmpty())
        return std::nullopt;
    // The list is not searched, so it must come with the most used language first.
    return languages.first().displayName + QStringLiteral(" dominant");
}

} // namespace LanguagesRules
