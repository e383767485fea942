/*
 * Turns the states of the two model services into card rows, and formats sizes and percentages.
 * Rows are built by status(), which fills text, tone and button, or by progressRow(), which fills
 * the fraction and caption; each leaves the other's fields unset, so a row is a status line or a
 * progress bar, not both. All results depend on the arguments alone.
 */
#include "app/OfflineModelStates.h"

#include <algorithm>
#include <cmath>

namespace OfflineModelStates {

namespace {

// 64-bit from the start, since 3 GiB does not fit a 32-bit int.
constexpr qint64 MiB = qint64(1) << 20;
constexpr qint64 GiB = qint64(1) << 30;

ModelRowState status(const QString& text, ModelRowState::Tone tone,
                     ModelRowState::Action action = ModelRowState::Action::none) {
    ModelRowState row;
    row.statusText = text;
    row.statusTone = tone;
    row.action = action;
    return row;
}

ModelRowState progressRow(double progress, const QString& label) {
    ModelRowState row;
    // Clamped here so that callers can pass the service's figure as it comes.
    row.progress = clampedProgress(progress);
    row.label = label;
    return row;
}

} // namespace

qint64 modelSize(WhisperKitModel model) {
    switch (model.value()) {
    case WhisperKitModel::largeV3TurboV20240930Compressed:
        return 632 * MiB;
    case WhisperKitModel::largeV3Turbo:
        // Multiplied before dividing: in whole numbers 3 / 2 would be 1 and lose the half GiB.
        return 3 * GiB / 2;
    case WhisperKitModel::largeV3:
        return 3 * GiB;
    case WhisperKitModel::distilLargeV3TurboCompressed:
        return 600 * MiB;
    case WhisperKitModel::distilLargeV3:
        return 700 * MiB;
    case WhisperKitModel::smallEN:
        return 500 * MiB;
    case WhisperKitModel::base:
        return 150 * MiB;
    }
    return 0;
}

QString formatModelSize(qint64 bytes) {
    const double x = static_cast<double>(bytes);
    // The limit is tested before rounding, so a size just under 1 GiB can read "1024 MB". Units
    // are binary despite the labels: 632 MiB reads "632 MB" and 1.5 GiB reads "1.5 GB".
    if (x / static_cast<double>(GiB) >= 1.0)
        return QString::asprintf("%.1f GB", x / static_cast<double>(GiB));
    return QString::number(static_cast<qint64>(std::round(x / static_cast<double>(MiB)))) +
           QStringLiteral(" MB");
}

double clampedProgress(double progress) {
    // Comparisons with NaN are false, so std::clamp would return it unchanged. Infinity needs no
    // such test and clamps to 1.
    if (std::isnan(progress))
        return 0.0;
    return std::clamp(progress, 0.0, 1.0);
}

QString percentText(double progress) {
    return QString::number(static_cast<int>(clampedProgress(progress) * 100.0)) +
           QStringLiteral("%");
}

ModelRowState whisperState(const LocalWhisperLoadState& state,
                           std::optional<WhisperKitModel> loadedModel, WhisperKitModel model,
                           bool installed) {
    using Kind = LocalWhisperLoadState::Kind;
    using Tone = ModelRowState::Tone;
    // The state does not say which variant it concerns, so a download, load or failure shows on
    // the block of whatever `model` is passed. Only ready is checked against the loaded model.
    switch (state.kind()) {
    case Kind::downloading:
        return progressRow(state.progress(), QStringLiteral("Downloading"));
    case Kind::failed:
        return status(state.message(), Tone::negative, ModelRowState::Action::retry);
    case Kind::loading:
        return status(QStringLiteral("Loading…"), Tone::muted);
    case Kind::ready:
        // An empty loadedModel equals no model. When another variant is the loaded one, the row
        // falls through to the installed check and reads "Installed" or "Not installed".
        if (loadedModel == model)
            return status(QStringLiteral("Installed and ready"), Tone::positive);
        break;
    case Kind::idle:
        break;
    }
    // Reached only when the service is idle or ready with another model; a failure therefore
    // offers "Retry" even if the model is installed.
    if (installed)
        return status(QStringLiteral("Installed"), Tone::positive);
    return status(QStringLiteral("Not installed"), Tone::muted, ModelRowState::Action::download);
}

ModelRowState indicState(const IndicModelInstaller::State& state) {
    using Kind = IndicModelInstaller::State::Kind;
    using Tone = ModelRowState::Tone;
    // Only the not-installed and failed rows carry a button, so nothing can be started from the
    // card while the installer works.
    switch (state.kind) {
    case Kind::notInstalled:
        return status(QStringLiteral("Not installed"), Tone::muted,
                      ModelRowState::Action::download);
    case Kind::downloadingManifest:
        return status(QStringLiteral("Fetching manifest…"), Tone::muted);
    case Kind::downloadingBundle:
        return progressRow(state.progress, QStringLiteral("Downloading bundle"));
    case Kind::downloading:
        return progressRow(state.progress, QStringLiteral("Downloading models"));
    case Kind::verifying:
        return status(QStringLiteral("Verifying…"), Tone::muted);
    case Kind::verifyingBundle:
        return status(QStringLiteral("Verifying download…"), Tone::muted);
    case Kind::extractingBundle:
        return status(QStringLiteral("Extracting…"), Tone::muted);
    case Kind::ready:
        return status(QStringLiteral("Installed and ready"), Tone::positive);
    case Kind::failed:
        return status(state.message, Tone::negative, ModelRowState::Action::retry);
    }
    return status(QStringLiteral("Not installed"), Tone::muted, ModelRowState::Action::download);
}

} // namespace OfflineModelStates
