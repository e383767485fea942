/*
 * Builds the worst-case texts and lists and writes them as a user's index files. Both writers date
 * their entries back from the `now` they are given and draw from generators with fixed seeds, so
 * texts repeat from run to run, while the ids of format runs are new each time. `writeFormatRuns`
 * takes its hostile entries from `hostileRuns`; `writeRecordings` stands apart, and the two can be
 * called in either order.
 */
#include "support/StallData.h"

#include "fakes/StatsSeed.h"
#include "stores/FormatHistoryEntry.h"
#include "stores/IndexFile.h"

#include <QRandomGenerator>
#include <QStringList>

namespace StallData {

namespace {

// Two of the words have a letter outside ASCII, so the text is longer in UTF-8 than its `size()`
// says.
QString prose(QRandomGenerator& random, int words) {
    static const QStringList kWords{"please", "send",     "the",    "report", "to",
                                    "Maria",  "before",   "Friday", "and",    "remind",
                                    "me",     "tomorrow", "café",   "naïve"};
    QStringList list;
    for (int i = 0; i < words; ++i)
        list << kWords.at(random.bounded(kWords.size()));
    return list.join(u' ');
}

// A header of `columns` cells, its rule, and `rows` rows of one bar each, which the parser fills
// up to the header's width: a table of rows × columns cells in a few kilobytes.
QString sparseTable(int rows, int columns) {
    // For 300 × 300 this is 602 + 602 + 600 = 1,804 characters that stand for 90,000 body cells.
    QString table = QStringLiteral("|a").repeated(columns) + QStringLiteral("|\n");
    table += QStringLiteral("|-").repeated(columns) + QStringLiteral("|\n");
    table += QStringLiteral("|\n").repeated(rows);
    return table;
}

QString tableRows(qsizetype bytes) {
    QString table = QStringLiteral("| a | b | c | d |\n|---|---|---|---|\n");
    // A row is 18 characters, so stopping 20 short keeps the result below `bytes`, provided that
    // is larger than the header.
    while (table.size() < bytes - 20)
        table += QStringLiteral("| 1 | 2 | 3 | 4 |\n");
    return table;
}

QString megabytes(QRandomGenerator& random, int count) {
    QString text;
    // The loop overshoots by less than one piece of 200 words, under 2,000 characters, so the
    // spare 5 % avoids a reallocation.
    text.reserve(count * 1'050'000);
    // Counts UTF-16 units: a count of 10 gives a little over 10 million characters, which take
    // about 20 MB in memory.
    while (text.size() < count * 1'000'000)
        text += prose(random, 200) + (random.bounded(4) == 0 ? u'\n' : u' ');
    return text;
}

// Runs of 1 to 40 backticks, each after a word: a run closes a code span at the next run of its
// length, so most of the text is code, in few enough runs to pass the text's check.
QString backtickRuns(qsizetype bytes) {
    QString text;
    // The longest piece is 40 backticks and 2 more characters, so the text ends below `bytes`. One
    // round of 40 runs takes 900 characters, which makes about 1,400 runs in 31,000.
    for (int n = 0; text.size() < bytes - 44; n = (n + 1) % 40)
        text += QString(n + 1, u'`') + QStringLiteral("x ");
    return text;
}

// A header of 100 cells in a block quote, its rule and 300 quoted lines, which the parser pads
// to the header's width: 30,100 cells in 2 KB.
QString quotedTable() {
    return QStringLiteral("> ") + QStringLiteral("| a ").repeated(100) + QStringLiteral("|\n> ") +
           QStringLiteral("|---").repeated(100) + QStringLiteral("|\n") +
           QStringLiteral("> x\n").repeated(300);
}

} // namespace

QList<Hostile> hostileRuns() {
    // The texts below draw from this generator in list order, so a new entry that uses it changes
    // the random texts after it.
    QRandomGenerator random(11);
    const QString shortText = prose(random, 30);
    QString formatted = QStringLiteral("# Notes\n\n");
    while (formatted.size() < 4096)
        formatted += "- **" + prose(random, 2) + "** " + prose(random, 12) + "\n";
    // The number of entries must match `hostileRunCount` in the header.
    return {
        {"4 KB Markdown", formatted, shortText},
        {"table 300x300", sparseTable(300, 300), shortText},
        {"table 1000x1000", sparseTable(1000, 1000), shortText},
        {"40 KB -|", QStringLiteral("-|").repeated(20'000), shortText},
        {"32 KB a**b", QStringLiteral("a**b").repeated(8000), shortText},
        {"32 KB ~~a", QStringLiteral("~~a").repeated(10'900), shortText},
        {"32 KB table rows", tableRows(32'000), shortText},
        {"10 MB result", megabytes(random, 10), shortText},
        {"10 MB original", shortText, megabytes(random, 10)},
        // The largest that is still formatted.
        {"32 KB prose", prose(random, 5000).left(32'000), shortText},
        {"32 KB of 300-letter words", (QString(300, u'w') + u' ').repeated(106), shortText},
        {"table at the cell bound", sparseTable(70, 11), shortText},
        {"list of 1,500 items", QStringLiteral("- item one\n").repeated(1500), shortText},
        {"table in a quote", quotedTable(), shortText},
        {"31 KB of backtick runs", backtickRuns(31'000), shortText},
    };
}

QDate busyDay(const QDateTime& now) {
    return now.date().addDays(-2);
}

void writeRecordings(const QString& dataRoot, const QString& user, int count,
                     const QDateTime& now) {
    // `count` must be at least 1, as the first recording is rewritten at the end; with 2,000 or
    // fewer there are none outside the busy day's series.
    QRandomGenerator random(5);
    const DeliveryDestination apps[] = {{"firefox", "Firefox"},
                                        {"org.gnome.TextEditor", "Text Editor"},
                                        {"slack", "Slack"},
                                        {"org.kde.kate", "Kate"}};
    const QString languages[] = {"en", "de", "hi"};
    QList<StoredRecording> list;
    list.reserve(count);
    // The busy day from 10 PM back; the rest spread over two years.
    const QDateTime busyEvening(busyDay(now), QTime(22, 0));
    for (int i = 0; i < count; ++i) {
        // The last of the 2,000 lies 39,980 s before 10 PM, at 10:53:40, so the series does not
        // run into the day before. For the others the 64-bit factor matters: two years are
        // 63,072,000 s, and from i = 35 the product no longer fits 32 bits.
        const QDateTime at = i < busyDayRecordings
                                 ? busyEvening.addSecs(-i * 20)
                                 : now.addSecs(-qint64(2) * 365 * 86400 * i / count);
        StoredRecording r = StatsSeed::said(at, 10 + random.bounded(60), 5 + random.bounded(90),
                                            apps[random.bounded(4)], languages[random.bounded(3)],
                                            random.bounded(3) != 0);
        // Gives each recording a transcript of 10 to 69 words.
        r.status = RecordingStatus::succeeded(prose(random, 10 + random.bounded(60)));
        list.append(r);
    }
    // The first entry of the list becomes the newest, and the only one with the huge transcript.
    list.first().createdAt = now.addSecs(-60);
    list.first().status = RecordingStatus::succeeded(megabytes(random, 1));
    StatsSeed::writeIndex(dataRoot, user, list);
}

std::vector<std::pair<QString, QUuid>> writeFormatRuns(const QString& dataRoot, const QString& user,
                                                       const QDateTime& now) {
    QRandomGenerator random(7);
    QList<FormatHistoryEntry> runs;
    const QString titles[] = {"Polish", "Summarize", "Bullet points", "Reply", "Translate"};
    for (int i = 0; i < 5000; ++i) {
        FormatHistoryEntry entry;
        entry.id = QUuid::createUuid();
        // The runs lie about 501 s apart, starting two minutes before `now`. The product reaches
        // 12.5 billion, hence the 64-bit factor.
        entry.createdAt = now.addSecs(-qint64(29) * 86400 * i / 5000 - 120);
        entry.formatTitle = titles[random.bounded(5)];
        entry.slot = 1 + random.bounded(9);
        entry.destination = DeliveryDestination{"org.kde.kate", "Kate"};
        // The ending marks the ordinary runs alone: "zoe" is not among the words of `prose` and
        // occurs in no hostile text.
        entry.originalText = prose(random, 40 + random.bounded(80)) + " signed zoe";
        entry.resultText = prose(random, 40 + random.bounded(120));
        runs.append(entry);
    }
    std::vector<std::pair<QString, QUuid>> hostileIDs;
    int minute = 0;
    for (const Hostile& hostile : hostileRuns()) {
        FormatHistoryEntry entry;
        entry.id = QUuid::createUuid();
        // One minute apart: the first hostile run is 1 minute old, the fifteenth 15 minutes.
        entry.createdAt = now.addSecs(-60 * ++minute);
        entry.formatTitle = hostile.name;
        entry.destination = DeliveryDestination{"org.kde.kate", "Kate"};
        entry.originalText = hostile.original;
        entry.resultText = hostile.result;
        entry.pinned = true;
        // The ids are returned in the order of `hostileRuns`, while prepending reverses that order
        // in the file: the last hostile run comes first there, and the ordinary runs follow.
        hostileIDs.emplace_back(hostile.name, entry.id);
        runs.prepend(entry);
    }
    IndexFile::write(dataRoot + "/users/" + user + "/format-history.json", runs);
    return hostileIDs;
}

} // namespace StallData
