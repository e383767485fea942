/*
 * Runs the model downloader against a fake hub and checks what ends up in a temporary folder. Each
 * test registers one generated file with a chosen server behaviour, builds a downloader whose
 * model lookup leads to that file, and waits for the fetch coroutine to finish. The result holds
 * either a path or an error text; the folder's contents and the hub's request count then show what
 * the downloader really did.
 */
#include "fakes/FakeWhisperHub.h"
#include "transcription/WhisperModelDownloader.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Makes the enum known to Qt's metatype system, so that it can be a column in the test tables.
Q_DECLARE_METATYPE(FakeWhisperHub::Behaviour)

namespace {

// This is 307200 bytes, the number spelled out in the expected size errors below; change them
// together.
constexpr qint64 kModelSize = 300 * 1024;

// A file that cannot be opened reads as empty, which then fails the comparison with the generated
// content.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestWhisperModelDownloader : public QObject {
    Q_OBJECT

    // Every variant maps to one generated file of the fake hub.
    const QByteArray m_content = FakeWhisperHub::generateModel(kModelSize, 7);
    // Built from m_content, so it must stay declared after it: members are initialised in
    // declaration order.
    const WhisperModelFile m_file = FakeWhisperHub::describe("ggml-base.bin", m_content);

    WhisperModelDownloader downloaderFor(const FakeWhisperHub& hub, const QString& folder) const {
        // The lambda holds its own copy of the description, so the downloader does not depend on
        // this test object staying alive.
        const WhisperModelFile file = m_file;
        return WhisperModelDownloader(hub.baseUrl(), folder,
                                      [file](WhisperKitModel) { return file; });
    }

private slots:
    void downloadsVerifiesAndInstalls_data() {
        QTest::addColumn<FakeWhisperHub::Behaviour>("behaviour");
        QTest::newRow("served") << FakeWhisperHub::Behaviour::Serve;
        QTest::newRow("redirected to storage") << FakeWhisperHub::Behaviour::Redirect;
        QTest::newRow("slow, in pieces") << FakeWhisperHub::Behaviour::Slow;
    }
    void downloadsVerifiesAndInstalls() {
        QFETCH(FakeWhisperHub::Behaviour, behaviour);
        FakeWhisperHub hub;
        hub.addFile(m_file.fileName, m_content, behaviour);
        QTemporaryDir folder;
        // Declared after the hub and the folder, so it is destroyed before both of them.
        auto downloader = downloaderFor(hub, folder.path());

        QList<double> progress;
        // waitFor runs an event loop until the coroutine is done, so the callback's reference to
        // progress stays valid for the whole fetch.
        const auto fetched = QCoro::waitFor(downloader.fetch(
            WhisperKitModel::base, [&progress](double fraction) { progress.append(fraction); }));
        QVERIFY2(fetched.error.isEmpty(), qPrintable(fetched.error));
        QCOMPARE(fetched.modelFilePath, folder.filePath(m_file.fileName));
        QCOMPARE(readFile(fetched.modelFilePath), m_content);
        // The .part name is for the unfinished download; finding none shows that the file was
        // moved to its final name, not copied.
        QVERIFY(!QFile::exists(fetched.modelFilePath + ".part"));

        QVERIFY(!progress.isEmpty());
        QCOMPARE(progress.last(), 1.0);
        // Fractions may repeat but must not fall, and the check above requires the last one to be
        // exactly 1.
        QVERIFY(std::is_sorted(progress.begin(), progress.end()));
        // A slow body arrives in many pieces, so a single report at the end would not be enough
        // here.
        if (behaviour == FakeWhisperHub::Behaviour::Slow)
            QVERIFY2(progress.size() > 5, qPrintable(QString::number(progress.size())));
    }

