/*
 * Shows the stored runs as a filterable list beside the details of one run, and carries out the
 * actions on them. Control runs in a circle: a filter, a click, a change in the store, the
 * midnight timer or a finished rerun updates the state and calls `refresh`, which reads the store
 * again and brings the list, menus, empty states and detail in line. Searches through long
 * histories run on the thread pool and come back through `refresh`. Searches, reruns and dialogs
 * can outlast the page, so their continuations check a QPointer before touching it.
 */
#include "ui/formathistory/FormatHistoryView.h"

#include "app/FormatRunner.h"
#include "app/WindowContext.h"
#include "stores/FormatHistoryStore.h"
#include "ui/MRVDesign.h"
#include "ui/formathistory/FilterMenu.h"
#include "ui/formathistory/FormatHistoryDetail.h"
#include "ui/formathistory/FormatHistoryListModel.h"
#include "ui/formathistory/FormatHistoryRowDelegate.h"
#include "ui/formathistory/FormatHistoryStyle.h"
#include "ui/formathistory/RectPillButton.h"
#include "ui/formathistory/SearchField.h"
#include "ui/formathistory/TimeFilterMenu.h"
#include "ui/kit/BackButton.h"
#include "ui/kit/HairlineRule.h"
#include "ui/kit/PlainLabel.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using MRVDesign::Weight;

using FormatHistoryStyle::filled;

QFont countFont() {
    QFont font = MRVDesign::monospaced(9.5, Weight::bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    return font;
}

// Lines centred in a column: the empty states of the list and of the detail. Wrapped lines
// take the column's width up to their maximum.
QWidget* centredBlock(const QList<QWidget*>& lines, int spacing, int padding) {
    auto* block = new QWidget;
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(spacing);
    column->addStretch(1);
    for (QWidget* line : lines) {
        auto* label = qobject_cast<QLabel*>(line);
        // Alignment is enough for widgets with a fixed natural width. A wrapped label would shrink
        // to its size hint under an alignment, so it goes into a row between two stretches
        // instead.
        if (!label || !label->wordWrap()) {
            column->addWidget(line, 0, Qt::AlignHCenter);
            continue;
        }
        label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        // At 1000 to 1 on either side the label takes nearly the whole row until it reaches its
        // maximum width. In a row 500 wide with a maximum of 320, the remaining 180 is split into
        // 90 left and 90 right.
        row->addWidget(label, 1000);
        row->addStretch(1);
        column->addLayout(row);
    }
    column->addStretch(1);
    return block;
}

} // namespace

FormatHistoryView::FormatHistoryView(const WindowContext& context,
                                     std::function<void()> onManageFormats,
                                     std::function<void()> onBack, QWidget* parent)
    : FormatHistoryView(context.formatHistory, context.formats, std::move(onManageFormats),
                        std::move(onBack), parent) {}

