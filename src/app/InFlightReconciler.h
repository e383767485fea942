#pragma once

#include "core/CancellationToken.h"
#include "stores/StoredRecording.h"
#include "transcription/MRVCloudTranscriptionEngine.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>

class MurvaneAPI;
class RecordingsStore;

// Finishes the recordings that a run left processing on the server (the application quit, or
// the run was cancelled, while the service worked on the upload): asks the service which notes
// it still processes, waits for those, and writes each recording's transcript or failure into
// the store. Shows nothing. What it starts ends when this object is destroyed, when the user
// of the store changes, or when the wait for a note ends (see MRVCloudTranscriptionEngine).
// GUI thread only.
class InFlightReconciler {
public:
    using MakeEngine = std::function<MRVCloudTranscriptionEngine()>;

    InFlightReconciler(RecordingsStore& store, MakeEngine makeEngine);
    ~InFlightReconciler();
    InFlightReconciler(const InFlightReconciler&) = delete;
    InFlightReconciler& operator=(const InFlightReconciler&) = delete;

    // Starts finishing the store's recordings still processing, as `userID` with `token`;
    // returns at once. Nothing is asked of the service when there are none.
    void reconcile(MurvaneAPI& api, const QString& userID, const QString& token);

private:
    static QCoro::Task<> run(MurvaneAPI& api, QPointer<RecordingsStore> store,
                             MakeEngine makeEngine, QString userID, QString token,
                             QList<StoredRecording> recordings, CancellationToken alive);
    static QCoro::Task<> finish(MRVCloudTranscriptionEngine engine, QPointer<RecordingsStore> store,
                                QString userID, StoredRecording recording, bool listed,
                                CancellationToken alive);

    RecordingsStore& m_store;
    MakeEngine m_makeEngine;
    CancellationToken m_alive;
};
