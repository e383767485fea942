#pragma once

#include "app/RecordingActivityState.h"

#include <QColor>
#include <QDateTime>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>

class AudioLevels;
class PillCapsule;
class QLabel;

// The activity pill's content: a dark capsule with the row of the current phase, its shadow
// and a transparent margin (the bleed) around it. It reads the pill's state and the input
// levels, redraws every 0.5 s so the recording clock advances, calls the state's callbacks from
// its buttons, and reports every change of what it shows (its phase key) through
// onPhaseChange so its window can resize. It never writes the state.
class RecordingActivityView : public QWidget {
    Q_OBJECT
public:
    using DisplayPhase = RecordingActivityState::DisplayPhase;
    using Clock = std::function<QDateTime()>;
    using PhaseCallback = std::function<void(const DisplayPhase&)>;

    static constexpr int timelineIntervalMs = 500;
    static constexpr int rowSpacing = 12;
    static constexpr int recordingInset = 16;
    static constexpr int inset = 18;
    static constexpr int badgeSize = 18;
    static constexpr int verticalInset = 10;
    static constexpr int phaseAnimationMs = 180;
    static constexpr int shadowRadius = 20;
    static constexpr int shadowOffset = 18;
    static constexpr double shadowOpacity = 0.45;

    RecordingActivityView(RecordingActivityState& state, AudioLevels& levels, int bleedTop,
                          int bleedBottom, int bleedH, PhaseCallback onPhaseChange,
                          QWidget* parent = nullptr);

    // Where "now" comes from for the recording clock (the system clock unless set).
    void setClock(Clock clock);
    // Without a compositor: no shadow, and the window is cut to the capsule's shape so no
    // black corners show.
    void setOpaqueFallback(bool opaque);

    // The recording clock: "m:ss" of the time since the recording started, or of the time left
    // when the recording has a duration limit.
    static QString formattedElapsed(const RecordingActivityState& state, const QDateTime& now);
    // The chip at the right of the recording row.
    static QString rightChipLabel(const RecordingActivityState& state);
    // What the pill shows, as text: a new key animates the pill and resizes its window.
    static QString phaseKey(const RecordingActivityState& state);

    // The width the capsule of the current phase takes.
    int capsuleNaturalWidth() const;
    // The capsule's rectangle and fill as drawn now.
    QRect capsuleGeometry() const;
    QColor capsuleFill() const;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void stateChanged();
    void tick();
    void rebuild(bool animated);
    void refresh();
    QWidget* buildRow(const DisplayPhase& phase);
    QWidget* buildRecordingRow();
    // The text on one line, cut to maxWidth when given, or wrapped onto up to `lines` lines of
    // that width.
    QLabel* phaseLabel(const QString& text, int maxWidth = -1, int lines = 1);
    int messageRoom(const DisplayPhase& phase) const;
    QRect targetCapsuleRect() const;
    QColor targetFill() const;
    void placeCapsule(const QRect& rect, const QColor& fill);
    void updateWindowMask();

    RecordingActivityState& m_state;
    AudioLevels& m_levels;
    int m_bleedTop;
    int m_bleedBottom;
    int m_bleedH;
    PhaseCallback m_onPhaseChange;
    Clock m_clock;
    QDateTime m_now;
    QTimer m_timeline;
    QString m_key;
    bool m_shown = false;
    bool m_opaque = false;

    PillCapsule* m_capsule = nullptr;
    QPointer<QWidget> m_row;
    QPointer<QLabel> m_textLabel;
    QPointer<QLabel> m_clockLabel;
    QPointer<QLabel> m_chipLabel;

    QVariantAnimation m_animation;
    QRect m_fromRect;
    QColor m_fromFill;
};
