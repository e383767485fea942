#include "ui/kit/LatestDocumentBuild.h"

#include <QCoreApplication>
#include <QTextDocument>
#include <QThread>
#include <QThreadPool>

namespace {

// Two threads: a build is bounded (or gives up once stale), so a newer request waits for at most
// a short build ahead of it.
QThreadPool& documentBuildPool() {
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(2);
        return p;
    }();
    return *pool;
}

} // namespace

LatestDocumentBuild::LatestDocumentBuild(QObject* owner)
    : m_owner(owner)
    , m_generation(std::make_shared<std::atomic<quint64>>(0)) {}

LatestDocumentBuild::~LatestDocumentBuild() {
    cancel();
}

void LatestDocumentBuild::cancel() {
    ++*m_generation;
}

bool LatestDocumentBuild::waitForAll(int timeoutMs) {
    return documentBuildPool().waitForDone(timeoutMs);
}

void LatestDocumentBuild::start(Build build, Done done) {
    const quint64 generation = ++*m_generation;
    const std::shared_ptr<std::atomic<quint64>> latest = m_generation;
    const QPointer<QObject> owner = m_owner;
    QThread* gui = owner->thread();
    documentBuildPool().start(
        [owner, latest, generation, gui, build = std::move(build), done = std::move(done)] {
            const Stale stale = [latest, generation] { return *latest != generation; };
            if (stale())
                return;
            std::shared_ptr<QTextDocument> document = build(stale);
            if (!document || stale())
                return;
            document->moveToThread(gui);
            // Through the application object, which outlives the owner: whether the owner is
            // still there is asked on the GUI thread, where it lives and dies.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [owner, stale, done, document]() mutable {
                    if (owner && !stale())
                        done(std::move(document));
                },
                Qt::QueuedConnection);
        });
}
