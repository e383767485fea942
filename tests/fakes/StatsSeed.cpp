/*
 * Makes up recordings for the statistics and writes them out as an index file. said() builds a
 * single succeeded recording, and the two generators call it in loops to fill a year or a month.
 * Their results go through writeIndex(), which sorts them, so the generators need not care about
 * order. Dates are laid out in the caller's time zone and stored in UTC.
 */
#include "fakes/StatsSeed.h"

#include "stores/IndexFile.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <algorithm>

namespace StatsSeed {

StoredRecording said(const QDateTime& at, int words, std::optional<double> duration,
                     std::optional<DeliveryDestination> app, std::optional<QString> language,
                     std::optional<bool> online) {
    StoredRecording recording;
    recording.id = QUuid::createUuid();
    recording.createdAt = at.toUTC();
    recording.duration = duration;
    // The transcript is the word "word" repeated, so 3 gives "word word word"; zero or a negative
    // count gives an empty text.
    recording.status = RecordingStatus::succeeded(
        QStringList(std::max(words, 0), QStringLiteral("word")).join(QLatin1Char(' ')));
    recording.deliveredTo = std::move(app);
    recording.language = std::move(language);
    recording.wasOnline = online;
    return recording;
}

void writeIndex(const QString& dataRoot, const QString& user, QList<StoredRecording> recordings) {
    const QString folder =
        dataRoot + QStringLiteral("/users/") + user + QStringLiteral("/recordings");
    // Creates the data root too, which the marker file below needs.
    QDir().mkpath(folder);
    // The marker stays empty; opening it for writing is enough to create it.
    QFile marker(dataRoot + QStringLiteral("/.legacy-store-migrated"));
    marker.open(QIODevice::WriteOnly);
    // The index is written newest first. The list was taken by value, so the caller's order is
    // untouched.
    std::sort(recordings.begin(), recordings.end(),
              [](const StoredRecording& a, const StoredRecording& b) {
                  return a.createdAt > b.createdAt;
              });
    IndexFile::write(folder + QStringLiteral("/index.json"), recordings);
}

QList<StoredRecording> seededYear(const QDateTime& now, const QTimeZone& zone) {
    const DeliveryDestination apps[] = {{"org.gnome.TextEditor", "Text Editor"},
                                        {"slack", "Slack"},
                                        {"firefox", "Firefox"},
                                        {"thunderbird", "Thunderbird"},
                                        {"code", "Visual Studio Code"}};
    const QString languages[] = {"en", "en", "en", "de", "hi"};
    // The fixed seed repeats the same draws on every run. Adding, removing or reordering a draw
    // changes everything generated after it; the ids are random regardless.
    QRandomGenerator random(7);
    QList<StoredRecording> result;
    const QDate today = now.toTimeZone(zone).date();
    for (int back = 0; back < 365; ++back) {
        // Leaves out about three days in ten, so the year has gaps.
        if (random.bounded(10) < 3)
            continue;
        const QDate day = today.addDays(-back);
        const int takes = 1 + random.bounded(4);
        for (int take = 0; take < takes; ++take) {
            // Start times run from 08:00 to 19:59 in the given zone.
            const QTime time(8 + random.bounded(12), random.bounded(60));
            const QDateTime at(day, time, zone);
            // Drops takes of today that would lie in the future. The draws below are then skipped
            // too, so the later data depends on the time of day in `now`.
            if (at > now)
                continue;
            // Half of the draws pick the first application; the other half is spread evenly over
            // the remaining four.
            const int app = random.bounded(10) < 5 ? 0 : 1 + random.bounded(4);
            // Of the ten values, 0 to 5 mean online, 6 to 8 offline, and 9 leaves the tag out.
            const int engine = random.bounded(10);
            result.append(said(at, 20 + random.bounded(180), 10 + random.bounded(80.0),
                               random.bounded(10) == 0 ? std::nullopt : std::optional(apps[app]),
                               languages[random.bounded(5)],
                               engine < 6   ? std::optional(true)
                               : engine < 9 ? std::optional(false)
                                            : std::nullopt));
        }
    }
    return result;
}

QList<StoredRecording> manyAppsAndLanguages(const QDateTime& now, const QTimeZone& zone) {
    const QString longName = QStringLiteral("An Application With A Remarkably Long Name That Goes "
                                            "On And On Well Past Any Column");
    const QString languages[] = {"en", "hi", "de", "fr", "es", "ta", "ja"};
    QList<StoredRecording> result;
    const QDate today = now.toTimeZone(zone).date();
    for (int app = 0; app < 12; ++app) {
        // Applications 3, 7 and 11 get the long name, with the number appended to keep them
        // distinct; the others are "App A", "App B" and so on.
        const QString name = app % 4 == 3 ? longName + QString::number(app)
                                          : QStringLiteral("App %1").arg(QChar(u'A' + app));
        const DeliveryDestination destination{QStringLiteral("app%1").arg(app), name};
        // The step is 1, 2 or 3 days, so applications 0, 1 and 2 get 30, 15 and 10 recordings.
        for (int day = 0; day < 30; day += 1 + app % 3) {
            // Words per recording fall from 180 for the first application to 15 for the last,
            // which gives them different totals.
            result.append(said(QDateTime(today.addDays(-day), QTime(9 + app % 10, 15), zone),
                               (12 - app) * 15, 45, destination, languages[(app + day) % 7],
                               day % 2 == 0));
        }
    }
    return result;
}

} // namespace StatsSeed
