/*
 * Chooses the pill's width from the phase. Phases with fixed wording have fixed widths, live
 * transcripts and the done and working messages are estimated from their character count, and
 * errors and notices are measured in the pill's font. Text-based widths are clamped, so the pill
 * neither collapses nor grows without limit.
 */
#include "ui/pill/PillMetrics.h"

#include "ui/pill/PillStyle.h"
#include "ui/pill/RecordingActivityView.h"
#include "ui/pill/RetryButton.h"

#include <QFontMetricsF>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace {

double widthForText(const QString& text, double base, double low, double high) {
    // With base 70 and limits 180 to 340, 20 characters give 150 + 70 = 220, while 40 would give
    // 370 and stop at 340.
    return std::clamp(7.5 * PillMetrics::characterCount(text) + base, low, high);
}

// The message on one line in the pill's font, with the insets, the badge and the gap after it,
// and `controls` more for what follows the message.
double messageWidth(const QString& message, double controls, double low) {
    QString line = message;
    // The width is that of one line, so breaks count as spaces.
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const double text = QFontMetricsF(PillStyle::phaseText()).horizontalAdvance(line);
    const double chrome = 2 * RecordingActivityView::inset + RecordingActivityView::badgeSize +
                          RecordingActivityView::rowSpacing + controls;
    // Rounded up so that a fraction of a pixel does not cut the text.
    return std::clamp(std::ceil(text + chrome), low, double(PillMetrics::messageMaxWidth));
}

} // namespace

int PillMetrics::characterCount(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    // Counts graphemes, so an emoji of several code units is one character. The finder returns -1
    // at the end, and empty text gives 0.
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

double PillMetrics::idealWidth(const RecordingActivityState& state,
                               const RecordingActivityState::DisplayPhase& phase) {
    using Kind = RecordingActivityState::DisplayPhase::Kind;
    switch (phase.kind()) {
    case Kind::recording:
    // A hidden pill is sized like a recording one. The state matters only in this case; the others
    // use the phase alone.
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
        // Leaves room for the retry button and the gap before it, which a notice does without.
        return messageWidth(phase.message(),
                            RecordingActivityView::rowSpacing + RetryButton::naturalSize().width(),
                            220);
    case Kind::done:
    case Kind::working:
        return widthForText(phase.message(), 70, 180, 340);
    case Kind::notice:
        return messageWidth(phase.message(), 0, 180);
    }
    return 0;
}
