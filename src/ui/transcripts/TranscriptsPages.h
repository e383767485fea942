#pragma once

#include "ui/transcripts/TranscriptRowAction.h"

#include <functional>

class QWidget;
class TranscriptsViewState;
struct StoredRecording;
struct WindowContext;

// The pages that the transcripts window hosts but does not draw: the home under every other
// layer, the statistics page and the format-history page. The window builds a page when it
// opens and destroys it when it closes; each factory is the one place that names the page.
struct TranscriptsPages {
    using Callback = std::function<void()>;

    // What the home asks of the window.
    struct HomeActions {
        std::function<void(const StoredRecording&)> open;
        std::function<void(const TranscriptRowAction&, const StoredRecording&)> act;
        Callback importAudio;
        Callback showStats;
        Callback showFormatHistory;
        Callback openSettings;
    };

    std::function<QWidget*(const WindowContext&, TranscriptsViewState&, const HomeActions&)> home;
    std::function<QWidget*(const WindowContext&, Callback onBack)> stats;
    std::function<QWidget*(const WindowContext&, Callback onManageFormats, Callback onBack)>
        formatHistory;

    // The application's pages.
    static TranscriptsPages standard();
};
