#pragma once

#include "app/ModelDownloadPlan.h"

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

class AppSettings;
class IndicModelInstaller;
class LocalWhisperService;

// Fetches a queue of models one after another through the application's Whisper service and
// Indic installer, and makes each loaded Whisper model the offline setting. Its parent is an
// object the application keeps, so a run goes on when the page that started it is gone; it
// deletes itself when it ends. GUI thread only.
class ModelDownloadRun : public QObject {
    Q_OBJECT
public:
    ModelDownloadRun(QList<DownloadJob> jobs, LocalWhisperService& whisper,
                     IndicModelInstaller& indic, AppSettings& settings, QObject* owner);

    // Starts the run; returns at once.
    void start();

signals:
    void currentIndexChanged(int index);
    // Every job is in place.
    void succeeded();
    // A job failed: the run stops there; the message is the service's own.
    void failed(const QString& message);

private:
    QCoro::Task<> run();
    QCoro::Task<std::optional<QString>> installIndic();

    QList<DownloadJob> m_jobs;
    LocalWhisperService& m_whisper;
    IndicModelInstaller& m_indic;
    AppSettings& m_settings;
};
