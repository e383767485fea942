#pragma once

#include <QHash>
#include <QHashFunctions>
#include <QList>
#include <QString>

// Words of transcripts in one language, identified by its code.
struct LanguageUsage {
    QString code; // as stored with the recordings
    QString displayName;
    qint64 words = 0;

    friend bool operator==(const LanguageUsage&, const LanguageUsage&) = default;

    // The English name of a code: the 22 Indian languages, then 36 others, else the code in
    // capitals. The code is compared exactly as given.
    static QString friendlyName(const QString& code);

    // Entries with more than 0 words, most words first (equal words by code).
    static QList<LanguageUsage> makeRanked(const QHash<QString, qint64>& wordsByCode);
};

inline size_t qHash(const LanguageUsage& usage, size_t seed = 0) {
    return qHashMulti(seed, usage.code, usage.displayName, usage.words);
}
