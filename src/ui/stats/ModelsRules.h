#pragma once

#include "stores/TranscriptStats.h"

#include <QString>

#include <optional>

// The texts of the models card.
namespace ModelsRules {

// Whether any recording of the period has an engine tag; the card shows its rows only then.
bool hasEngines(const EngineSplit& engines);
// "engines", or "no data".
QString caption(const EngineSplit& engines);
// "3 transcripts · fastest", "1 transcripts · private".
QString onlineSubtitle(const EngineSplit& engines);
QString offlineSubtitle(const EngineSplit& engines);
// "3 earlier recordings had no engine tag.", only beside the rows and with untagged ones.
std::optional<QString> untaggedNote(const EngineSplit& engines);

} // namespace ModelsRules
