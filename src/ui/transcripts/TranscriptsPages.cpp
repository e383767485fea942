/*
 * Fills the page factories with the application's real views: the home's own create function, and
 * two lambdas that allocate a view, move the callbacks into it and hand the raw pointer to the
 * caller.
 */
#include "ui/transcripts/TranscriptsPages.h"

#include "ui/formathistory/FormatHistoryView.h"
#include "ui/stats/StatsView.h"
#include "ui/transcripts/TranscriptsHome.h"

TranscriptsPages TranscriptsPages::standard() {
    return {
        .home = TranscriptsHome::create,
        .stats = [](const WindowContext& context, Callback onBack) -> QWidget* {
            return new StatsView(context, std::move(onBack));
        },
        .formatHistory = [](const WindowContext& context, Callback onManageFormats,
                            Callback onBack) -> QWidget* {
            return new FormatHistoryView(context, std::move(onManageFormats), std::move(onBack));
        },
    };
}
