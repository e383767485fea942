#pragma once

#include "core/CancellationToken.h"
#include "transcription/InstallError.h"
#include "transcription/InstalledManifest.h"

#include <QString>

#include <optional>

// Unpacks the Indic model's tar bundle with libarchive. The archive is listed first and refused
// whole when any member is a link, a device or another special file, has an absolute path or a
// ".." segment, is not one of the manifest's files (or a folder on their way), or has another
// size than the manifest lists; only then are the regular files written, each below the
// destination. Synchronous and free of shared state: run it off the GUI thread.
namespace IndicBundleExtractor {

// Nothing on success; else a `network` error whose detail starts with "tar extract failed: ".
// Once cancelled (checked before each member and each block of a member's data) it stops and
// fails; what it wrote stays below the destination.
std::optional<InstallError> extract(const QString& archivePath, const QString& destination,
                                    const InstalledManifest& manifest,
                                    const CancellationToken& cancel = {});

} // namespace IndicBundleExtractor
