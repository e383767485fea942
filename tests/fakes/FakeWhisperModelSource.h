#pragma once

#include "transcription/WhisperModelSource.h"

#include <QList>

#include <memory>

// A model source driven by the test. Unheld, every fetch ends at once (with the configured
// error, or with a path of the form "/fake-models/<raw value>"); held, fetches stay pending
// until the test reports progress and ends them one by one, oldest first.
class FakeWhisperModelSource : public WhisperModelSource {
public:
    FakeWhisperModelSource();
    ~FakeWhisperModelSource() override;

    QCoro::Task<Fetched> fetch(WhisperKitModel model, Progress progress) override;

    void setHeld(bool held);
    void setError(const QString& error); // empty: fetches succeed

    [[nodiscard]] QList<WhisperKitModel> requests() const;
    [[nodiscard]] int pendingCount() const;
    void report(double fraction);         // to the oldest pending fetch
    void succeed();                       // ends the oldest pending fetch with its path
    void fail(const QString& error);      // ends the oldest pending fetch with the error
    void reportAfterEnd(double fraction); // through the handler of the fetch that ended last

    static QString pathFor(WhisperKitModel model);

private:
    struct Pending;
    QList<WhisperKitModel> m_requests;
    QList<std::shared_ptr<Pending>> m_pending;
    Progress m_lastEnded;
    bool m_held = false;
    QString m_error;
};
