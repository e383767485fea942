#pragma once

#include "ui/transcripts/TranscriptsPages.h"

#include <QDateTime>
#include <QPointer>
#include <QTimeZone>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class AppCoordinator;
class AppIconCache;
class EmptyTranscriptsCard;
class GlobalShortcuts;
class KeySynthesizer;
class MicrophonePermission;
class MRVPillButton;
class OneShotTimers;
class PermissionsBanner;
class QListView;
class QMenu;
class RecordingsStore;
class RowCopyStates;
class SectionHeader;
class SetAsideNotice;
class ShortcutHeroPill;
class SummaryCard;
class TranscriptListDelegate;
class TranscriptListModel;
class TranscriptsViewState;
class UserDefaults;

// The home of the transcripts window: the toolbar with the dictation pill and the page
// buttons, over one scrolling list that holds the permissions banner, the summary strip, the
// section header with its filters and the recordings by day (or the empty card). It keeps the
// filter, the expanded days and the rows' copy confirmations; everything the user asks of a
// recording or a page goes to the window through the actions it was given.
class TranscriptsHome : public QWidget {
    Q_OBJECT
public:
    struct Services {
        RecordingsStore& store;
        AppIconCache& icons;
        GlobalShortcuts& shortcuts;
        MicrophonePermission& microphone;
        KeySynthesizer& keys;
        UserDefaults& defaults;
        OneShotTimers& timers;
        std::function<bool()> openSoundSettings;
        std::function<QDateTime()> clock;
        QTimeZone zone;
    };

    static const QString summaryCollapsedKey;

    TranscriptsHome(Services services, TranscriptsViewState& state,
                    TranscriptsPages::HomeActions actions, QWidget* parent = nullptr);

    // The home of the application's window: over the window's services, the coordinator
    // driving its dictation pill.
    static QWidget* create(const WindowContext& context, TranscriptsViewState& state,
                           const TranscriptsPages::HomeActions& actions);

    // The pill shows the coordinator's phase and a click toggles its dictation.
    static void drivePill(ShortcutHeroPill& pill, AppCoordinator& coordinator);

    ShortcutHeroPill* heroPill() const { return m_hero; }
    QListView* list() const { return m_list; }
    TranscriptListModel& model() const { return *m_model; }
    TranscriptListDelegate& delegate() const { return *m_delegate; }
    PermissionsBanner* banner() const { return m_banner; }
    SummaryCard* summary() const { return m_summary; }
    SectionHeader* sectionHeader() const { return m_header; }
    EmptyTranscriptsCard* emptyCard() const { return m_empty; }
    SetAsideNotice* setAsideNotice() const { return m_notice; }
    RowCopyStates& copyStates() const { return *m_copies; }
    // The more menu while it is open.
    QMenu* moreMenu() const;
    bool summaryCollapsed() const;
    void setSummaryCollapsed(bool collapsed);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildToolbar();
    QWidget* buildTop();
    void showShortcut();
    void refreshTop();
    void showEmptyCard();
    void tellSetAside();
    int topHeight(int width) const;
    void showMore(const StoredRecording& recording, const QPoint& at);
    void rememberAnchor();
    void restoreAnchor();
    // Drops the copy confirmations of rows the list no longer holds.
    void forgetHiddenCopies();
    void repaintRow(const QUuid& id);

    Services m_services;
    TranscriptsViewState& m_state;
    TranscriptsPages::HomeActions m_actions;
    TranscriptListModel* m_model;
    RowCopyStates* m_copies;
    ShortcutHeroPill* m_hero = nullptr;
    MRVPillButton* m_import = nullptr;
    QListView* m_list = nullptr;
    TranscriptListDelegate* m_delegate = nullptr;
    QWidget* m_top = nullptr;
    SetAsideNotice* m_notice = nullptr;
    PermissionsBanner* m_banner = nullptr;
    SummaryCard* m_summary = nullptr;
    SectionHeader* m_header = nullptr;
    EmptyTranscriptsCard* m_empty = nullptr;
    QPointer<QMenu> m_moreMenu;
    int m_topHeight = -1;
    // The first item in view before the list changed, and how far down it stood.
    struct Anchor {
        std::optional<QUuid> recording;
        std::optional<QDate> day;
        int offset = 0;
    };
    std::optional<Anchor> m_anchor;
};