FormatHistoryView::FormatHistoryView(FormatHistoryStore& store, FormatRunner& formats,
                                     std::function<void()> onManageFormats,
                                     std::function<void()> onBack, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_formats(formats)
    , m_onManageFormats(std::move(onManageFormats))
    , m_clock(&QDateTime::currentDateTimeUtc)
    , m_zone(QTimeZone::systemTimeZone()) {
    filled(this, MRVDesign::cream);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(buildToolbar(std::move(onBack)));
    page->addWidget(new HairlineRule(Qt::Horizontal));
    auto* columns = new QHBoxLayout;
    columns->setSpacing(0);
    columns->addWidget(buildListColumn());
    columns->addWidget(new HairlineRule(Qt::Vertical));
    columns->addWidget(buildDetailColumn(), 1);
    page->addLayout(columns, 1);

    // Fires once per arming; the `refresh` it triggers arms it for the following midnight.
    m_midnight.setSingleShot(true);
    connect(&m_midnight, &QTimer::timeout, this, &FormatHistoryView::refresh);
    connect(&m_store, &FormatHistoryStore::entriesChanged, this, &FormatHistoryView::refresh);
    connect(&m_store, &FormatHistoryStore::setAsideFileChanged, this,
            &FormatHistoryView::tellSetAside);
    // Both calls need the widgets built above. The second one picks up a file that was set aside
    // before this page was connected to the signal.
    refresh();
    tellSetAside();
}

void FormatHistoryView::tellSetAside() {
    // Runs at construction and again on each signal from the store; without a file it leaves the
    // label as it is. The message is put on the page before the store is told that it was
    // acknowledged.
    const std::optional<QString> file = m_store.setAsideFile();
    if (!file)
        return;
    m_setAside->setText(QStringLiteral("Your format history could not be read. The file was kept "
                                       "as ") +
                        QDir::toNativeSeparators(*file) + QStringLiteral("."));
    m_setAside->show();
    m_store.acknowledgeSetAside();
}

void FormatHistoryView::setClock(Clock clock, const QTimeZone& zone) {
    m_clock = std::move(clock);
    m_zone = zone;
    // The delegate keeps its own copy of the zone for the clock times in the rows. The cast relies
    // on `buildListColumn` having installed this very delegate.
    static_cast<FormatHistoryRowDelegate*>(m_list->itemDelegate())->setZone(zone);
    refresh();
}

QWidget* FormatHistoryView::buildToolbar(std::function<void()> onBack) {
    auto* toolbar = filled(new QWidget, MRVDesign::cream);
    // Narrower than its items, the toolbar is cut at the right rather than widening the page.
    toolbar->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(toolbar);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(9);
    // An empty callback means there is nowhere to go back to, so the button is left out.
    if (onBack)
        row->addWidget(new BackButton(QStringLiteral("Transcripts"), std::move(onBack)));
    m_search = new SearchField;
    m_search->setFixedWidth(200);
    row->addWidget(m_search);
    m_formatMenu = new FilterMenu(QStringLiteral("All formats"));
    row->addWidget(m_formatMenu);
    m_appMenu = new FilterMenu(QStringLiteral("All apps"));
    row->addWidget(m_appMenu);
    m_timeMenu = new TimeFilterMenu;
    row->addWidget(m_timeMenu);
    row->addStretch(1);
    m_manage = new RectPillButton(QStringLiteral("Manage formats"),
                                  QStringLiteral("square.grid.2x2"), {}, m_onManageFormats);
    row->addWidget(m_manage);
    m_clear = new RectPillButton(QStringLiteral("Clear history…"), QStringLiteral("trash"),
                                 {.danger = true}, [this] { confirmClear(); });
    row->addWidget(m_clear);

    // Each handler below writes its own field of `m_filters` and lets `refresh` apply all of them
    // together, so a change to one filter keeps the others.
    connect(m_search, &SearchField::textChanged, this, [this](const QString& text) {
        m_filters.query = text;
        refresh();
    });
    connect(m_formatMenu, &FilterMenu::selectionChosen, this, [this](const QString& title) {
        m_filters.formatFilter = title;
        refresh();
    });
    connect(m_appMenu, &FilterMenu::selectionChosen, this, [this](const QString& app) {
        m_filters.appFilter = app;
        refresh();
    });
    connect(m_timeMenu, &TimeFilterMenu::selectionChosen, this, [this](FormatTimeFilter time) {
        m_filters.timeFilter = time;
        refresh();
    });
    return toolbar;
}

QWidget* FormatHistoryView::buildListColumn() {
    auto* column = filled(new QWidget, MRVDesign::cream);
    column->setFixedWidth(380);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_setAside = plainLabel({}, MRVDesign::gabarito(11.5, Weight::semibold), MRVDesign::red);
    // The message contains a file path of unknown length, so it has to wrap within the fixed
    // column.
    m_setAside->setWordWrap(true);
    m_setAside->setContentsMargins(16, 10, 16, 0);
    m_setAside->hide();
    layout->addWidget(m_setAside);

    auto* countLine = new QHBoxLayout;
    countLine->setContentsMargins(16, 11, 16, 8);
    m_count = plainLabel({}, countFont(), MRVDesign::inkMute);
    countLine->addWidget(m_count);
    countLine->addStretch(1);
    countLine->addWidget(plainLabel(QStringLiteral("Kept ") + QString::asprintf("%lld", 30LL) +
                                        QStringLiteral(" days"),
                                    countFont(), MRVDesign::inkMute));
    layout->addLayout(countLine);

    // The order of adding counts: page 0 is the empty state and page 1 the list, and `refresh` and
    // `emptyListTitle` use these numbers.
    m_listStack = new QStackedWidget;
    m_emptyListTitle = plainLabel({}, MRVDesign::gabarito(13, Weight::heavy), MRVDesign::ink);
    m_emptyListSubtitle =
        plainLabel({}, MRVDesign::gabarito(12, Weight::regular), MRVDesign::inkMute);
    m_emptyListSubtitle->setAlignment(Qt::AlignHCenter);
    m_emptyListSubtitle->setWordWrap(true);
    m_listStack->addWidget(centredBlock({m_emptyListTitle, m_emptyListSubtitle}, 6, 24));

    m_list = new QListView;
    m_model = new FormatHistoryListModel(this);
    m_list->setModel(m_model);
    // The list is the parent because the delegate's `itemTextFit` finds its view that way.
    m_list->setItemDelegate(new FormatHistoryRowDelegate(m_zone, m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    // The view's own selection is switched off; the selected run is held as an id in `m_selection`
    // and handed to the model, which the delegate asks when painting. This way the selection does
    // not depend on row numbers, which change with each filter.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Tracking reports moves without a pressed button, which the delegate's hover background
    // depends on.
    m_list->setMouseTracking(true);
    m_list->viewport()->setAttribute(Qt::WA_Hover);
    // Rows are laid out 200 at a time with the event loop running in between, since each row's
    // height needs text measuring.
    m_list->setLayoutMode(QListView::Batched);
    m_list->setBatchSize(200);
    QPalette palette = m_list->palette();
    // Base is the role an item view fills its viewport with, so `filled`, which sets Window, would
    // not do here.
    palette.setColor(QPalette::Base, MRVDesign::cream);
    m_list->setPalette(palette);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex& index) {
        // A section label has no run, so a click on it does nothing.
        if (const FormatHistoryEntry* run = m_model->rowAt(index.row()).run)
            select(run->id);
    });
    m_listStack->addWidget(m_list);
    layout->addWidget(m_listStack, 1);
    return column;
}

QWidget* FormatHistoryView::buildDetailColumn() {
    m_detailStack = new QStackedWidget;
    // The stack ignores its contents' preferred width, so a wide detail cannot push the page
    // wider. Page 0, added below, is the empty state that `showDetail` returns to.
    m_detailStack->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    filled(m_detailStack, MRVDesign::paper);
    auto* emoji = plainLabel(QStringLiteral("\U0001F5C2"), MRVDesign::system(32, Weight::regular),
                             MRVDesign::ink);
    m_emptyDetailTitle = plainLabel({}, MRVDesign::gabarito(16, Weight::heavy), MRVDesign::ink);
    m_emptyDetailSubtitle =
        plainLabel({}, MRVDesign::gabarito(12.5, Weight::regular), MRVDesign::inkMute);
    m_emptyDetailSubtitle->setAlignment(Qt::AlignHCenter);
    m_emptyDetailSubtitle->setWordWrap(true);
    m_emptyDetailSubtitle->setMaximumWidth(320);
    m_detailStack->addWidget(
        centredBlock({emoji, m_emptyDetailTitle, m_emptyDetailSubtitle}, 10, 40));
    return m_detailStack;
}

QString FormatHistoryView::emptyListTitle() const {
    // The label's text is set on each completed refresh, even while the list is in front, so the
    // visible page decides whether there is a title to report.
    return m_listStack->currentIndex() == 0 ? m_emptyListTitle->text() : QString();
}

QString FormatHistoryView::emptyDetailTitle() const {
    return m_detail ? QString() : m_emptyDetailTitle->text();
}

void FormatHistoryView::refresh() {
    using namespace FormatHistoryListing;
    const QList<FormatHistoryEntry> entries = m_store.entries();
    const QDateTime now = m_clock();
    // Armed before the early return below, so the timer keeps running while a search is still out.
    armMidnight(now);
    const QString term = searchTerm(m_filters.query);
    const QSet<QUuid>* matches = nullptr;
    // Short histories leave `matches` null and `filtered` gets only the filters. Long ones need a
    // result made for the same term and the same list; `isSharedWith` compares the storage and not
    // the contents, so a list the store has changed since then is searched again.
    if (!term.isEmpty() && searchedLength(entries) > searchInPlaceLength) {
        if (!m_searchResult || m_searchResult->term != term ||
            !m_searchResult->entries.isSharedWith(entries)) {
            // The list stays as it is until the search comes back.
            startSearch(term, entries);
            return;
        }
        matches = &m_searchResult->matches;
    }
    const Runs runs = filtered(entries, m_filters, now, m_zone, matches);
    // Tells an empty history from one whose runs are all filtered out; `runs` is empty in both
    // cases, and the texts below differ.
    const bool hasRuns = !entries.isEmpty();

    m_count->setText(countText(runs.size()));
    // The choices come from all entries and not from the filtered runs, so picking one format or
    // application does not remove the others from the menus.
    m_formatMenu->setOptions(formatOptions(entries));
    m_appMenu->setOptions(appOptions(entries));
    m_clear->setEnabled(hasRuns);

    m_emptyListTitle->setText(hasRuns ? QStringLiteral("No matches")
                                      : QStringLiteral("No formats run yet"));
    m_emptyListSubtitle->setText(
        hasRuns ? QStringLiteral("Adjust your search or filters.")
                : QStringLiteral("Run a format with Ctrl+Alt+1–9 and it'll show up here."));
    m_emptyDetailTitle->setText(hasRuns ? QStringLiteral("Nothing to show")
                                        : QStringLiteral("Nothing formatted yet"));
    m_emptyDetailSubtitle->setText(
        hasRuns ? QStringLiteral("Adjust your search or filters to see generated formats again.")
                : QStringLiteral("Select some text anywhere and press Ctrl+Alt+1 through "
                                 "Ctrl+Alt+9 to run one of your formats on it."));

    // `m_selection` is only read here. A selected run that a filter hides is therefore remembered
    // and can be selected again once the filter is lifted.
    const FormatHistoryEntry* selected = selectedEntry(runs, m_selection);
    m_model->setSelectedID(selected ? std::optional<QUuid>(selected->id) : std::nullopt);
    m_model->setRows(entries, rows(runs, now, m_zone));
    m_listStack->setCurrentIndex(runs.isEmpty() ? 0 : 1);
    showDetail(selected);
}

void FormatHistoryView::armMidnight(const QDateTime& now) {
    // "Today", "Yesterday" and the time filters move on at the next local midnight.
    const QDateTime local = now.toTimeZone(m_zone);
    const QDateTime midnight = local.date().addDays(1).startOfDay(m_zone);
    m_midnight.start(static_cast<int>(std::clamp<qint64>(local.msecsTo(midnight), 1, 86'400'000)));
}

void FormatHistoryView::startSearch(const QString& term, const QList<FormatHistoryEntry>& entries) {
    // Each search takes the next number and makes the earlier ones outdated. If one term gets
    // number 4 and the next keystroke number 5, the result of 4 is dropped even if it arrives
    // last. The counter is shared by pointer, so a worker can read it after the page is gone.
    const quint64 generation = ++*m_searchGeneration;
    const std::shared_ptr<std::atomic<quint64>> latest = m_searchGeneration;
    const QPointer<FormatHistoryView> self(this);
    // The term and the entries are captured as copies, so the worker reads nothing from the page.
    QThreadPool::globalInstance()->start([self, latest, generation, term, entries] {
        // A search that was overtaken while waiting in the queue ends here without doing the work.
        if (*latest != generation)
            return;
        QSet<QUuid> matches = FormatHistoryListing::searchMatches(entries, term);
        // Through the application object: the page may be gone by now.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, latest, generation, term, entries, matches = std::move(matches)] {
                // Checked again because a newer search may have started, or the page may have
                // closed, while this one was running.
                if (!self || *latest != generation)
                    return;
                // The result is stored with its term and entries so that `refresh` can check it
                // against the present state; if the store has changed meanwhile, that call starts
                // another search.
                self->m_searchResult = SearchResult{term, entries, matches};
                self->refresh();
            },
            Qt::QueuedConnection);
    });
}

