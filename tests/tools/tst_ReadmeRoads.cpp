// The README's roads against the fake service start Murvane in the online mode: a new user's
// mode is offline, and the onboarding's practice dictation would then download a large model
// instead of reaching the fake service.
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

namespace {

// The shell blocks of the README's section that starts with the heading.
QStringList shellBlocksUnder(const QString& readme, const QString& heading) {
    const qsizetype start = readme.indexOf(heading);
    if (start < 0)
        return {};
    const qsizetype end = readme.indexOf(QStringLiteral("\n### "), start + heading.size());
    const QString section = readme.mid(start, end < 0 ? -1 : end - start);
    QStringList blocks;
    QRegularExpression block(QStringLiteral("```sh\\n(.*?)```"),
                             QRegularExpression::DotMatchesEverythingOption);
    for (const QRegularExpressionMatch& match : block.globalMatch(section))
        blocks << match.captured(1);
    return blocks;
}

} // namespace

class TestReadmeRoads : public QObject {
    Q_OBJECT
private slots:
    void onlineBeforeTheFirstStart_data() {
        QTest::addColumn<QString>("heading");
        QTest::newRow("main road") << "### The main road, against the fake service";
        QTest::newRow("Xvfb") << "### The same under Xvfb";
    }
    void onlineBeforeTheFirstStart() {
        QFETCH(QString, heading);
        QFile file(QDir(QStringLiteral(MURVANE_SOURCE_DIR)).filePath(QStringLiteral("README.md")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList blocks = shellBlocksUnder(QString::fromUtf8(file.readAll()), heading);
        QVERIFY(!blocks.isEmpty());
        const QString& first = blocks.constFirst();
        const qsizetype online = first.indexOf(QStringLiteral("processingMode=online"));
        const qsizetype start = first.indexOf(QStringLiteral("scripts/run"));
        QVERIFY2(start >= 0, qPrintable(first));
        QVERIFY2(online >= 0 && online < start, qPrintable(first));
    }
};

QTEST_GUILESS_MAIN(TestReadmeRoads)
#include "tst_ReadmeRoads.moc"
