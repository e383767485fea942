#pragma once

#include "stores/StoredRecording.h"

#include <QWidget>

#include <functional>
#include <optional>

class AppIconCache;
class PageToolbar;
class QVBoxLayout;
class TranscriptsViewState;

// The detail page of one recording: a toolbar with the way back and the recording's actions,
// the date and time, the recording's chips, and a card with the transcript or what its status says.
// Follows the store's current copy of the recording; every action goes to the window's state with
// the recording the page was opened for.
class TranscriptDetailView : public QWidget {
    Q_OBJECT
public:
    static const QString awaitingText;
    static const QString processingText;

    TranscriptDetailView(TranscriptsViewState& state, AppIconCache& icons,
                         std::function<void()> onBack, QWidget* parent = nullptr);

    // The recording as last drawn.
    const std::optional<StoredRecording>& shown() const { return m_shown; }

private:
    // Draws the page again when the recording or its text changed since it was last drawn.
    void refresh();
    void fillToolbar(const StoredRecording& live, const QString& text);
    void fillContent(const StoredRecording& live, const QString& text);
    void send(const struct TranscriptRowAction& action);

    TranscriptsViewState& m_state;
    AppIconCache& m_icons;
    std::function<void()> m_onBack;
    PageToolbar* m_toolbar;
    QWidget* m_content;
    QVBoxLayout* m_column;
    std::optional<StoredRecording> m_shown;
    QString m_shownText;
};
