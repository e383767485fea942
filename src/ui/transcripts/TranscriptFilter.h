#pragma once

#include <QList>
#include <QString>

#include <optional>

struct StoredRecording;

// The filter chips of the transcripts list, in chip order.
enum class TranscriptFilter { all, refined, offline, longClips };

namespace TranscriptFilters {

const QList<TranscriptFilter>& allCases();
QString rawValue(TranscriptFilter filter);
// Exactly one of the raw values ("all", "refined", "offline", "longClips"), else nothing.
std::optional<TranscriptFilter> fromRawValue(const QString& raw);
QString chipLabel(TranscriptFilter filter);
// Whether the filter lets the recording through: "Offline" keeps recordings transcribed on
// this computer, "Long > 30s" those with a known duration above 30 s; "Refined" keeps all
// (nothing records whether the refine step ran), like "All".
bool keeps(TranscriptFilter filter, const StoredRecording& recording);

} // namespace TranscriptFilters
