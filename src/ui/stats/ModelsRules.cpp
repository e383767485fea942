/*
 * Words the models card from an engine split, with hasEngines() deciding both the caption and
 * whether a note is possible.
 */
#include "ui/stats/ModelsRules.h"

#include "ui/stats/StatsText.h"

namespace ModelsRules {

bool hasEngines(const EngineSplit& engines) {
    // Untagged recordings do not count here.
    return engines.online + engines.offline >= 1;
}

QString caption(const EngineSplit& engines) {
    return hasEngines(engines) ? QStringLiteral("engines") : QStringLiteral("no data");
}

QString onlineSubtitle(const EngineSplit& engines) {
    return QStringLiteral("%1 transcripts · fastest").arg(engines.online);
}

QString offlineSubtitle(const EngineSplit& engines) {
    return QStringLiteral("%1 transcripts · private").arg(engines.offline);
}

std::optional<QString> untaggedNote(const EngineSplit& engines) {
    // With 0 online, 0 offline and 5 untagged there is no note, because the rows it would
    // accompany are hidden.
    if (!hasEngines(engines) || engines.unknown < 1)
        return std::nullopt;
    return QStringLiteral("%1 earlier %2 had no engine tag.")
        .arg(engines.unknown)
        .arg(StatsText::counted(engines.unknown, QStringLiteral("recording"),
                                QStringLiteral("recordings")));
}

} // namespace ModelsRules
