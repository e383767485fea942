#pragma once

#include "transcription/RequiredEngine.h"
#include "transcription/WhisperKitModel.h"

#include <QString>

#include <functional>
#include <optional>

// Picks the on-device engine for the preferred language: the Indic engine for one of the 22
// Indian codes, else the first installed Whisper model of the language's preference list, else
// that list's first model (which then still has to be downloaded). Reads the disk afresh on every
// call; never downloads or loads anything.
namespace LanguageEngineRouter {

using InstalledCheck = std::function<bool(WhisperKitModel)>;

// `isInstalled` tells whether a variant is complete on disk (WhisperKitModel::isInstalled by
// default).
RequiredEngine required(const std::optional<QString>& languageCode,
                        const InstalledCheck& isInstalled = {});

} // namespace LanguageEngineRouter
