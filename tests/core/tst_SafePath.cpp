/*
 * Runs one table of paths through both the yes-or-no check and the resolver, which must agree: a
 * path resolves exactly when it is accepted. A resolved path must also start with the root and its
 * slash, so a sibling such as /srv/rootless would fail.
 */
#include "core/SafePath.h"

#include <QTest>

class TestSafePath : public QObject {
    Q_OBJECT
private slots:
    void relativePaths_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("plain") << "a.m4a" << true;
        QTest::newRow("nested") << "models/encoder.bin" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("dot") << "." << false;
        QTest::newRow("dotdot") << ".." << false;
        QTest::newRow("climbs") << "a/../../etc/passwd" << false;
        QTest::newRow("absolute") << "/etc/passwd" << false;
        QTest::newRow("backslash") << "a\\b" << false;
        // Joined from pieces because a zero inside a plain literal would end the string there.
        QTest::newRow("nul") << QString("a") + QChar(u'\0') + "b" << false;
        QTest::newRow("empty segment") << "a//b" << false;
        QTest::newRow("trailing slash") << "a/" << false;
        // Two dots are refused as a whole segment, not as the start of a longer name.
        QTest::newRow("dots in name") << "..hidden" << true;
    }
    void relativePaths() {
        QFETCH(QString, path);
        QFETCH(bool, accepted);
        QCOMPARE(SafePath::isPlainRelativePath(path), accepted);
        const auto resolved = SafePath::resolveUnder(QStringLiteral("/srv/root"), path);
        QCOMPARE(resolved.has_value(), accepted);
        if (resolved)
            QVERIFY(resolved->startsWith(QStringLiteral("/srv/root/")));
    }
};

QTEST_GUILESS_MAIN(TestSafePath)
#include "tst_SafePath.moc"