void FormatHistoryView::showDetail(const FormatHistoryEntry* run) {
    if (!run) {
        // The call can come from one of the detail's own buttons, for example through
        // `performDelete`, so the widget is deleted only after control is back in the event loop.
        if (m_detail) {
            m_detailStack->removeWidget(m_detail);
            m_detail->deleteLater();
            m_detail = nullptr;
        }
        m_detailStack->setCurrentIndex(0);
        return;
    }
    // The same run keeps its widget and only gets new values, so a refresh does not rebuild the
    // detail each time.
    if (m_detail && m_detail->entry().id == run->id) {
        m_detail->update(*run, m_isRerunning, m_clock());
        return;
    }
    // The actions below keep the id and not `run`, and look the entry up when they are used. They
    // thus work on the text as it is stored then, and the ones that need the entry do nothing once
    // it has been deleted.
    const QUuid id = run->id;
    const auto current = [this, id]() -> std::optional<FormatHistoryEntry> {
        for (const FormatHistoryEntry& entry : m_store.entries())
            if (entry.id == id)
                return entry;
        return std::nullopt;
    };
    FormatHistoryDetail::Actions actions{
        .togglePin = [this, id] { m_store.togglePin(id); },
        .copy =
            [current] {
                if (const auto entry = current()) {
                    QClipboard* clipboard = QGuiApplication::clipboard();
                    clipboard->clear();
                    clipboard->setText(entry->resultText);
                }
            },
        .insert =
            [this, current] {
                if (const auto entry = current())
                    runInsert(&m_formats, *entry);
            },
        .rerun =
            [this, current] {
                if (const auto entry = current())
                    rerun(*entry);
            },
        .remove =
            [this, current] {
                if (const auto entry = current())
                    confirmDelete(*entry);
            },
    };
    auto* detail =
        new FormatHistoryDetail(*run, m_isRerunning, std::move(actions), m_clock(), m_zone);
    if (m_detail) {
        m_detailStack->removeWidget(m_detail);
        m_detail->deleteLater();
    }
    m_detail = detail;
    m_detailStack->addWidget(m_detail);
    m_detailStack->setCurrentWidget(m_detail);
}

