#pragma once

#include "app/ModelDownloadPlan.h"
#include "ui/onboarding/OnboardingPage.h"

class AppSettings;
class OnbDownloadButton;
class OnbFactCell;
class OnbProgressBar;
class IndicModelInstaller;
class LocalWhisperService;
class ModelDownloadRun;
class OnboardingCoordinator;
class OnboardingPrimaryButton;
class QLabel;
class QVBoxLayout;

// The offline models page: the models the chosen languages need, what is still missing, its
// size and a rough time, and a download of the missing ones, one after another. The run
// belongs to `runOwner` (kept by the application), so it goes on when the page is left.
class OnbDownloadStep : public OnboardingPage {
    Q_OBJECT
public:
    OnbDownloadStep(OnboardingCoordinator& coordinator, AppSettings& settings,
                    LocalWhisperService& whisper, IndicModelInstaller& indic, QObject& runOwner,
                    QWidget* parent = nullptr);

    QAbstractButton* defaultButton() const override;

    const ModelDownloadPlan& plan() const { return m_plan; }
    bool isDownloading() const { return m_isDownloading; }
    bool isFinished() const { return m_finished; }
    // The run's progress of the job now running, 0 to 1.
    double currentProgress() const;
    // The message of the last failed run (empty: none).
    QString failureMessage() const { return m_failure; }

    // What "Download now" does.
    void startRun();

private:
    void rebuildQueue();
    void refresh();
    void refreshProgress();

    OnboardingCoordinator& m_coordinator;
    AppSettings& m_settings;
    LocalWhisperService& m_whisper;
    IndicModelInstaller& m_indic;
    QObject& m_runOwner;

    ModelDownloadPlan m_plan;
    int m_currentIndex = -1;
    bool m_isDownloading = false;
    bool m_finished = false;
    QString m_failure;

    QVBoxLayout* m_bullets = nullptr;
    QWidget* m_secondBullet = nullptr;
    OnbFactCell* m_leftFact = nullptr;
    OnbFactCell* m_rightFact = nullptr;
    QWidget* m_note = nullptr;
    QLabel* m_noteText = nullptr;
    QWidget* m_progressBlock = nullptr;
    OnbProgressBar* m_bar = nullptr;
    QLabel* m_jobLabel = nullptr;
    QLabel* m_percent = nullptr;
    OnbDownloadButton* m_button = nullptr;
    QWidget* m_busy = nullptr;
    QWidget* m_skip = nullptr;
    QLabel* m_error = nullptr;
    OnboardingPrimaryButton* m_continue = nullptr;
};
