/*
 * Runs IndicModelInstaller against a fake model source and inspects what it leaves on disk, which
 * requests it made and which states it published. init() gives each test an empty install folder
 * and a fresh source; a typical test then adds model files, publishes a manifest with or without a
 * bundle, and lets install() run until isRunning() turns false. Both roads are covered, archive
 * and single files, and so are staging, resume after a failure, the swap into the install folder
 * and its undo. Comparing whole folder trees shows leftovers as well as missing files.
 */
#include "core/WorkPools.h"
#include "fakes/FakeIndicModelSource.h"
#include "fakes/TarBuilder.h"
#include "support/PoolHold.h"
#include "transcription/IndicModelInstaller.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;
using Kind = IndicModelInstaller::State::Kind;
using Behaviour = FakeIndicModelSource::Behaviour;

namespace {

// Returns empty bytes for a file that cannot be opened, so a missing file compares equal to an
// empty one.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the folders above the file as well, so a test can plant a file deep in the staging
// folder. False covers a failed open and a short write.
bool writeFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// Lists files and folders below root as relative paths, hidden ones included, so that a forgotten
// staging folder shows up. The iterator promises no order, hence the sort; a root that does not
// exist gives an empty list.
QStringList tree(const QString& root) {
    QStringList entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries.append(QDir(root).relativeFilePath(it.next()));
    entries.sort();
    return entries;
}

} // namespace

class TestIndicModelInstaller : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir; // lives across tests: the data functions run before init()
    std::unique_ptr<FakeIndicModelSource> m_source;
    QList<IndicModelInstaller::State> m_states;

    // <temp>/outside is where a hostile path would land; the install folder is <temp>/data/model.
    QString root() const { return m_dir.filePath(QStringLiteral("data/model")); }
    QString outside() const { return m_dir.filePath(QStringLiteral("outside")); }

    // The state set during construction is not in m_states, because the signal is connected
    // afterwards. The lambda takes the raw pointer since the unique_ptr is moved out on return;
    // the connection ends with the installer, so the pointer is not used after it.
    std::unique_ptr<IndicModelInstaller> makeInstaller() {
        auto installer = std::make_unique<IndicModelInstaller>(m_source->baseUrl(), root());
        connect(installer.get(), &IndicModelInstaller::stateChanged, this,
                [this, raw = installer.get()] { m_states.append(raw->state()); });
        return installer;
    }

    // Runs an install to its end.
    void runInstall(IndicModelInstaller& installer) {
        m_states.clear();
        installer.install();
        QTRY_VERIFY_WITH_TIMEOUT(!installer.isRunning(), 20000);
    }

    // Two of the four files share a folder, so the installer has to create and move a directory as
    // well. The second argument of content() varies the bytes. The manifest is published after
    // this call, so that it lists these files.
    void addModel() {
        m_source->addModelFile(QStringLiteral("encoder.onnx"),
                               FakeIndicModelSource::content(70000, 1));
        m_source->addModelFile(QStringLiteral("vocab/hi.txt"),
                               FakeIndicModelSource::content(3000, 2));
        m_source->addModelFile(QStringLiteral("vocab/ta.txt"),
                               FakeIndicModelSource::content(2500, 3));
        m_source->addModelFile(QStringLiteral("config.json"), FakeIndicModelSource::content(10, 4));
    }

    // What a finished install has to look like, in the sorted form of tree(). The folder vocab is
    // named by hand because modelFiles() lists files, so this fits the layout of addModel(). The
    // staging folder is not in the list: an install that leaves it behind does not pass.
    QStringList installedTree() const {
        QStringList expected{QStringLiteral("manifest.json"), QStringLiteral("vocab")};
        for (const auto& [path, content] : m_source->modelFiles())
            expected.append(path);
        expected.sort();
        return expected;
    }

    void verifyInstalled(IndicModelInstaller& installer) {
        QCOMPARE(installer.state().kind, Kind::ready);
        QCOMPARE(tree(root()), installedTree());
        for (const auto& [path, content] : m_source->modelFiles())
            QCOMPARE(readFile(root() + QLatin1Char('/') + path), content);
        QVERIFY(installer.checkInstalledOnDisk());
        QVERIFY(!QFileInfo::exists(outside()));
    }

    QString fileUrl(const QString& path) const {
        return m_source->baseUrl().toString() + QLatin1Char('/') + path;
    }