void FormatHistoryView::select(const QUuid& id) {
    m_selection = id;
    refresh();
}

void FormatHistoryView::rerun(const FormatHistoryEntry& entry) {
    // One rerun at a time for the whole page, whichever run it belongs to. The flag is set before
    // `refresh` so that the detail already shows the running state, and `runRerun` clears it.
    if (m_isRerunning)
        return;
    m_isRerunning = true;
    refresh();
    runRerun(QPointer<FormatHistoryView>(this), &m_formats, entry);
}

QCoro::Task<> FormatHistoryView::runRerun(QPointer<FormatHistoryView> page, FormatRunner* formats,
                                          FormatHistoryEntry entry) {
    // The parameters are taken by value because the coroutine goes on after its caller has
    // returned, when a reference to the entry would dangle. The runner is passed separately, so it
    // is reached without going through the page.
    QCoro::Task<bool> running = formats->rerun(std::move(entry));
    co_await running;
    // The page may have been closed during the wait. The boolean result is not looked at: the flag
    // is cleared whether the rerun gave true or false.
    if (!page)
        co_return;
    page->m_isRerunning = false;
    page->refresh();
}

// Takes no page, since nothing on it has to change afterwards; the entry is a copy for the same
// reason as in `runRerun`.
QCoro::Task<> FormatHistoryView::runInsert(FormatRunner* formats, FormatHistoryEntry entry) {
    QCoro::Task<> inserting = formats->insertResult(std::move(entry));
    co_await inserting;
}

