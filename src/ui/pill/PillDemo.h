#pragma once

#include "app/AppPhase.h"
#include "app/RecordingActivityState.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

class AudioLevels;
class RecordingActivityPresenter;

// A development aid: steps the activity pill, and whatever follows the dictation phase, through
// every phase with made-up levels, holding each outcome as long as a real run shows it.
class PillDemo : public QObject {
    Q_OBJECT
public:
    struct Step {
        QString name{};
        AppPhase appPhase;
        RecordingActivityState::DisplayPhase pill;
        bool offline = false;
        QString liveTranscript{};
        std::optional<double> durationLimit{};
        int holdMs = 0;
        // The pill slides away at the end of the step, as after an outcome.
        bool hideAfter = false;
    };

    static QList<Step> steps();

    PillDemo(RecordingActivityState& state, RecordingActivityPresenter& pill, AudioLevels& levels,
             std::function<void(const AppPhase&)> onAppPhase, QObject* parent = nullptr);

    void start();

signals:
    // A step is on screen (after its pill settled).
    void stepShown(int index, const QString& name);
    void finished();

private:
    void show(int index);

    RecordingActivityState& m_state;
    RecordingActivityPresenter& m_pill;
    AudioLevels& m_levels;
    std::function<void(const AppPhase&)> m_onAppPhase;
    QList<Step> m_steps;
    QTimer m_levelTimer;
    int m_tick = 0;
};
