#pragma once

#include "stores/StoredRecording.h"
#include "ui/transcripts/TranscriptRowAction.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QMenu;
class QWidget;

// The pop-up menu of a transcript row's "more" tile: what can be done with the recording,
// depending on whether its audio is there and whether its transcription succeeded.
namespace MoreActionsMenu {

struct Entry {
    QString title;
    QString symbol;
    // Nothing for the separator.
    std::optional<TranscriptRowAction> action;
};

// Listen, View transcript, Copy transcript, Re-transcribe, Show in File Manager, a separator
// and Delete, each only where it applies.
QList<Entry> entries(const StoredRecording& recording);

// The menu of the entries; choosing one runs `onAction` with its action.
QMenu* build(const StoredRecording& recording,
             std::function<void(const TranscriptRowAction&)> onAction, QWidget* parent);

} // namespace MoreActionsMenu
