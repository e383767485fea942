#pragma once

#include "app/ModelRowState.h"
#include "transcription/IndicModelInstaller.h"
#include "transcription/LocalWhisperLoadState.h"
#include "transcription/WhisperKitModel.h"

#include <QString>

#include <optional>

// The rows of the offline models card, decided from the two model services' states.
namespace OfflineModelStates {

// The approximate download size in bytes of each Whisper variant.
qint64 modelSize(WhisperKitModel model);
// Whole GiB and more as "%.1f GB", else the nearest whole MiB (halves up) and " MB".
QString formatModelSize(qint64 bytes);
// A progress fraction as it may be shown: not a number gives 0, the rest clamped to 0..1.
double clampedProgress(double progress);
// The progress as a whole percentage, the fraction dropped: 0.429 gives "42%".
QString percentText(double progress);

// The Whisper block of `model`: the service has one state for whatever model it works on.
ModelRowState whisperState(const LocalWhisperLoadState& state,
                           std::optional<WhisperKitModel> loadedModel, WhisperKitModel model,
                           bool installed);
ModelRowState indicState(const IndicModelInstaller::State& state);

} // namespace OfflineModelStates
