#pragma once

#include "transcription/IndicModelInstaller.h"
#include "transcription/LocalWhisperLoadState.h"
#include "transcription/WhisperKitModel.h"

#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

// One on-device model to fetch: a Whisper variant or the Indic model bundle.
struct DownloadJob {
    enum class Kind { whisper, indicConformer };
    Kind kind = Kind::indicConformer;
    std::optional<WhisperKitModel> model; // the variant of a whisper job

    static DownloadJob whisper(WhisperKitModel model) { return {Kind::whisper, model}; }
    static DownloadJob indicConformer() { return {Kind::indicConformer, std::nullopt}; }

    // The size the estimates count with (a fixed figure per job, not the file's own size).
    qint64 estimatedBytes() const;

    friend bool operator==(const DownloadJob&, const DownloadJob&) = default;
};

// The models a set of dictation languages needs, split into those still to fetch and those
// already installed, with the texts of the estimate.
struct ModelDownloadPlan {
    QList<DownloadJob> queue;        // needed and missing, in plan order
    QList<DownloadJob> preinstalled; // needed and installed, in plan order
    int totalRequired = 0;

    using InstalledCheck = std::function<bool(const DownloadJob&)>;

    // A European language needs the multilingual Whisper model, else English the English
    // one; any Indian language adds the Indic bundle, always last.
    static QList<DownloadJob> required(const QSet<QString>& languageCodes);
    static ModelDownloadPlan make(const QSet<QString>& languageCodes,
                                  const InstalledCheck& isInstalled);

    // Everything needed is there already (and something is needed).
    bool allInstalled() const { return queue.isEmpty() && totalRequired > 0; }
    qint64 queueBytes() const;
    // "Nothing to download", "1 minute", "11 minutes" at a fixed 5 MiB/s.
    QString roughTimeEstimate() const;
};

// How far the job now running is, 0 to 1, from the state of the service that runs it. A
// figure that is not a finite number counts as 0; anything outside 0..1 is clamped.
namespace DownloadProgress {
double indic(const IndicModelInstaller::State& state);
double whisper(const LocalWhisperLoadState& state);
} // namespace DownloadProgress