    void badDownloadsFailAndLeaveNothing_data() {
        QTest::addColumn<FakeWhisperHub::Behaviour>("behaviour");
        QTest::addColumn<QStringList>("messageStarts"); // any one of them
        QTest::newRow("wrong hash")
            << FakeWhisperHub::Behaviour::WrongHash
            << QStringList{"The downloaded model file is damaged (its checksum does not match)."};
        // Depending on timing the connection is seen to drop, or the body to end early.
        QTest::newRow("truncated body")
            << FakeWhisperHub::Behaviour::Truncated
            << QStringList{"The model download failed: ",
                           "The downloaded model file has the wrong size (expected 307200 bytes, "
                           "got 153600)."};
        QTest::newRow("404") << FakeWhisperHub::Behaviour::NotFound
                             << QStringList{"The model server answered with HTTP status 404."};
        // The server sends 4096 bytes more than expected: 307200 + 4096 = 311296.
        QTest::newRow("longer than pinned")
            << FakeWhisperHub::Behaviour::Oversized
            << QStringList{"The downloaded model file has the wrong size (expected 307200 bytes, "
                           "got 311296)."};
    }
    void badDownloadsFailAndLeaveNothing() {
        QFETCH(FakeWhisperHub::Behaviour, behaviour);
        QFETCH(QStringList, messageStarts);
        FakeWhisperHub hub;
        hub.addFile(m_file.fileName, m_content, behaviour);
        QTemporaryDir folder;
        auto downloader = downloaderFor(hub, folder.path());

        // An empty callback is passed, so fetch also has to work when nobody wants progress.
        const auto fetched = QCoro::waitFor(downloader.fetch(WhisperKitModel::base, {}));
        QVERIFY(fetched.modelFilePath.isEmpty());
        // The start of the message is compared, because a dropped connection adds the network
        // layer's own text after the colon.
        QVERIFY2(std::any_of(
                     messageStarts.begin(), messageStarts.end(),
                     [&fetched](const QString& start) { return fetched.error.startsWith(start); }),
                 qPrintable(fetched.error));
        // Neither a finished model nor a .part file may remain after a failure.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList());
    }

    void anInstalledFileIsNotFetchedAgain() {
        FakeWhisperHub hub;
        hub.addFile(m_file.fileName, m_content, FakeWhisperHub::Behaviour::Serve);
        QTemporaryDir folder;
        auto downloader = downloaderFor(hub, folder.path());
        QVERIFY(QCoro::waitFor(downloader.fetch(WhisperKitModel::base, {})).error.isEmpty());
        const auto again = QCoro::waitFor(downloader.fetch(WhisperKitModel::base, {}));
        QCOMPARE(again.modelFilePath, folder.filePath(m_file.fileName));
        // The count stays at 1 after two fetches, so the second was answered from the file on
        // disk.
        QCOMPARE(hub.requestCount(m_file.fileName), 1);
    }

    void aDamagedFileIsReplacedAndAStalePartIgnored() {
        FakeWhisperHub hub;
        hub.addFile(m_file.fileName, m_content, FakeWhisperHub::Behaviour::Serve);
        QTemporaryDir folder;
        const QString target = folder.filePath(m_file.fileName);
        {
            // The inner block closes both files, which flushes their contents to disk before the
            // downloader looks at them.
            QFile damaged(target);
            QVERIFY(damaged.open(QIODevice::WriteOnly));
            damaged.write(m_content.left(kModelSize / 3));
            QFile stale(target + ".part");
            QVERIFY(stale.open(QIODevice::WriteOnly));
            // The stale part is twice the model's size. If the download were appended to it, or
            // written over it without truncating, leftover 'z' bytes would spoil the result.
            stale.write(QByteArray(kModelSize * 2, 'z'));
        }
        auto downloader = downloaderFor(hub, folder.path());
        const auto fetched = QCoro::waitFor(downloader.fetch(WhisperKitModel::base, {}));
        QVERIFY2(fetched.error.isEmpty(), qPrintable(fetched.error));
        QCOMPARE(readFile(target), m_content);
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{m_file.fileName});
    }

    void anUnwritableFolderGivesAClearError() {
        FakeWhisperHub hub;
        hub.addFile(m_file.fileName, m_content, FakeWhisperHub::Behaviour::Serve);
        QTemporaryDir folder;
        // The parent folder does not exist, so the file cannot be created there.
        auto downloader = downloaderFor(hub, folder.filePath("missing/folder"));
        const auto fetched = QCoro::waitFor(downloader.fetch(WhisperKitModel::base, {}));
        QVERIFY2(fetched.error.startsWith("The model file could not be saved: "),
                 qPrintable(fetched.error));
        // No request was made, so the destination is tried before the hub is contacted and no
        // download is wasted.
        QCOMPARE(hub.requestCount(m_file.fileName), 0);
    }
};

// Starts a QCoreApplication without a GUI, which is enough for the event loop that networking and
// waitFor need.
QTEST_GUILESS_MAIN(TestWhisperModelDownloader)
#include "tst_WhisperModelDownloader.moc"
