#include "core/SaveFile.h"
#include "core/WorkPools.h"

#include <QCoreApplication>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <cstring>
#include <future>
#include <memory>

namespace {

QThreadPool& poolNamed(const QByteArray& name) {
    return name == "longJobs" ? WorkPools::longJobs() : WorkPools::fileWrites();
}

// The program's other part: hands the pool a write that can only start once the application
// object is being destroyed, then ends main at once, as the application does after its last
// event. The file is there afterwards only if the end of the application waits for the pool.
int endWithAWritePending(int argc, char** argv) {
    const QByteArray pool = argv[2];
    const QString path = QString::fromLocal8Bit(argv[3]);
    QCoreApplication app(argc, argv);
    auto ending = std::make_shared<std::promise<void>>();
    const std::shared_future<void> ended = ending->get_future().share();
    QObject::connect(&app, &QObject::destroyed, [ending] { ending->set_value(); });
    poolNamed(pool).start([ended, path] {
        ended.wait();
        SaveFile::write(path, QByteArrayLiteral("landed"));
    });
    return 0;
}

} // namespace

class TestWorkPools : public QObject {
    Q_OBJECT

private slots:
    // A job handed to a pool before the application ends has run when the process is gone: a
    // toggle, an export or a deletion made just before quitting still reaches the disk.
    void aJobPendingWhenTheApplicationEndsStillRuns_data() {
        QTest::addColumn<QByteArray>("pool");
        QTest::newRow("file writes") << QByteArrayLiteral("fileWrites");
        QTest::newRow("long jobs") << QByteArrayLiteral("longJobs");
    }
    void aJobPendingWhenTheApplicationEndsStillRuns() {
        QFETCH(QByteArray, pool);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("written"));
        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(
            QCoreApplication::applicationFilePath(),
            {QStringLiteral("--end-with-a-write-pending"), QString::fromLatin1(pool), path});
        QVERIFY(program.waitForFinished(20000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), QByteArrayLiteral("landed"));
    }

    // File writes run one at a time, in the order they were handed in: of two writes to one
    // file, the later one's content stays.
    void fileWritesRunOneAtATimeInOrder() {
        QThreadPool& writes = WorkPools::fileWrites();
        QMutex lock;
        QList<int> order;
        int running = 0;
        int mostAtOnce = 0;
        for (int i = 0; i < 200; ++i) {
            writes.start([&, i] {
                {
                    const QMutexLocker locked(&lock);
                    mostAtOnce = std::max(mostAtOnce, ++running);
                    order.append(i);
                }
                QThread::yieldCurrentThread();
                const QMutexLocker locked(&lock);
                --running;
            });
        }
        writes.waitForDone();
        QCOMPARE(mostAtOnce, 1);
        QCOMPARE(order.size(), 200);
        for (int i = 0; i < 200; ++i)
            QCOMPARE(order.at(i), i);
    }
};

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--end-with-a-write-pending") == 0)
        return endWithAWritePending(argc, argv);
    QCoreApplication app(argc, argv);
    TestWorkPools test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_WorkPools.moc"
