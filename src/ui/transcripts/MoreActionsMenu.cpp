#include "ui/transcripts/MoreActionsMenu.h"

#include "ui/MRVDesign.h"
#include "ui/SymbolIcons.h"
#include "ui/kit/HairlineRule.h"

#include <QMenu>
#include <QVBoxLayout>
#include <QWidgetAction>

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
    for (const Entry& entry : entries(recording)) {
        if (!entry.action) {
            // The rule before "Delete" is drawn also when nothing precedes it (a failed
            // recording whose audio is gone), as the list of entries says: the style gives a
            // separator that comes first no room, so the rule is a line of its own.
            auto* rule = new QWidgetAction(menu);
            auto* line = new QWidget;
            line->setMinimumWidth(1); // a menu leaves out an item of no width
            auto* column = new QVBoxLayout(line);
            column->setContentsMargins(0, 4, 0, 4);
            column->addWidget(new HairlineRule);
            rule->setDefaultWidget(line);
            rule->setObjectName(QStringLiteral("mrv.transcripts.moreMenuRule"));
            menu->addAction(rule);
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
