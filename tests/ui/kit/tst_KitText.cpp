/*
 * Compares the text helpers with data tables: snippet cutting, clock and date, byte counts, the
 * book-pages note and emoji presentation. Each data function fills the rows and the slot of the
 * same name makes one call per row, so a new case needs only a new row. The expected strings are
 * US English, which holds because the default locale is set once before any row runs.
 */
#include "ui/kit/BookPagesEquivalent.h"
#include "ui/kit/EmojiText.h"
#include "ui/kit/TranscriptFormatters.h"

#include <QLocale>
#include <QTest>

#include <optional>

// The shared texts of the windows: formatters and the book-pages note, in US English.
class TestKitText : public QObject {
    Q_OBJECT
private slots:
    // Forms such as "2:05 PM", "Sunday, Mar 3" and "4,000" vary by locale, so the default is fixed
    // here instead of coming from the machine.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void snippet_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("expected");
        const QString a200(200, QLatin1Char('a'));
        // A text of exactly the limit comes back unchanged, without an ellipsis.
        QTest::newRow("exactly the limit") << a200 << 200 << a200;
        QTest::newRow("no space: prefix and ellipsis")
            << QString(250, QLatin1Char('b')) << 200 << QString(200, QLatin1Char('b')) + u'…';
        // 150 + 1 + 50 = 201 characters, one over the limit. The cut falls at the space, which is
        // dropped together with all that follows it.
        const QString cutAt151 = QString(150, QLatin1Char('c')) + u' ' + QString(50, u'd');
        QTest::newRow("last space at 151") << cutAt151 << 200 << QString(150, u'c') + u'…';
        // The first five characters are "ab  c". The cut is at the last space, index 3, and the
        // space before it stays because the result is not trimmed.
        QTest::newRow("double space keeps one")
            << QStringLiteral("ab  cd ef") << 5 << QStringLiteral("ab …");
        // The last space within the limit is at index 0, so nothing remains before the cut and the
        // ellipsis stands alone.
        QTest::newRow("only space first") << QStringLiteral(" abcdef") << 4 << QStringLiteral("…");
        // The first twelve characters end in "thre". The line break is nearer to the end, but the
        // cut goes back to the space after "one".
        QTest::newRow("line break is no cut point")
            << QStringLiteral("one two\nthree four") << 12 << QStringLiteral("one…");
        // The first five characters, "ab\tcd", hold a tab but no space, so the whole prefix is
        // kept. The space just after the limit does not count.
        QTest::newRow("tab is no cut point")
            << QStringLiteral("ab\tcd ef") << 5 << QStringLiteral("ab\tcd…");
        // Four family emoji (one cluster each, several code units) and a combined é.
        const QString family = QStringLiteral("👨‍👩‍👧");
        // The limit counts visible characters: each family is eight UTF-16 units but one cluster,
        // so a limit of 3 keeps 24 units.
        QTest::newRow("emoji count once")
            << family + family + family + family << 3 << family + family + family + u'…';
        // Each é is a letter plus a combining accent, so a limit of 2 keeps four code units and
        // never parts an accent from its letter.
        QTest::newRow("combined character whole")
            << QStringLiteral("e\u0301e\u0301e\u0301") << 2 << QStringLiteral("e\u0301e\u0301…");
        QTest::newRow("empty") << QString() << 200 << QString();
    }
    void snippet() {
        QFETCH(QString, text);
        QFETCH(int, limit);
        QFETCH(QString, expected);
        QCOMPARE(TranscriptFormatters::snippet(text, limit), expected);
    }

    void clockAndDate_data() {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("clock");
        QTest::addColumn<QString>("weekday");
        // The hour has no leading zero but the minutes keep theirs: 14:05 becomes 2:05.
        QTest::newRow("afternoon") << QDateTime(QDate(2024, 3, 3), QTime(14, 5))
                                   << QStringLiteral("2:05 PM") << QStringLiteral("Sunday, Mar 3");
        QTest::newRow("morning") << QDateTime(QDate(2024, 11, 12), QTime(9, 30))
                                 << QStringLiteral("9:30 AM") << QStringLiteral("Tuesday, Nov 12");
        // Hour 0 reads as 12 on the twelve-hour clock.
        QTest::newRow("midnight") << QDateTime(QDate(2025, 1, 1), QTime(0, 0))
                                  << QStringLiteral("12:00 AM")
                                  << QStringLiteral("Wednesday, Jan 1");
    }
    void clockAndDate() {
        QFETCH(QDateTime, time);
        QFETCH(QString, clock);
        QFETCH(QString, weekday);
        QCOMPARE(TranscriptFormatters::clock(time), clock);
        QCOMPARE(TranscriptFormatters::weekdayLong(time), weekday);
    }

    void byteCount_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero") << qint64(0) << QStringLiteral("0 bytes");
        QTest::newRow("one") << qint64(1) << QStringLiteral("1 byte");
        QTest::newRow("999") << qint64(999) << QStringLiteral("999 bytes");
        QTest::newRow("1000") << qint64(1000) << QStringLiteral("1 KB");
        // Units step by 1000, not 1024, and kilobytes show no decimals: 1.5 becomes 2.
        QTest::newRow("1500 rounds") << qint64(1500) << QStringLiteral("2 KB");
        // 999.999 KB would round to 1000 KB, so the value moves to the next unit and shows as 1
        // MB, without a trailing ".0".
        QTest::newRow("999999 moves up") << qint64(999'999) << QStringLiteral("1 MB");
        QTest::newRow("1.5 MB") << qint64(1'500'000) << QStringLiteral("1.5 MB");
        QTest::newRow("1.23 GB") << qint64(1'234'567'890) << QStringLiteral("1.23 GB");
    }
    void byteCount() {
        QFETCH(qint64, bytes);
        QFETCH(QString, expected);
        QCOMPARE(TranscriptFormatters::byteCount(bytes), expected);
    }

    void bookPages_data() {
        QTest::addColumn<qint64>("words");
        // An optional tells "no note at all" apart from a text; below 250 words the result must
        // hold no value.
        QTest::addColumn<std::optional<QString>>("expected");
        QTest::newRow("none") << qint64(0) << std::optional<QString>();
        QTest::newRow("249") << qint64(249) << std::optional<QString>();
        QTest::newRow("250") << qint64(250) << std::optional(QStringLiteral("≈ 1 page of a book"));
        // Pages are whole multiples of 250, rounded down: 499 still gives 1, and 500 gives 2 with
        // the plural.
        QTest::newRow("499") << qint64(499) << std::optional(QStringLiteral("≈ 1 page of a book"));
        QTest::newRow("500") << qint64(500) << std::optional(QStringLiteral("≈ 2 pages of a book"));
        QTest::newRow("750") << qint64(750) << std::optional(QStringLiteral("≈ 3 pages of a book"));
        // 1,000,000 / 250 = 4000, written with the locale's thousands separator.
        QTest::newRow("grouped") << qint64(1'000'000)
                                 << std::optional(QStringLiteral("≈ 4,000 pages of a book"));
    }
    void bookPages() {
        QFETCH(qint64, words);
        QFETCH(std::optional<QString>, expected);
        QCOMPARE(bookPagesEquivalent(words), expected);
    }

    // A badge's emoji asks for the emoji presentation where its symbols show as text by
    // default; joiners, selectors already given and pictographs stay as they are.
    void emojiPresentation_data() {
        QTest::addColumn<QString>("emoji");
        QTest::addColumn<QString>("shown");
        // Only the skull, U+2620, defaults to text, so U+FE0F goes after it; the flag and the
        // joiner stay untouched.
        QTest::newRow("pirate flag without selector")
            << QStringLiteral("\U0001F3F4\u200D\u2620")
            << QStringLiteral("\U0001F3F4\u200D\u2620\uFE0F");
        QTest::newRow("pirate flag whole") << QStringLiteral("\U0001F3F4\u200D\u2620\uFE0F")
                                           << QStringLiteral("\U0001F3F4\u200D\u2620\uFE0F");
        QTest::newRow("writing hand") << QStringLiteral("\u270D") << QStringLiteral("\u270D\uFE0F");
        // U+FE0E explicitly asks for the text form, so no emoji selector may replace it or follow
        // it.
        QTest::newRow("text asked for")
            << QStringLiteral("\u270D\uFE0E") << QStringLiteral("\u270D\uFE0E");
        QTest::newRow("pictograph") << QStringLiteral("\U0001F4DD") << QStringLiteral("\U0001F4DD");
        QTest::newRow("double exclamation")
            << QStringLiteral("\u203C") << QStringLiteral("\u203C\uFE0F");
        // The digit already carries its selector, so a second one must not be added before the
        // enclosing keycap mark.
        QTest::newRow("keycap") << QStringLiteral("1\uFE0F\u20E3")
                                << QStringLiteral("1\uFE0F\u20E3");
        QTest::newRow("empty") << QString() << QString();
    }
    void emojiPresentation() {
        QFETCH(QString, emoji);
        QFETCH(QString, shown);
        QCOMPARE(EmojiText::presented(emoji), shown);
    }
};

// These helpers need no widgets, so the tests run on a QCoreApplication, without a display.
QTEST_GUILESS_MAIN(TestKitText)
#include "tst_KitText.moc"
