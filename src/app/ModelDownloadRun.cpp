/*
 * Works through the queue in one coroutine, finishing each job before the next. run() awaits the
 * Whisper service directly and the Indic installer through installIndic(), where an empty result
 * means success. Call start() once: each call begins its own pass over the jobs.
 */
#include "app/ModelDownloadRun.h"

#include "app/AppSettings.h"
#include "transcription/IndicModelInstaller.h"
#include "transcription/LocalWhisperService.h"

#include <QCoro/QCoroTimer>
#include <QPointer>

#include <chrono>

using namespace std::chrono_literals;

ModelDownloadRun::ModelDownloadRun(QList<DownloadJob> jobs, LocalWhisperService& whisper,
                                   IndicModelInstaller& indic, AppSettings& settings,
                                   QObject* owner)
    : QObject(owner)
    , m_jobs(std::move(jobs))
    , m_whisper(whisper)
    , m_indic(indic)
    , m_settings(settings) {}

void ModelDownloadRun::start() {
    run();
}

QCoro::Task<> ModelDownloadRun::run() {
    // The object may be destroyed during an await, so self is tested after each one before any
    // member is touched.
    QPointer<ModelDownloadRun> self(this);
    for (int index = 0; index < m_jobs.size(); ++index) {
        emit currentIndexChanged(index);
        const DownloadJob job = m_jobs.at(index);
        std::optional<QString> failure;
        if (job.kind == DownloadJob::Kind::whisper) {
            auto load = m_whisper.ensureLoaded(*job.model);
            const auto outcome = co_await load;
            if (!self)
                co_return;
            // A value here is the failure. The setting is written only after a successful load, so
            // a failed one leaves the earlier choice standing.
            if (outcome)
                failure = outcome->message();
            else
                m_settings.setLocalWhisperModel(job.model->rawValue());
        } else {
            auto install = installIndic();
            failure = co_await install;
            if (!self)
                co_return;
        }
        if (failure) {
            emit failed(*failure);
            deleteLater();
            co_return;
        }
    }
    emit succeeded();
    deleteLater();
}

QCoro::Task<std::optional<QString>> ModelDownloadRun::installIndic() {
    QPointer<ModelDownloadRun> self(this);
    m_indic.install();
    using Kind = IndicModelInstaller::State::Kind;
    // The installer is polled through its state. self is tested first because m_indic is itself a
    // member.
    while (self && m_indic.state().kind != Kind::ready && m_indic.state().kind != Kind::failed)
        co_await QCoro::sleepFor(200ms);
    // Nothing is also returned when the object is gone; run() tests self before it reads the
    // result.
    if (!self || m_indic.state().kind == Kind::ready)
        co_return std::nullopt;
    co_return m_indic.state().message;
}
