#pragma once

#include "app/RecordingActivityState.h"

#include <QString>

// The activity pill's width for each phase, shared by its window (which sizes itself to it)
// and its view (which fits long messages into it).
class PillMetrics {
public:
    // The number of user-perceived characters of a text.
    static int characterCount(const QString& text);

    // A notice or an error is shown whole: the pill is as wide as its message needs, up to
    // messageMaxWidth, and a longer message wraps onto up to messageLines lines of that width.
    static constexpr int messageMaxWidth = 560;
    static constexpr int messageLines = 3;

    // The pill's width in pixels for a phase. The recording phases (and hidden) read the live
    // transcript and the offline flag from the state, whatever the phase argument carries.
    static double idealWidth(const RecordingActivityState& state,
                             const RecordingActivityState::DisplayPhase& phase);
};
