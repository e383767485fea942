#include "stores/IsoDate.h"

#include <QTest>
#include <QTimeZone>

class TestIsoDate : public QObject {
    Q_OBJECT
private slots:
    void writesUtcWholeSeconds() {
        const QDateTime berlin(QDate(2024, 3, 31), QTime(3, 30, 15, 999),
                               QTimeZone("Europe/Berlin"));
        QCOMPARE(IsoDate::format(berlin), QStringLiteral("2024-03-31T01:30:15Z"));
        QCOMPARE(IsoDate::format(QDateTime(QDate(987, 1, 2), QTime(0, 0), Qt::UTC)),
                 QStringLiteral("0987-01-02T00:00:00Z"));
    }

    void reads_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("moment"); // invalid: does not read
        const QDateTime noon(QDate(2024, 3, 9), QTime(12, 0), Qt::UTC);
        QTest::newRow("Z") << "2024-03-09T12:00:00Z" << noon;
        QTest::newRow("offset") << "2024-03-09T14:30:00+02:30" << noon;
        QTest::newRow("negative offset") << "2024-03-09T07:00:00-05:00" << noon;
        QTest::newRow("date only") << "2024-03-09" << QDateTime();
        QTest::newRow("fraction") << "2024-03-09T12:00:00.5Z" << QDateTime();
        QTest::newRow("no zone") << "2024-03-09T12:00:00" << QDateTime();
        QTest::newRow("month 13") << "2024-13-09T12:00:00Z" << QDateTime();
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
