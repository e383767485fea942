#pragma once

#include "stores/LanguageUsage.h"

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

// One language's part of the words of the languages card.
struct LanguageShare {
    double share = 0;      // of all words, 0 to 1
    int percent = 0;       // rounded half away from zero
    bool labelled = false; // 6 % or more: the bar segment carries its code and percentage

    friend bool operator==(const LanguageShare&, const LanguageShare&) = default;
};

// What the languages card derives from its list.
namespace LanguagesRules {

// One share per entry in list order; all 0 when the words add up to 0.
QList<LanguageShare> shares(const QList<LanguageUsage>& languages);

// lavender, pink, peach, mint, butter, sky, then again from lavender.
QColor paletteColor(qsizetype index);

// The widths of the bar's segments: the bar less 3 between neighbours, split by share.
QList<double> segmentWidths(double barWidth, const QList<LanguageShare>& shares);

// "3 used", or "no data yet".
QString countCaption(qsizetype count);
// "Hindi dominant" after the first entry's name; nothing for an empty list.
std::optional<QString> dominantCaption(const QList<LanguageUsage>& languages);

} // namespace LanguagesRules
