#include "ui/transcripts/MoreActionsMenu.h"

#include "ui/MRVDesign.h"
#include "ui/SymbolIcons.h"

#include <QMenu>

namespace MoreActionsMenu {

QList<Entry> entries(const StoredRecording& recording) {
    const bool audio = !recording.fileName.isEmpty();
    const std::optional<QString> transcript = recording.status.transcript();
    QList<Entry> list;
    if (audio)
        list << Entry{QStringLiteral("Listen"), QStringLiteral("play.fill"),
                      TranscriptRowAction::listen()};
    if (transcript) {
        list << Entry{QStringLiteral("View transcript"), QStringLiteral("doc.text"),
                      TranscriptRowAction::viewTranscript(*transcript)};
        list << Entry{QStringLiteral("Copy transcript"), QStringLiteral("doc.on.doc"),
                      TranscriptRowAction::copyTranscript(*transcript)};
    }
    if (audio) {
        list << Entry{QStringLiteral("Re-transcribe"), QStringLiteral("arrow.clockwise"),
                      TranscriptRowAction::retry()};
        list << Entry{QStringLiteral("Show in File Manager"), QStringLiteral("folder"),
                      TranscriptRowAction::reveal()};
    }
    list << Entry{{}, {}, std::nullopt};
    list << Entry{QStringLiteral("Delete"), QStringLiteral("trash"),
                  TranscriptRowAction::deleteRecording()};
    return list;
}

QMenu* build(const StoredRecording& recording,
             std::function<void(const TranscriptRowAction&)> onAction, QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The rule before "Delete" is drawn also when nothing precedes it (a failed recording
    // whose audio is gone), as the list of entries says; a menu would drop it by default.
    menu->setSeparatorsCollapsible(false);
    for (const Entry& entry : entries(recording)) {
        if (!entry.action) {
            menu->addSeparator();
            continue;
        }
        const bool destructive = entry.action->kind == TranscriptRowAction::Kind::deleteRecording;
        QAction* action = menu->addAction(
            SymbolIcons::icon(entry.symbol, destructive ? MRVDesign::red : MRVDesign::ink),
            entry.title);
        const TranscriptRowAction chosen = *entry.action;
        QObject::connect(action, &QAction::triggered, menu,
                         [onAction, chosen] { onAction(chosen); });
    }
    return menu;
}

} // namespace MoreActionsMenu
