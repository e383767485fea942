#include "core/UserDefaults.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// One change to the preferences: a value, or an invalid one to remove the key.
struct Change {
    QString key;
    QVariant value;
};

} // namespace

Q_DECLARE_METATYPE(QList<Change>)

// Preferences are read from memory and written on a thread of their own: every change still
// reaches the file, in order, by the time the store is gone (a quit), and only the keys changed
// are written.
class TestUserDefaults : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_path;

    QSettings file() const { return QSettings(m_path, QSettings::IniFormat); }

private slots:
    void init() {
        m_path = m_dir.filePath(QStringLiteral("Murvane.ini"));
        QFile::remove(m_path);
    }

    void theLastChangeOfEachKeyIsInTheFileAtTheEnd_data() {
        QTest::addColumn<QList<Change>>("changes");
        QTest::addColumn<QVariant>("stored"); // invalid: the key is not in the file
        QTest::newRow("set") << QList<Change>{{"k", 1}} << QVariant(1);
        QTest::newRow("set, removed") << QList<Change>{{"k", 1}, {"k", {}}} << QVariant();
        QTest::newRow("removed, set") << QList<Change>{{"k", {}}, {"k", 2}} << QVariant(2);
        QTest::newRow("set thrice") << QList<Change>{{"k", 1}, {"k", 2}, {"k", 3}} << QVariant(3);
        QTest::newRow("empty list")
            << QList<Change>{{"k", QStringList{"a"}}, {"k", QStringList{}}} << QVariant();
        QTest::newRow("list") << QList<Change>{{"k", QStringList{"a", "b"}}}
                              << QVariant(QStringList{"a", "b"});
        QList<Change> burst;
        for (int i = 0; i < 1000; ++i)
            burst.append({QStringLiteral("k"), i});
        QTest::newRow("a thousand in a row") << burst << QVariant(999);
    }
    void theLastChangeOfEachKeyIsInTheFileAtTheEnd() {
        QFETCH(QList<Change>, changes);
        QFETCH(QVariant, stored);
        {
            UserDefaults defaults(m_path);
            for (const Change& change : changes)
                defaults.setValue(change.key, change.value);
            QCOMPARE(defaults.object(QStringLiteral("k")), stored); // at once, from memory
        } // no sync: the end of the store writes what is pending, as a quit does
        QCOMPARE(file().contains(QStringLiteral("k")), stored.isValid());
        if (stored.isValid())
            QCOMPARE(file().value(QStringLiteral("k")).toString(), stored.toString());
        QCOMPARE(UserDefaults(m_path).object(QStringLiteral("k")).toString(), stored.toString());
    }

    // Another writer's keys, put into the file after the store read it, stay there.
    void onlyTheKeysChangedAreWritten() {
        UserDefaults defaults(m_path);
        {
            QSettings other = file();
            other.setValue(QStringLiteral("other"), QStringLiteral("theirs"));
        }
        defaults.setValue(QStringLiteral("mine"), 1);
        defaults.sync();
        QCOMPARE(file().value(QStringLiteral("other")).toString(), QStringLiteral("theirs"));
        QCOMPARE(file().value(QStringLiteral("mine")).toInt(), 1);
    }

    // Keys read as QSettings files them, and a value the file cannot hold answers with the
    // registered one, as before the file was read into memory.
    void readsAnswerAsTheFileDoes() {
        {
            QSettings raw = file();
            raw.setValue(QStringLiteral("broken"), QVariant());
            raw.setValue(QStringLiteral("group/key"), QStringLiteral("kept"));
        }
        UserDefaults defaults(m_path);
        defaults.registerDefaults({{QStringLiteral("broken"), QStringLiteral("registered")}});
        QCOMPARE(defaults.string(QStringLiteral("broken")), QStringLiteral("registered"));
        QCOMPARE(defaults.string(QStringLiteral("/group//key/")), QStringLiteral("kept"));
        defaults.setValue(QStringLiteral("/a//b/"), 5);
        QVERIFY(defaults.contains(QStringLiteral("a/b")));
        defaults.sync();
        QCOMPARE(file().value(QStringLiteral("a/b")).toInt(), 5);
    }
};

QTEST_GUILESS_MAIN(TestUserDefaults)
#include "tst_UserDefaults.moc"
