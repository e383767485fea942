/*
 * Checks the date text that IsoDate writes and reads: UTC with whole seconds on output, and a full
 * date and time with Z or an offset on input. Writing moves a moment outside years 1 to 9999 to
 * the nearest edge, while reading refuses such a moment, so no text is read as a different time
 * from the one it states. The tests share no state.
 */
#include "stores/IsoDate.h"

#include <QTest>
#include <QTimeZone>

class TestIsoDate : public QObject {
    Q_OBJECT
private slots:
    void writesUtcWholeSeconds() {
        // Summer time is two hours ahead, so 03:30:15 becomes 01:30:15. The 999 milliseconds are
        // cut off; rounding would give second 16.
        const QDateTime berlin(QDate(2024, 3, 31), QTime(3, 30, 15, 999),
                               QTimeZone("Europe/Berlin"));
        QCOMPARE(IsoDate::format(berlin), QStringLiteral("2024-03-31T01:30:15Z"));
        // The year is padded to four digits.
        QCOMPARE(IsoDate::format(QDateTime(QDate(987, 1, 2), QTime(0, 0), Qt::UTC)),
                 QStringLiteral("0987-01-02T00:00:00Z"));
        // Outside the years the form holds: the nearest moment inside them.
        QCOMPARE(IsoDate::format(QDateTime(QDate(-1, 12, 31), QTime(23, 30), Qt::UTC)),
                 QStringLiteral("0001-01-01T00:00:00Z"));
        QCOMPARE(IsoDate::format(QDateTime(QDate(10000, 1, 1), QTime(0, 30), Qt::UTC)),
                 QStringLiteral("9999-12-31T23:59:59Z"));
    }

    // Whatever reads is written back as a text that reads as the same moment.
    void whatReadsIsWrittenBack_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("reads");
        QTest::newRow("first moment") << "0001-01-01T00:00:00Z" << true;
        QTest::newRow("first moment, offset") << "0001-01-01T01:00:00+01:00" << true;
        // The range applies to the moment in UTC, not to the digits: 00:30 less one hour is 23:30
        // on the day before year 1.
        QTest::newRow("before year 1 in UTC") << "0001-01-01T00:30:00+01:00" << false;
        QTest::newRow("year 0") << "0000-12-31T23:30:00Z" << false;
        QTest::newRow("last moment") << "9999-12-31T23:59:59Z" << true;
        QTest::newRow("last moment, offset") << "9999-12-31T22:59:59-01:00" << true;
        QTest::newRow("after year 9999 in UTC") << "9999-12-31T23:30:00-01:00" << false;
        // Adding the hour gives 00:30 on 1 March, so the conversion has to carry across the leap
        // day and the month.
        QTest::newRow("leap day into March") << "2024-02-29T23:30:00-01:00" << true;
    }
    void whatReadsIsWrittenBack() {
        QFETCH(QString, text);
        QFETCH(bool, reads);
        const auto read = IsoDate::parse(text);
        QCOMPARE(read.has_value(), reads);
        if (!read)
            return;
        // Compares moments and not texts, because an offset such as +01:00 comes back as Z.
        const auto back = IsoDate::parse(IsoDate::format(*read));
        QVERIFY(back);
        QCOMPARE(*back, *read);
    }

    void reads_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("moment"); // invalid: does not read
        const QDateTime noon(QDate(2024, 3, 9), QTime(12, 0), Qt::UTC);
        QTest::newRow("Z") << "2024-03-09T12:00:00Z" << noon;
        // 14:30 less 2:30 is noon, and 07:00 plus 5:00 in the next row is noon as well.
        QTest::newRow("offset") << "2024-03-09T14:30:00+02:30" << noon;
        QTest::newRow("negative offset") << "2024-03-09T07:00:00-05:00" << noon;
        QTest::newRow("date only") << "2024-03-09" << QDateTime();
        // Fractions are refused, not cut off, since writing the moment back would lose them.
        QTest::newRow("fraction") << "2024-03-09T12:00:00.5Z" << QDateTime();
        QTest::newRow("no zone") << "2024-03-09T12:00:00" << QDateTime();
        QTest::newRow("month 13") << "2024-13-09T12:00:00Z" << QDateTime();
        // Refused instead of being taken as midnight of the next day.
        QTest::newRow("hour 24") << "2024-03-09T24:00:00Z" << QDateTime();
        QTest::newRow("space for T") << "2024-03-09 12:00:00Z" << QDateTime();
        QTest::newRow("letters") << "2024-0a-09T12:00:00Z" << QDateTime();
    }
    void reads() {
        QFETCH(QString, text);
        QFETCH(QDateTime, moment);
        const auto read = IsoDate::parse(text);
        QCOMPARE(read.has_value(), moment.isValid());
        if (read)
            QCOMPARE(*read, moment);
    }
};

QTEST_GUILESS_MAIN(TestIsoDate)
#include "tst_IsoDate.moc"
