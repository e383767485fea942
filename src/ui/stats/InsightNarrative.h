#pragma once

#include "stores/StatsPageData.h"

#include <QList>
#include <QString>
#include <QTimeZone>

// The best-day banner's sentence, as runs of plain and emphasised text.
struct NarrativePiece {
    QString text;
    bool emphasised = false;

    friend bool operator==(const NarrativePiece&, const NarrativePiece&) = default;
};

namespace InsightNarrative {

// "You dictated 1,234 words on Tuesday Mar 4 — your most productive day. Most of it landed in
// Slack between 9 AM–11 AM."; the sentence ends after "day." without an application.
QList<NarrativePiece> pieces(const BestDayInsight& insight, const QTimeZone& zone);

} // namespace InsightNarrative
