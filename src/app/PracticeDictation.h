#pragma once

#include "app/AppPhase.h"

// Tells from the phases of the coordinator, as they change, when a practice dictation has run:
// a change to recording, then later a change back to idle (delivered, cancelled or too short
// to keep). A run already going when watching starts counts only from its next recording.
class PracticeDictation {
public:
    // Whether this change of phase completes a practice.
    bool observe(AppPhase::Kind phase) {
        if (phase == AppPhase::Kind::recording) {
            m_enteredRecording = true;
            return false;
        }
        return phase == AppPhase::Kind::idle && m_enteredRecording;
    }

private:
    bool m_enteredRecording = false;
};
