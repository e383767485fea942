#include "ui/transcripts/TranscriptsPages.h"

#include "ui/kit/MRVIconButton.h"
#include "ui/kit/MRVPillButton.h"
#include "ui/transcripts/PagePlaceholder.h"
#include "ui/transcripts/TranscriptsViewState.h"

#include <QHBoxLayout>

namespace {

QWidget* homePlaceholder(const WindowContext&, TranscriptsViewState& state,
                         const TranscriptsPages::HomeActions& actions) {
    auto* page = new PagePlaceholder(QStringLiteral("Transcripts"), nullptr);
    QHBoxLayout* row = page->toolbarRow();
    row->addWidget(new MRVPillButton(QStringLiteral("Format History"),
                                     QStringLiteral("clock.arrow.circlepath"),
                                     actions.showFormatHistory));
    auto* import = new MRVPillButton(QStringLiteral("Import"),
                                     QStringLiteral("square.and.arrow.down"), actions.importAudio);
    import->setEnabled(!state.importing());
    QObject::connect(&state, &TranscriptsViewState::importingChanged, import,
                     [import, &state] { import->setEnabled(!state.importing()); });
    row->addWidget(import);
    row->addWidget(
        new MRVPillButton(QStringLiteral("Stats"), QStringLiteral("chart.bar"), actions.showStats));
    row->addWidget(new MRVIconButton(QStringLiteral("gearshape"), QStringLiteral("Settings"),
                                     actions.openSettings));
    return page;
}

} // namespace

TranscriptsPages TranscriptsPages::standard() {
    return {
        .home = homePlaceholder,
        .stats = [](const WindowContext&, Callback onBack) -> QWidget* {
            return new PagePlaceholder(QStringLiteral("Stats"), std::move(onBack));
        },
        .formatHistory = [](const WindowContext&, Callback, Callback onBack) -> QWidget* {
            return new PagePlaceholder(QStringLiteral("Format History"), std::move(onBack));
        },
    };
}