private slots:
    void init() {
        // The temporary folder itself stays, because rows built by the data functions already
        // contain its path.
        QDir(m_dir.filePath(QStringLiteral("data"))).removeRecursively();
        QFile::remove(outside());
        m_source = std::make_unique<FakeIndicModelSource>();
        m_states.clear();
    }

    void cleanup() { m_source.reset(); }

    // With a bundle in the manifest the model comes from one archive, so encoder.onnx is not
    // requested by itself. The stored manifest equals the published one byte for byte.
    void bundleRoadInstallsTheArchive() {
        addModel();
        const QJsonObject manifest = m_source->publishManifest(true);
        const auto installer = makeInstaller();
        QCOMPARE(installer->state().kind, Kind::notInstalled);
        QVERIFY(!installer->isInstalled());
        runInstall(*installer);
        verifyInstalled(*installer);
        QCOMPARE(readFile(root() + "/manifest.json"), QJsonDocument(manifest).toJson());
        QCOMPARE(m_source->requestCount("encoder.onnx"), 0);
        QList<Kind> kinds;
        // Progress reports can repeat the same kind during a download, so runs of equal kinds are
        // folded into one before the order is compared.
        for (const auto& state : m_states)
            if (kinds.isEmpty() || kinds.last() != state.kind)
                kinds.append(state.kind);
        QCOMPARE(kinds, (QList<Kind>{Kind::downloadingManifest, Kind::downloadingBundle,
                                     Kind::verifyingBundle, Kind::extractingBundle, Kind::ready}));
        // Ready is final: another install does nothing.
        installer->install();
        QVERIFY(!installer->isRunning());
        QCOMPARE(m_source->requestCount("manifest.json"), 1);
        // A new installer finds the model on disk.
        QCOMPARE(makeInstaller()->state().kind, Kind::ready);
    }

    void perFileRoadReportsEveryFile() {
        addModel();
        m_source->publishManifest(false);
        const auto installer = makeInstaller();
        runInstall(*installer);
        verifyInstalled(*installer);
        for (const auto& [path, content] : m_source->modelFiles())
            QCOMPARE(m_source->requestCount(path), 1);
        // The last state is ready, so the one before it is the final progress report. Its index
        // can be any of the four, because the downloads run side by side and finish in no fixed
        // order.
        const auto last = m_states.at(m_states.size() - 2);
        QCOMPARE(last.kind, Kind::downloading);
        QCOMPARE(last.progress, 1.0);
        QCOMPARE(last.count, 4);
        QVERIFY(last.index >= 0 && last.index < 4);
    }

    // There are two sorts of rows. Where archive is empty, the published bundle is kept and its
    // delivery is damaged through behaviour. Where a row brings its own archive, that archive is
    // delivered intact and the fault lies in its contents.
    void badBundleFallsBackToPerFile_data() {
        QTest::addColumn<QByteArray>("archive");
        QTest::addColumn<Behaviour>("behaviour");
        // The genuine bytes of encoder.onnx from addModel(), so that in the rows using it the
        // extra entry, or the absence of the others, is the only fault.
        const QByteArray body = FakeIndicModelSource::content(70000, 1);
        QTest::newRow("wrong hash") << QByteArray() << Behaviour::WrongHash;
        QTest::newRow("404") << QByteArray() << Behaviour::NotFound;
        QTest::newRow("dropped connection") << QByteArray() << Behaviour::Truncated;
        QTest::newRow("symlink") << TarBuilder().link("encoder.onnx", "/etc/passwd").finish()
                                 << Behaviour::Serve;
        QTest::newRow("hard link")
            << TarBuilder().link("encoder.onnx", "../outside", TarBuilder::Type::HardLink).finish()
            << Behaviour::Serve;
        QTest::newRow("device")
            << TarBuilder().special("encoder.onnx", TarBuilder::Type::CharDevice).finish()
            << Behaviour::Serve;
        QTest::newRow("fifo")
            << TarBuilder().special("config.json", TarBuilder::Type::Fifo).finish()
            << Behaviour::Serve;
        QTest::newRow("dot-dot") << TarBuilder().file("../../outside", "x").finish()
                                 << Behaviour::Serve;
        QTest::newRow("absolute") << TarBuilder().file(m_dir.filePath("outside"), "x").finish()
                                  << Behaviour::Serve;
        QTest::newRow("outside the manifest")
            << TarBuilder().file("encoder.onnx", body).file("extra.sh", "#!/bin/sh").finish()
            << Behaviour::Serve;
        // If the link were created, the file after it would be written through vocab to a place
        // outside the folder.
        QTest::newRow("link into a folder")
            << TarBuilder().link("vocab", "../../outside").file("vocab/hi.txt", "x").finish()
            << Behaviour::Serve;
        QTest::newRow("missing file")
            << TarBuilder().file("encoder.onnx", body).finish() << Behaviour::Serve;
        // Five bytes where the manifest says ten.
        QTest::newRow("wrong size")
            << TarBuilder().file("config.json", "short").finish() << Behaviour::Serve;
        // Eight blocks of 512 bytes, none of them a tar header.
        QTest::newRow("not a tar") << QByteArray(4096, 'z') << Behaviour::Serve;
    }

    void badBundleFallsBackToPerFile() {
        QFETCH(QByteArray, archive);
        QFETCH(Behaviour, behaviour);
        addModel();
        QJsonObject manifest = m_source->publishManifest(true);
        if (!archive.isEmpty()) {
            // Size and hash are taken from the bad archive itself. With the published values the
            // download check would already refuse it, and the unpacking rules under test would not
            // be reached.
            manifest.insert("bundle",
                            QJsonObject{{"path", "bundle.tar"},
                                        {"bytes", double(archive.size())},
                                        {"sha256", FakeIndicModelSource::sha256(archive)}});
            m_source->serve("bundle.tar", archive);
            m_source->serve("manifest.json", QJsonDocument(manifest).toJson());
        }
        m_source->setBehaviour("bundle.tar", behaviour);
        const auto installer = makeInstaller();
        runInstall(*installer);
        verifyInstalled(*installer);
        // A bad bundle is tried once and then each file is fetched, also in the rows whose archive
        // held a good encoder.onnx: nothing from a refused archive is reused.
        QCOMPARE(m_source->requestCount("bundle.tar"), 1);
        for (const auto& [path, content] : m_source->modelFiles())
            QCOMPARE(m_source->requestCount(path), 1);
        QVERIFY(!QFileInfo::exists("/etc/passwd-model"));
    }

    // %1 is replaced by the address of the file. The messages without it come back from arg()
    // unchanged, apart from a warning in the log.
    void failuresReachTheUser_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<Behaviour>("behaviour");
        QTest::addColumn<QString>("message");
        QTest::newRow("manifest 404")
            << "manifest.json" << Behaviour::NotFound << "Download failed: HTTP 404 from %1";
        QTest::newRow("file 404") << "vocab/hi.txt" << Behaviour::NotFound
                                  << "Download failed: HTTP 404 from %1";
        QTest::newRow("wrong hash") << "encoder.onnx" << Behaviour::WrongHash
                                    << "File integrity check failed for encoder.onnx. Try again.";
        QTest::newRow("dropped connection")
            << "encoder.onnx" << Behaviour::Truncated << "No internet connection.";
    }

    void failuresReachTheUser() {
        QFETCH(QString, path);
        QFETCH(Behaviour, behaviour);
        QFETCH(QString, message);
        addModel();
        m_source->publishManifest(false);
        m_source->setBehaviour(path, behaviour);
        const auto installer = makeInstaller();
        runInstall(*installer);
        QCOMPARE(installer->state().kind, Kind::failed);
        QCOMPARE(installer->state().message, message.arg(fileUrl(path)));
        QVERIFY(!installer->isInstalled());
        QVERIFY(!QFileInfo::exists(root() + "/manifest.json"));
        // A damaged file never stays under its name in the staging folder.
        if (path != "manifest.json")
            QVERIFY(!QFileInfo::exists(root() + "/__staging__/" + path));
    }

    void unreachableHostIsNamed() {
        // Read before the source goes away. Once it is gone the port has no listener, so the
        // connection is refused.
        const quint16 port = QUrl(m_source->baseUrl()).port();
        m_source.reset();
        // Built directly because makeInstaller() takes the address from the source, which no
        // longer exists here.
        IndicModelInstaller installer(
            QUrl(
                QStringLiteral("http://127.0.0.1:%1/ai4bharat-indic-conformer-600m-multilingual/v1")
                    .arg(port)),
            root());
        runInstall(installer);
        QCOMPARE(installer.state().message,
                 QStringLiteral("Could not reach the model host. Try again later."));
    }

    void hostileManifestsAreRefused_data() {
        QTest::addColumn<QJsonObject>("file");
        QTest::addColumn<QString>("detail");
        const QString sha = FakeIndicModelSource::sha256("x");
        auto entry = [&](const QJsonValue& path, const QJsonValue& bytes) {
            return QJsonObject{{"path", path}, {"bytes", bytes}, {"sha256", sha}};
        };
        QTest::newRow("dot-dot") << entry("../outside", 1) << "file 1 member \"path\"";
        QTest::newRow("inner dot-dot")
            << entry("vocab/../../outside", 1) << "file 1 member \"path\"";
        QTest::newRow("absolute") << entry(outside(), 1) << "file 1 member \"path\"";
        QTest::newRow("backslash") << entry("..\\outside", 1) << "file 1 member \"path\"";
        // This path and the next stay inside the folder, but their names are the installer's own:
        // a model file could overwrite the stored manifest or land among the staged files.
        QTest::newRow("own manifest") << entry("manifest.json", 1) << "file 1 member \"path\"";
        QTest::newRow("staging") << entry("__staging__/x", 1) << "file 1 member \"path\"";
        QTest::newRow("bytes as text") << entry("a", "1") << "file 1 member \"bytes\"";
        QTest::newRow("negative bytes") << entry("a", -1) << "file 1 member \"bytes\"";
        QTest::newRow("fractional bytes") << entry("a", 1.5) << "file 1 member \"bytes\"";
        QTest::newRow("no sha") << QJsonObject{{"path", "a"}, {"bytes", 1}}
                                << "file 1 member \"sha256\"";
    }

    void hostileManifestsAreRefused() {
        QFETCH(QJsonObject, file);
        QFETCH(QString, detail);
        m_source->serve("manifest.json", QJsonDocument(QJsonObject{{"model_id", "m"},
                                                                   {"version", "1"},
                                                                   {"total_bytes", 1},
                                                                   {"files", QJsonArray{file}}})
                                             .toJson());
        // Served so that an installer that did follow the path would receive bytes, and the check
        // of outside() could catch them. The request list shows that the run stops at the
        // manifest.
        m_source->serve("../outside", "x");
        const auto installer = makeInstaller();
        runInstall(*installer);
        QCOMPARE(installer->state().kind, Kind::failed);
        QVERIFY2(installer->state().message.startsWith(
                     QStringLiteral("The model manifest could not be read: ") + detail),
                 qPrintable(installer->state().message));
        QVERIFY(!QFileInfo::exists(outside()));
        QCOMPARE(m_source->requestOrder(), QStringList{"manifest.json"});
    }

    void manifestShapes_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("decodes");
        // A null licence is accepted and unknown members are skipped, so a manifest may gain
        // members without breaking the installer.
        QTest::newRow("null licence, extra members")
            << QByteArray(R"({"model_id":"m","version":"1","license":null,"extra":1,)"
                          R"("total_bytes":0,"files":[]})")
            << true;
        QTest::newRow("no model_id")
            << QByteArray(R"({"version":"1","total_bytes":0,"files":[]})") << false;
        QTest::newRow("no files") << QByteArray(R"({"model_id":"m","version":"1","total_bytes":0})")
                                  << false;
        QTest::newRow("not json") << QByteArray("{") << false;
        QTest::newRow("array") << QByteArray("[]") << false;
        // 1e300 is a valid JSON number but fits no 64-bit integer, so it has to be refused instead
        // of converted.
        QTest::newRow("huge size")
            << QByteArray(R"({"model_id":"m","version":"1","total_bytes":1e300,"files":[]})")
            << false;
    }

    void manifestShapes() {
        QFETCH(QByteArray, json);
        QFETCH(bool, decodes);
        QCOMPARE(std::holds_alternative<InstalledManifest>(InstalledManifest::decode(json)),
                 decodes);
    }

    // An empty model: only the manifest is installed, and no progress is published.
    void emptyFileListInstallsTheManifest() {
        m_source->publishManifest(false);
        const auto installer = makeInstaller();
        runInstall(*installer);
        QCOMPARE(installer->state().kind, Kind::ready);
        QCOMPARE(tree(root()), QStringList{"manifest.json"});
        for (const auto& state : m_states)
            QVERIFY(state.kind != Kind::downloading);
    }

    void resumeKeepsVerifiedFilesAndRefetchesDamagedOnes() {
        addModel();
        m_source->publishManifest(false);
        m_source->setBehaviour("config.json", Behaviour::NotFound);
        const auto installer = makeInstaller();
        runInstall(*installer);
        QCOMPARE(installer->state().kind, Kind::failed);
        // Transfers still running when the 404 came were cancelled; what finished stays staged.
        const QString staging = root() + "/__staging__/";
        // config.json fails while other transfers may still be running, so which files end up
        // staged can vary from run to run. The test therefore reads the set from the disk instead
        // of assuming one.
        QStringList kept;
        for (const auto& [path, content] : m_source->modelFiles()) {
            if (QFileInfo::exists(staging + path))
                kept.append(path);
        }
        QVERIFY(!kept.contains("config.json"));
        // Same size, other bytes: the resume scan must hash it, not trust its size.
        QVERIFY(writeFile(staging + "vocab/hi.txt", FakeIndicModelSource::content(3000, 99)));
        kept.removeAll("vocab/hi.txt");

        m_source->setBehaviour("config.json", Behaviour::Serve);
        // The first run has already requested some files, so only the difference counts. It is 0
        // for a file still in kept, for example encoder.onnx if it finished, and 1 for config.json
        // and vocab/hi.txt.
        const QMap<QString, int> before = [this] {
            QMap<QString, int> counts;
            for (const auto& [path, content] : m_source->modelFiles())
                counts[path] = m_source->requestCount(path);
            return counts;
        }();
        // The same installer can start again: a failed state does not block install() as ready
        // does. The run begins with the manifest once more.
        runInstall(*installer);
        verifyInstalled(*installer);
        for (const auto& [path, content] : m_source->modelFiles())
            QCOMPARE(m_source->requestCount(path) - before[path], kept.contains(path) ? 0 : 1);
        QCOMPARE(m_states.first().kind, Kind::downloadingManifest);
    }

    void sixDownloadsRunAtOnceInManifestOrder() {
        QStringList paths;
        // One digit keeps text order and number order the same: part-10 would sort before part-2
        // in the comparisons below.
        for (int i = 0; i < 10; ++i) {
            paths.append(QStringLiteral("part-%1.bin").arg(i));
            m_source->addModelFile(paths.last(), FakeIndicModelSource::content(1000, i));
        }
        m_source->publishManifest(false);
        for (const QString& path : paths)
            m_source->setBehaviour(path, Behaviour::Held);
        const auto installer = makeInstaller();
        installer->install();
        // The client opens at most six connections to a host: no seventh file comes while these
        // six are held.
        QTRY_COMPARE(m_source->requestOrder().size(), 7);
        // The six started are the manifest's first six (they reach the server in any order).
        QStringList started = m_source->requestOrder().mid(1);
        started.sort();
        QCOMPARE(started, paths.mid(0, 6));
        installer->install();
        QCOMPARE(m_source->requestCount("manifest.json"), 1);
        m_source->release();
        QTRY_VERIFY_WITH_TIMEOUT(!installer->isRunning(), 20000);
        QCOMPARE(installer->state().kind, Kind::ready);
        QStringList all = m_source->requestOrder().mid(1);
        all.sort();
        QCOMPARE(all, paths);
    }

    // An installer that goes away mid-download ends its install without touching anything.
    void destroyingTheInstallerStopsItsInstall() {
        addModel();
        m_source->publishManifest(false);
        m_source->setBehaviour("encoder.onnx", Behaviour::Held);
        auto installer = makeInstaller();
        installer->install();
        // Waits until both requests have reached the source, so the installer is destroyed in the
        // middle of a transfer.
        QTRY_COMPARE(m_source->requestCount("encoder.onnx"), 1);
        QTRY_COMPARE(m_source->requestCount("config.json"), 1);
        installer.reset();
        m_source->release();
        // The held answer is sent only after the installer is gone. Waiting for it makes sure that
        // a late reply really existed when the folder is checked.
        QTRY_COMPARE(m_source->answerCount("encoder.onnx"), 1);
        QCoreApplication::processEvents(); // where the answer would be taken up
        QVERIFY(!QFileInfo::exists(root() + "/manifest.json"));
        QVERIFY(!QFileInfo::exists(root() + "/__staging__/encoder.onnx"));
    }

    // The installer destroyed (the application quitting) while its unpacking waits for a
    // thread: the job then stops before writing, so the end of the application, which waits
    // for it, is not held for a whole model's worth of files.
    void destroyingTheInstallerStopsItsUnpacking() {
        addModel();
        m_source->publishManifest(true);
        // Occupies the pool for long jobs, so the unpacking job is queued and cannot start before
        // the hold is released.
        PoolHold held(WorkPools::longJobs());
        auto installer = makeInstaller();
        installer->install();
        QTRY_COMPARE_WITH_TIMEOUT(installer->state().kind, Kind::extractingBundle, 20000);
        installer.reset();
        held.release();
        QCoreApplication::processEvents();
        QCOMPARE(tree(root() + "/__staging__/__extracted__"), QStringList());
        QVERIFY(!QFileInfo::exists(root() + "/manifest.json"));
    }

    // A failed install touches nothing of what the install folder holds.
    void aFailedInstallKeepsTheFolder() {
        addModel();
        m_source->publishManifest(true);
        auto installer = makeInstaller();
        runInstall(*installer);
        verifyInstalled(*installer);
        const QByteArray previousManifest = readFile(root() + "/manifest.json");
        // An incomplete install reads as not installed. Otherwise the next installer would start
        // as ready and its install() would do nothing.
        QVERIFY(QFile::remove(root() + "/config.json"));

        // The new manifest asks for a file that cannot be fetched, so the run fails before
        // anything is swapped. The old manifest and encoder.onnx must still be there, byte for
        // byte.
        m_source->addModelFile("extra.bin", FakeIndicModelSource::content(100, 9));
        m_source->publishManifest(false);
        m_source->setBehaviour("extra.bin", Behaviour::NotFound);
        installer = makeInstaller();
        QCOMPARE(installer->state().kind, Kind::notInstalled);
        runInstall(*installer);
        QCOMPARE(installer->state().kind, Kind::failed);
        QCOMPARE(readFile(root() + "/manifest.json"), previousManifest);
        QCOMPARE(readFile(root() + "/encoder.onnx"), FakeIndicModelSource::content(70000, 1));
    }

    void aCorruptStoredManifestIsMovedAside() {
        addModel();
        m_source->publishManifest(true);
        runInstall(*makeInstaller());
        QVERIFY(writeFile(root() + "/manifest.json", "{ not json"));
        const auto installer = makeInstaller();
        QCOMPARE(installer->state().kind, Kind::notInstalled);
        QVERIFY(!installer->isInstalled());
        // The constructor has renamed the unreadable manifest and kept its bytes. After the new
        // install verifyInstalled() expects the exact tree, so the renamed copy has to be gone by
        // then.
        const QStringList aside =
            QDir(root()).entryList({QStringLiteral("manifest.json.corrupt-*")}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        QCOMPARE(readFile(root() + "/" + aside.first()), QByteArray("{ not json"));
        runInstall(*installer);
        verifyInstalled(*installer);
    }

    void aValidArchiveInStagingIsNotFetchedAgain() {
        addModel();
        const QJsonObject manifest = m_source->publishManifest(true);
        // The manifest pins the size and hash of the bundle, so the planted archive has to match
        // the published one byte for byte. It therefore holds the same files, added in the order
        // of modelFiles().
        TarBuilder tar;
        for (const auto& [path, content] : m_source->modelFiles())
            tar.file(path, content);
        QVERIFY(writeFile(root() + "/__staging__/bundle.tar", tar.finish()));
        const auto installer = makeInstaller();
        runInstall(*installer);
        verifyInstalled(*installer);
        QCOMPARE(m_source->requestOrder(), QStringList{"manifest.json"});
    }

    // A swap that cannot finish puts the previous installation back.
    void aFailedSwapRestoresThePreviousInstall() {
        QVERIFY(writeFile(root() + "/manifest.json", "old manifest"));
        QVERIFY(writeFile(root() + "/old/weights.bin", "old weights"));
        QVERIFY(writeFile(root() + "/__staging__/new.bin", "new"));
        const IndicInstallFolder folder(root());
        // absent.bin is listed but not staged, so the swap breaks off after new.bin. The returned
        // value tests true on failure and false on success.
        const auto failed =
            folder.swap(root() + "/__staging__", {"new.bin", "absent.bin"}, "new manifest");
        QVERIFY(failed);
        // new.bin is missing from the staging folder too: it had already been moved in, and the
        // undo removes it. A new attempt has to stage it again, as happens below.
        QCOMPARE(tree(root()),
                 (QStringList{"__staging__", "manifest.json", "old", "old/weights.bin"}));
        QCOMPARE(readFile(root() + "/manifest.json"), QByteArray("old manifest"));

        QVERIFY(writeFile(root() + "/__staging__/absent.bin", "now here"));
        QVERIFY(writeFile(root() + "/__staging__/new.bin", "new"));
        QVERIFY(!folder.swap(root() + "/__staging__", {"new.bin", "absent.bin"}, "new manifest"));
        // The folder old is not in the new list and disappears, as does the staging folder: a swap
        // replaces the whole content of the install folder.
        QCOMPARE(tree(root()), (QStringList{"absent.bin", "manifest.json", "new.bin"}));
        QCOMPARE(readFile(root() + "/manifest.json"), QByteArray("new manifest"));
    }

    void anInterruptedSwapIsUndone() {
        addModel();
        m_source->publishManifest(true);
        auto installer = makeInstaller();
        runInstall(*installer);
        verifyInstalled(*installer);
        installer.reset();
        // The process ended after the old entries went aside and one new entry came in.
        QDir rootDir(root());
        QVERIFY(rootDir.mkdir("__previous__"));
        for (const char* name : {"manifest.json", "encoder.onnx", "vocab", "config.json"})
            QVERIFY(rootDir.rename(name, QStringLiteral("__previous__/") + QLatin1String(name)));
        QVERIFY(writeFile(root() + "/encoder.onnx", "new"));
        installer = makeInstaller();
        // The undo happens during construction, before any install(). The comparison that follows
        // shows that the old encoder.onnx has replaced the planted one and that __previous__ is
        // removed.
        QCOMPARE(installer->state().kind, Kind::ready);
        verifyInstalled(*installer);
    }
};

QTEST_GUILESS_MAIN(TestIndicModelInstaller)
#include "tst_IndicModelInstaller.moc"
