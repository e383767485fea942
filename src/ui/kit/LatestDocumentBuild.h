#pragma once

#include <QObject>
#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>

class QTextDocument;

// Builds a text document for a widget off the GUI thread and hands over only the one asked for
// last. A build that a newer request has replaced is skipped if it has not started, and one
// that has started can ask `stale()` and give up; its document never reaches the widget. Builds
// of every widget share two threads.
class LatestDocumentBuild {
public:
    // Whether a newer request (or the owner's end) has replaced this build.
    using Stale = std::function<bool()>;
    // Runs on a worker thread; may return nothing when it gave up.
    using Build = std::function<std::unique_ptr<QTextDocument>(const Stale& stale)>;
    // Runs on the owner's thread with the finished document, unless a newer request came.
    using Done = std::function<void(std::shared_ptr<QTextDocument> document)>;

    explicit LatestDocumentBuild(QObject* owner);
    ~LatestDocumentBuild();
    LatestDocumentBuild(const LatestDocumentBuild&) = delete;
    LatestDocumentBuild& operator=(const LatestDocumentBuild&) = delete;

    void start(Build build, Done done);
    // Drops the build under way, if any.
    void cancel();

    // Waits until every build of every widget has ended, its document (if any) queued for the
    // GUI thread; false on time-out. For tests that check what a widget shows in the end.
    static bool waitForAll(int timeoutMs);

private:
    QPointer<QObject> m_owner;
    std::shared_ptr<std::atomic<quint64>> m_generation;
};