bool FormatHistoryView::confirm(const QString& title, const QString& message,
                                const QString& action) {
    // `exec` runs its own event loop, in which the page can be destroyed and the box with it as
    // its child. The QPointer makes that visible afterwards.
    const QPointer<QMessageBox> box =
        new QMessageBox(QMessageBox::Warning, title, title, QMessageBox::NoButton, this);
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(message);
    QPushButton* confirmed = box->addButton(action, QMessageBox::DestructiveRole);
    QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    // Both Enter and Escape lead to Cancel, so the destructive button has to be chosen on purpose.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    box->exec();
    // The page is gone as well in this case, so no member may be touched from here on; false
    // counts as not confirmed.
    if (!box)
        return false;
    const bool chosen = box->clickedButton() == confirmed;
    delete box;
    return chosen;
}

void FormatHistoryView::confirmClear() {
    // Needed because `confirm` can return after the page was destroyed; the members are used only
    // after this has been checked.
    const QPointer<FormatHistoryView> self(this);
    const bool chosen =
        confirm(QStringLiteral("Clear all format history?"),
                QStringLiteral("This removes every saved result, including pinned ones. You "
                               "can't undo this."),
                QStringLiteral("Clear History"));
    if (!self || !chosen)
        return;
    m_store.clearAll();
    // The selected entry no longer exists. The store's signal may already have caused a refresh
    // with the old selection, so another one follows the reset.
    m_selection.reset();
    refresh();
}

void FormatHistoryView::confirmDelete(const FormatHistoryEntry& entry) {
    m_pendingDelete = entry;
    const QPointer<FormatHistoryView> self(this);
    const bool chosen =
        confirm(QStringLiteral("Delete this result?"),
                QStringLiteral("This removes the saved result. You can't undo this."),
                QStringLiteral("Delete"));
    if (!self)
        return;
    // `performDelete` receives a reference into `m_pendingDelete` itself, and clears that member
    // before it returns.
    if (chosen && m_pendingDelete)
        performDelete(*m_pendingDelete);
    m_pendingDelete.reset();
}

void FormatHistoryView::performDelete(const FormatHistoryEntry& entry) {
    // Only the deleted run's own selection is dropped; deleting another run leaves it as it is.
    if (m_selection == entry.id)
        m_selection.reset();
    m_store.deleteEntry(entry);
    // `entry` may refer to this very member, so the reset has to stay behind the last use of
    // `entry`.
    m_pendingDelete.reset();
    refresh();
}
