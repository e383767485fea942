#pragma once

#include "stores/FormatHistoryEntry.h"
#include "ui/formathistory/FormatHistoryListing.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QTimeZone>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class FilterMenu;
class FormatHistoryDetail;
class FormatHistoryListModel;
class FormatHistoryStore;
class FormatRunner;
class QLabel;
class QListView;
class QStackedWidget;
class RectPillButton;
class SearchField;
class TimeFilterMenu;
struct WindowContext;

// The page of the signed-in user's format runs: search, filters, a list of pinned runs and
// day groups, the detail of one run with pin, copy, insert, re-run and delete, and clearing
// the whole history. It owns no data: it shows the format-history store and acts through the
// store and the format runs.
class FormatHistoryView : public QWidget {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    // `onBack`, when given, puts a "Transcripts" back button (and Escape) before the search.
    FormatHistoryView(const WindowContext& context, std::function<void()> onManageFormats,
                      std::function<void()> onBack, QWidget* parent = nullptr);
    // The same over the store and the format runs alone.
    FormatHistoryView(FormatHistoryStore& store, FormatRunner& formats,
                      std::function<void()> onManageFormats, std::function<void()> onBack,
                      QWidget* parent = nullptr);

    // The clock and zone that day labels, times and the time filters read.
    void setClock(Clock clock, const QTimeZone& zone);

    // The parts a test or the screenshot tool drives.
    SearchField* searchField() const { return m_search; }
    FilterMenu* formatMenu() const { return m_formatMenu; }
    TimeFilterMenu* timeMenu() const { return m_timeMenu; }
    RectPillButton* clearButton() const { return m_clear; }
    RectPillButton* manageButton() const { return m_manage; }
    QListView* listView() const { return m_list; }
    QLabel* countLabel() const { return m_count; }
    // Says that the store set an unreadable file aside, once.
    QLabel* setAsideLabel() const { return m_setAside; }
    // The detail of the run shown, or null while the detail column is empty.
    FormatHistoryDetail* detail() const { return m_detail; }
    // The titles of the empty list and the empty detail, while shown.
    QString emptyListTitle() const;
    QString emptyDetailTitle() const;
    bool isRerunning() const { return m_isRerunning; }

private:
    QWidget* buildToolbar(std::function<void()> onBack);
    QWidget* buildListColumn();
    QWidget* buildDetailColumn();
    void refresh();
    void armMidnight(const QDateTime& now);
    // Finds the runs that hold the term off the GUI thread, then refreshes; a newer search
    // replaces one under way.
    void startSearch(const QString& term, const QList<FormatHistoryEntry>& entries);
    void tellSetAside();
    void showDetail(const FormatHistoryEntry* run);
    void select(const QUuid& id);
    void rerun(const FormatHistoryEntry& entry);
    // Asks with the platform's warning dialog; true when `action` was chosen (Escape cancels).
    bool confirm(const QString& title, const QString& message, const QString& action);
    void confirmClear();
    void confirmDelete(const FormatHistoryEntry& entry);
    void performDelete(const FormatHistoryEntry& entry);
    static QCoro::Task<> runRerun(QPointer<FormatHistoryView> page, FormatRunner* formats,
                                  FormatHistoryEntry entry);
    static QCoro::Task<> runInsert(FormatRunner* formats, FormatHistoryEntry entry);

    FormatHistoryStore& m_store;
    FormatRunner& m_formats;
    std::function<void()> m_onManageFormats;
    Clock m_clock;
    QTimeZone m_zone;

    QTimer m_midnight;
    FormatHistoryListing::Filters m_filters;
    // A search over the runs' texts reads this many characters at most on the GUI thread.
    static constexpr qsizetype searchInPlaceLength = 2'000'000;
    struct SearchResult {
        QString term;
        QList<FormatHistoryEntry> entries; // the runs searched
        QSet<QUuid> matches;
    };
    std::optional<SearchResult> m_searchResult;
    std::shared_ptr<std::atomic<quint64>> m_searchGeneration =
        std::make_shared<std::atomic<quint64>>(0);
    std::optional<QUuid> m_selection;
    bool m_isRerunning = false;
    std::optional<FormatHistoryEntry> m_pendingDelete;

    SearchField* m_search = nullptr;
    FilterMenu* m_formatMenu = nullptr;
    FilterMenu* m_appMenu = nullptr;
    TimeFilterMenu* m_timeMenu = nullptr;
    RectPillButton* m_manage = nullptr;
    RectPillButton* m_clear = nullptr;
    QLabel* m_setAside = nullptr;
    QLabel* m_count = nullptr;
    QStackedWidget* m_listStack = nullptr;
    QLabel* m_emptyListTitle = nullptr;
    QLabel* m_emptyListSubtitle = nullptr;
    QListView* m_list = nullptr;
    FormatHistoryListModel* m_model = nullptr;
    QStackedWidget* m_detailStack = nullptr;
    QLabel* m_emptyDetailTitle = nullptr;
    QLabel* m_emptyDetailSubtitle = nullptr;
    FormatHistoryDetail* m_detail = nullptr;
};
