#pragma once

// The recordings fixture the store and statistics benchmarks share: one user whose index holds
// a given number of recordings made over two years.

#include "stores/IndexFile.h"
#include "stores/RecordingsStore.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <map>
#include <memory>

namespace StoreBench {

inline const QTimeZone kZone("Europe/Berlin");
inline const QDateTime kNow(QDate(2026, 6, 15), QTime(12, 0), kZone);

inline QString transcript(QRandomGenerator& random) {
    // Accented words too: a text that is not all ASCII is counted the slow way.
    static const QStringList kWords{"please", "send",  "the",      "report", "to",
                                    "Maria",  "café",  "before",   "Friday", "and",
                                    "remind", "naïve", "tomorrow", "me"};
    QStringList words;
    const int count = 10 + random.bounded(60);
    for (int i = 0; i < count; ++i)
        words << kWords.at(random.bounded(kWords.size()));
    return words.join(QLatin1Char(' '));
}

// A data folder with one user whose index holds `count` recordings made over two years, newest
// first, each with its (small) audio file.
class Fixture {
public:
    explicit Fixture(int count) {
        const QString folder = m_dir.path() + "/users/bench/recordings";
        QDir().mkpath(folder);
        QFile marker(m_dir.path() + "/.legacy-store-migrated");
        marker.open(QIODevice::WriteOnly);
        QRandomGenerator random(42);
        const DeliveryDestination apps[] = {
            {"firefox", "Firefox"}, {"org.gnome.gedit", "Text Editor"}, {"slack", "Slack"}};
        const QString languages[] = {"en", "de", "hi"};
        QList<StoredRecording> records;
        records.reserve(count);
        const qint64 span = 2LL * 365 * 86400;
        for (int i = 0; i < count; ++i) {
            StoredRecording r;
            r.id = QUuid::createUuid();
            r.createdAt = kNow.addSecs(-span * i / count - random.bounded(600));
            r.fileName = r.id.toString(QUuid::WithoutBraces).toUpper() + ".m4a";
            r.fileSize = 20000 + random.bounded(100000);
            r.duration = 5 + random.bounded(120.0);
            r.status = i % 20 == 0 ? RecordingStatus::failed("Upload failed.")
                                   : RecordingStatus::succeeded(transcript(random));
            r.deliveredTo = apps[random.bounded(3)];
            r.language = languages[random.bounded(3)];
            r.wasOnline = random.bounded(2) == 0;
            QFile audio(folder + "/" + r.fileName);
            audio.open(QIODevice::WriteOnly);
            records.append(r);
        }
        IndexFile::write(folder + "/index.json", records);
        m_store = std::make_unique<RecordingsStore>(m_dir.path());
        m_store->switchUser(QStringLiteral("bench"));
    }

    QString root() const { return m_dir.path(); }
    RecordingsStore& store() { return *m_store; }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<RecordingsStore> m_store;
};

inline Fixture& fixture(int count) {
    static std::map<int, std::unique_ptr<Fixture>> fixtures;
    auto& slot = fixtures[count];
    if (!slot)
        slot = std::make_unique<Fixture>(count);
    return *slot;
}

} // namespace StoreBench
