#pragma once

#include "stores/RecordingsStore.h"
#include "ui/transcripts/TranscriptsPages.h"
#include "ui/transcripts/TranscriptsViewState.h"

#include <QCoro/QCoroTask>

// Services and actions that do nothing, for transcripts pages shown by tests, tools and
// benchmarks that do not follow retries, imports, links or navigation.
namespace TranscriptsFixture {

inline TranscriptsViewState::Services inertViewServices(RecordingsStore& store) {
    return {
        .store = store,
        .retryStored = [](StoredRecording) -> QCoro::Task<std::optional<QString>> {
            co_return std::nullopt;
        },
        .importFile = [](QString) -> QCoro::Task<std::optional<StoredRecording>> {
            co_return std::nullopt;
        },
        .openUrl = [](const QUrl&) {},
        .showItem = [](const QString&) {},
    };
}

inline TranscriptsPages::HomeActions inertHomeActions() {
    return {
        .open = [](const StoredRecording&) {},
        .act = [](const TranscriptRowAction&, const StoredRecording&) {},
        .importAudio = [] {},
        .showStats = [] {},
        .showFormatHistory = [] {},
        .openSettings = [] {},
    };
}

} // namespace TranscriptsFixture
