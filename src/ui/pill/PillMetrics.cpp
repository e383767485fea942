#include "ui/pill/PillMetrics.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

double widthForText(const QString& text, double base, double low, double high) {
    return std::clamp(7.5 * PillMetrics::characterCount(text) + base, low, high);
}

} // namespace

int PillMetrics::characterCount(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

double PillMetrics::idealWidth(const RecordingActivityState& state,
                               const RecordingActivityState::DisplayPhase& phase) {
    using Kind = RecordingActivityState::DisplayPhase::Kind;
    switch (phase.kind()) {
    case Kind::recording:
    case Kind::hidden:
        if (!state.liveTranscript().isEmpty())
            return widthForText(state.liveTranscript(), 138, 368, 620);
        return state.isOffline() ? 404 : 360;
    case Kind::uploading:
        return 168;
    case Kind::transcribing:
        return 180;
    case Kind::refining:
        return 220;
    case Kind::cancelled:
        return 168;
    case Kind::error:
        return widthForText(phase.message(), 130, 220, 380);
    case Kind::done:
    case Kind::notice:
    case Kind::working:
        return widthForText(phase.message(), 70, 180, 340);
    }
    return 0;
}
