#pragma once

#include "stores/StoredRecording.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <optional>

// Recordings for the statistics page, written as a user's index in a data folder so that a
// real `RecordingsStore` over that folder loads them.
namespace StatsSeed {

// A succeeded recording of `words` words made at that moment.
StoredRecording said(const QDateTime& at, int words, std::optional<double> duration = 30.0,
                     std::optional<DeliveryDestination> app = std::nullopt,
                     std::optional<QString> language = std::nullopt,
                     std::optional<bool> online = std::nullopt);

// Writes the recordings (any order) as the index of `user` under the data folder.
void writeIndex(const QString& dataRoot, const QString& user, QList<StoredRecording> recordings);

// A year of dictation before `now`: most days, five applications, English, German and Hindi,
// both engines and some without an engine tag.
QList<StoredRecording> seededYear(const QDateTime& now, const QTimeZone& zone);

// The last 30 days into twelve applications (some with very long names) in seven languages.
QList<StoredRecording> manyAppsAndLanguages(const QDateTime& now, const QTimeZone& zone);

} // namespace StatsSeed
