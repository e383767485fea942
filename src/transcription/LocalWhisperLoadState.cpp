/*
 * Builds load states in which progress stays 0.0 except while downloading and the message stays
 * empty except after a failure.
 */
#include "transcription/LocalWhisperLoadState.h"

LocalWhisperLoadState LocalWhisperLoadState::downloading(double progress) {
    return {Kind::downloading, progress, {}};
}

LocalWhisperLoadState LocalWhisperLoadState::failed(const QString& message) {
    return {Kind::failed, 0.0, message};
}

LocalWhisperLoadState LocalWhisperLoadState::loading() {
    return {Kind::loading, 0.0, {}};
}

LocalWhisperLoadState LocalWhisperLoadState::ready() {
    return {Kind::ready, 0.0, {}};
}
