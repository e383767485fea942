/*
 * Works out which models a set of languages needs, how long fetching them may take, and how far a
 * running job has come. make() takes the list from required() and splits it with the installed
 * check; the byte total and the time estimate then count only the queue. The progress functions
 * stand apart from the plan and turn one service state into a fraction.
 */
#include "app/ModelDownloadPlan.h"

#include "core/IndicLanguageCode.h"
#include "core/LanguageCatalog.h"

#include <algorithm>
#include <cmath>

qint64 DownloadJob::estimatedBytes() const {
    // Answered first because an Indic job has no model to dereference below. A whisper job must
    // carry its variant, as DownloadJob::whisper() ensures.
    if (kind == Kind::indicConformer)
        return 2'576'980'377;
    switch (model->value()) {
    case WhisperKitModel::largeV3TurboV20240930Compressed:
        return 662'700'032;
    case WhisperKitModel::largeV3Turbo:
        return 1'610'612'736;
    case WhisperKitModel::largeV3:
        return 3'221'225'472;
    case WhisperKitModel::distilLargeV3TurboCompressed:
        return 629'145'600;
    case WhisperKitModel::distilLargeV3:
        return 734'003'200;
    case WhisperKitModel::smallEN:
        return 524'288'000;
    case WhisperKitModel::base:
        return 157'286'400;
    }
    return 0;
}

QList<DownloadJob> ModelDownloadPlan::required(const QSet<QString>& languageCodes) {
    const auto european = [](const QString& code) {
        const QList<LanguageEntry>& entries = LanguageCatalog::european();
        return std::any_of(entries.begin(), entries.end(),
                           [&](const LanguageEntry& entry) { return entry.code == code; });
    };
    QList<DownloadJob> jobs;
    // The two Whisper models exclude each other, so English beside a European language adds no
    // second Whisper job. The plan has two jobs at most, and none for an empty set.
    if (std::any_of(languageCodes.begin(), languageCodes.end(), european))
        jobs << DownloadJob::whisper(WhisperKitModel::largeV3TurboV20240930Compressed);
    else if (languageCodes.contains(QStringLiteral("en")))
        jobs << DownloadJob::whisper(WhisperKitModel::distilLargeV3TurboCompressed);
    if (std::any_of(languageCodes.begin(), languageCodes.end(), [](const QString& code) {
            return IndicLanguageCode::fromRawValue(code).has_value();
        }))
        jobs << DownloadJob::indicConformer();
    return jobs;
}

ModelDownloadPlan ModelDownloadPlan::make(const QSet<QString>& languageCodes,
                                          const InstalledCheck& isInstalled) {
    ModelDownloadPlan plan;
    const QList<DownloadJob> jobs = required(languageCodes);
    plan.totalRequired = static_cast<int>(jobs.size());
    // The check is asked once per job and must be callable when there is one. Each job lands in
    // exactly one list, so the two sizes add up to totalRequired.
    for (const DownloadJob& job : jobs)
        (isInstalled(job) ? plan.preinstalled : plan.queue) << job;
    return plan;
}

qint64 ModelDownloadPlan::queueBytes() const {
    qint64 total = 0;
    for (const DownloadJob& job : queue)
        total += job.estimatedBytes();
    return total;
}

QString ModelDownloadPlan::roughTimeEstimate() const {
    const qint64 bytes = queueBytes();
    if (bytes == 0)
        return QStringLiteral("Nothing to download");
    constexpr double bytesPerSecond = 5 * 1024 * 1024;
    // Rounded up to whole minutes: 662'700'032 bytes at 5'242'880 a second take 126.4 s, or 2.1
    // minutes, shown as "3 minutes".
    const auto minutes =
        std::max<qint64>(1, static_cast<qint64>(std::ceil(bytes / bytesPerSecond / 60)));
    return QString::number(minutes) +
           (minutes == 1 ? QStringLiteral(" minute") : QStringLiteral(" minutes"));
}

namespace {

double fraction(double value) {
    // std::clamp would hand a NaN back unchanged, so it is caught first. Infinity also gives 0
    // here, not 1.
    if (!std::isfinite(value))
        return 0;
    return std::clamp(value, 0.0, 1.0);
}

} // namespace

double DownloadProgress::indic(const IndicModelInstaller::State& state) {
    using Kind = IndicModelInstaller::State::Kind;
    switch (state.kind) {
    case Kind::downloadingBundle:
    case Kind::downloading:
        return fraction(state.progress);
    case Kind::verifying:
    case Kind::downloadingManifest:
    case Kind::verifyingBundle:
    case Kind::extractingBundle:
        // Held just short of full, because only ready counts as 1.
        return 0.99;
    case Kind::ready:
        return 1;
    case Kind::failed:
    case Kind::notInstalled:
        return 0;
    }
    return 0;
}

double DownloadProgress::whisper(const LocalWhisperLoadState& state) {
    using Kind = LocalWhisperLoadState::Kind;
    switch (state.kind()) {
    case Kind::downloading:
        return fraction(state.progress());
    case Kind::loading:
    case Kind::ready:
        // Loading already counts as full, as the bar measures the download. ModelDownloadRun
        // decides when the job is over, not this figure.
        return 1;
    case Kind::idle:
    case Kind::failed:
        return 0;
    }
    return 0;
}
