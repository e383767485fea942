#include "audio/AacFileWriter.h"
#include "audio/TemporaryAudio.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <sys/stat.h>
#include <vector>

// The private folder of temporary audio and what a crashed run leaves in it.
class TestTemporaryAudio : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;

    static QString dictationName() {
        return QStringLiteral("mrv-") +
               QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() +
               QStringLiteral(".m4a");
    }

    // A dictation's file as the capture writes it: finished, or cut off before its trailer.
    static bool writeDictation(const QString& path, bool finished) {
        QString error;
        auto writer = AacFileWriter::create(path, &error);
        if (!writer)
            return false;
        const std::vector<float> second(16000, 0.25f);
        writer->write(second.data(), second.size());
        if (finished)
            return writer->finish();
        // The process ends here: the file stays as it was written so far.
        QFile copy(path);
        const QByteArray partial = copy.open(QIODevice::ReadOnly) ? copy.readAll() : QByteArray();
        writer.reset();
        QFile out(path);
        return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(partial) >= 0;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_home.isValid());
        qputenv("XDG_DATA_HOME", m_home.path().toUtf8());
    }

    // Below the data folder, the user's alone, and never the shared temporary folder.
    void theFolderIsPrivate() {
        const auto folder = TemporaryAudio::folder();
        QVERIFY(folder);
        QVERIFY(folder->startsWith(m_home.path() + QStringLiteral("/MRV Mac App/")));
        QCOMPARE(TestSupport::modeOf(*folder), 0700);
        const QString path = TemporaryAudio::newPath(QStringLiteral("mrv-"));
        QCOMPARE(QFileInfo(path).dir().path(), *folder);
        QVERIFY(!QFile::exists(path));
        // A folder made public by someone is made private again.
        QVERIFY(::chmod(QFile::encodeName(*folder).constData(), 0755) == 0);
        QVERIFY(TemporaryAudio::folder());
        QCOMPARE(TestSupport::modeOf(*folder), 0700);
    }

    // A finished dictation is kept to be stored; everything else goes: a dictation cut off
    // while written (it cannot be played), compacted files, chunks, import copies, the
    // encoder's warm-up, a FIFO under a dictation's name (never opened).
    void leftoversAreStoredOrRemoved() {
        const QDir folder(*TemporaryAudio::folder());
        const QString finished = folder.filePath(dictationName());
        QVERIFY(writeDictation(finished, true));
        const QString cutOff = folder.filePath(dictationName());
        QVERIFY(writeDictation(cutOff, false));
        const QStringList others{
            QStringLiteral("mrv-prep-1.m4a"), QStringLiteral("mrv-chunk-2.m4a"),
            QStringLiteral("mrv-import-3.wav"), QStringLiteral("murvane-encoder-warmup-4.m4a")};
        for (const QString& name : others) {
            QFile file(folder.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("audio");
        }
        const QString fifo = folder.filePath(dictationName());
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

        QCOMPARE(TemporaryAudio::sweepLeftovers(), QStringList{finished});
        QCOMPARE(folder.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
                 QStringList{QFileInfo(finished).fileName()});
        QVERIFY(QFile::remove(finished));
    }
};

QTEST_GUILESS_MAIN(TestTemporaryAudio)
#include "tst_TemporaryAudio.moc"
