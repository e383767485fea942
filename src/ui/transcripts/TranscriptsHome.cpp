/*
 * Builds the home page as a toolbar over one list view, whose row 0 is a block of ordinary widgets
 * while the delegate lays out and paints the recordings below it. Signals from the store, the
 * shortcuts and the model lead to small refresh methods, each of which reads the current state
 * again. A filter click goes to the model first and returns to the header through the model's
 * signal. When items are replaced or shifted, rememberAnchor runs before and restoreAnchor after,
 * so the view does not jump. The widgets must exist before the signals are connected, because the
 * handlers use them without null checks.
 */
#include "ui/transcripts/TranscriptsHome.h"

#include "app/AppCoordinator.h"
#include "app/AppSettings.h"
#include "app/GlobalShortcuts.h"
#include "app/HotkeyName.h"
#include "app/OneShotTimers.h"
#include "app/WindowContext.h"
#include "core/UserDefaults.h"
#include "platform/SystemSettingsOpener.h"
#include "stores/RecordingsStore.h"
#include "ui/MRVDesign.h"
#include "ui/kit/MRVIconButton.h"
#include "ui/kit/MRVPillButton.h"
#include "ui/transcripts/EmptyTranscriptsCard.h"
#include "ui/transcripts/MoreActionsMenu.h"
#include "ui/transcripts/PageToolbar.h"
#include "ui/transcripts/PermissionsBanner.h"
#include "ui/transcripts/RowCopyStates.h"
#include "ui/transcripts/SectionHeader.h"
#include "ui/transcripts/SetAsideNotice.h"
#include "ui/transcripts/ShortcutHeroPill.h"
#include "ui/transcripts/SummaryCard.h"
#include "ui/transcripts/TranscriptListDelegate.h"
#include "ui/transcripts/TranscriptListModel.h"
#include "ui/transcripts/TranscriptsViewState.h"

#include <QEvent>
#include <QListView>
#include <QMenu>
#include <QScrollBar>
#include <QVBoxLayout>

const QString TranscriptsHome::summaryCollapsedKey = QStringLiteral("mrv.summaryCollapsed");

// The initialisers read m_services, not the moved-from parameter, so m_services must stay declared
// before m_model and m_copies in the class.
TranscriptsHome::TranscriptsHome(Services services, TranscriptsViewState& state,
                                 TranscriptsPages::HomeActions actions, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_state(state)
    , m_actions(std::move(actions))
    , m_model(new TranscriptListModel(m_services.store, m_services.clock, m_services.zone, this))
    , m_copies(new RowCopyStates(m_services.timers, this)) {
    setObjectName(QStringLiteral("mrv.transcripts.home"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildToolbar());

    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("mrv.transcripts.list"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->verticalScrollBar()->setSingleStep(24);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setResizeMode(QListView::Adjust);
    // Row 0 and the recordings differ in height, so the list may not reuse the size of one item
    // for all.
    m_list->setUniformItemSizes(false);
    m_list->setMouseTracking(true);
    QPalette palette = m_list->palette();
    palette.setColor(QPalette::Base, MRVDesign::cream);
    palette.setColor(QPalette::Window, MRVDesign::cream);
    m_list->setPalette(palette);
    m_list->viewport()->setAutoFillBackground(true);
    m_list->setModel(m_model);
    m_delegate = new TranscriptListDelegate(
        *m_model, m_services.icons, *m_copies,
        {
            .open = m_actions.open,
            .act = m_actions.act,
            .showMore = [this](const StoredRecording& recording,
                               const QPoint& at) { showMore(recording, at); },
            .languageBadge =
                [this](const StoredRecording& recording) {
                    return m_state.languageBadge(recording);
                },
            .topHeight = [this](int width) { return topHeight(width); },
        },
        *m_list);
    m_list->setItemDelegate(m_delegate);
    // Creates the header, summary, notice and empty card that the handlers connected below rely
    // on.
    m_top = buildTop();
    // The list takes ownership of the block here and scrolls it along with the rows.
    m_list->setIndexWidget(m_model->index(0), m_top);
    // Lets eventFilter see when the block's own layout changes, which the list would not notice by
    // itself.
    m_top->installEventFilter(this);
    layout->addWidget(m_list, 1);

    // The position has to be read while the old items are still in place; afterwards the row
    // numbers mean something else.
    connect(m_model, &TranscriptListModel::itemsAboutToBeReplaced, this,
            &TranscriptsHome::rememberAnchor);
    // Runs on the new items: confirmations of vanished rows go first, then the scroll position
    // returns.
    connect(m_model, &TranscriptListModel::itemsReplaced, this, [this] {
        forgetHiddenCopies();
        restoreAnchor();
    });
    connect(m_model, &TranscriptListModel::itemsAboutToShift, this,
            &TranscriptsHome::rememberAnchor);
    connect(m_model, &TranscriptListModel::itemsShifted, this, &TranscriptsHome::restoreAnchor);
    connect(m_copies, &RowCopyStates::changed, this, &TranscriptsHome::repaintRow);
    connect(&m_services.store, &RecordingsStore::recordingsChanged, this,
            &TranscriptsHome::refreshTop);
    connect(m_model, &TranscriptListModel::regrouped, this, &TranscriptsHome::showEmptyCard);
    // The header follows the model here, so a filter set by other code shows up in it just as a
    // click does.
    connect(m_model, &TranscriptListModel::activeFilterChanged, this, [this] {
        m_header->setActiveFilter(m_model->activeFilter());
        refreshTop();
    });
    connect(&m_services.store, &RecordingsStore::setAsideFileChanged, this,
            &TranscriptsHome::tellSetAside);
    connect(&m_services.shortcuts, &GlobalShortcuts::shortcutChanged, this,
            [this](const QString& name) {
                // Other shortcuts may change too, but the pill and the empty card show just this
                // one.
                if (name == HotkeyName::toggleRecording().name)
                    showShortcut();
            });

    // The signals report later changes only, so the state that already exists is read once here,
    // after everything is built.
    m_model->seedExpansionIfNeeded();
    showShortcut();
    refreshTop();
    tellSetAside();
}

// The home is returned without a parent, so the caller has to place it in a widget tree or delete
// it. The clock gives UTC, and the system's time zone is passed beside it.
QWidget* TranscriptsHome::create(const WindowContext& context, TranscriptsViewState& state,
                                 const TranscriptsPages::HomeActions& actions) {
    AppCoordinator& coordinator = context.coordinator;
    auto* home = new TranscriptsHome(
        {
            .store = context.recordings,
            .icons = context.appIcons,
            .shortcuts = context.shortcuts,
            .microphone = context.microphone,
            .keys = context.keys,
            .defaults = context.settings.defaults(),
            .timers = OneShotTimers::system(),
            .openSoundSettings = [] { return SystemSettingsOpener().openSoundSettings(); },
            .clock = &QDateTime::currentDateTimeUtc,
            .zone = QTimeZone::systemTimeZone(),
        },
        state, actions);
    drivePill(*home->heroPill(), coordinator);
    return home;
}

// The phase is set once by hand because the signal tells only of later changes. Each connection
// has one object as sender and the other as context, so it ends when either is destroyed and the
// captured references are not used after that.
void TranscriptsHome::drivePill(ShortcutHeroPill& pill, AppCoordinator& coordinator) {
    pill.setPhase(coordinator.phase());
    connect(&coordinator, &AppCoordinator::phaseChanged, &pill,
            [&pill, &coordinator] { pill.setPhase(coordinator.phase()); });
    connect(&pill, &QAbstractButton::clicked, &coordinator,
            [&coordinator] { coordinator.toggleRecording(); });
}

QWidget* TranscriptsHome::buildToolbar() {
    auto* toolbar = new PageToolbar(this);
    QHBoxLayout* row = toolbar->row();
    // Starts without keys; showShortcut fills them in at the end of the constructor.
    m_hero = new ShortcutHeroPill({}, m_services.clock);
    row->addWidget(m_hero);
    row->addStretch(1);
    row->addWidget(new MRVPillButton(QStringLiteral("Format History"),
                                     QStringLiteral("clock.arrow.circlepath"),
                                     m_actions.showFormatHistory));
    m_import = new MRVPillButton(QStringLiteral("Import"), QStringLiteral("square.and.arrow.down"),
                                 m_actions.importAudio);
    m_import->setObjectName(QStringLiteral("mrv.transcripts.import"));
    // An import may already be running when the home is built, so the button takes the present
    // state before it follows the signal.
    m_import->setEnabled(!m_state.importing());
    connect(&m_state, &TranscriptsViewState::importingChanged, m_import,
            [this] { m_import->setEnabled(!m_state.importing()); });
    row->addWidget(m_import);
    row->addWidget(new MRVPillButton(QStringLiteral("Stats"), QStringLiteral("chart.bar"),
                                     m_actions.showStats));
    row->addWidget(new MRVIconButton(QStringLiteral("gearshape"), QStringLiteral("Settings"),
                                     m_actions.openSettings));
    return toolbar;
}

// The block has no parent until the constructor hands it to the list. The side margins are the
// delegate's, which keeps these cards in line with the painted rows. The header and the empty card
// sit in a column of their own to stand 14 apart instead of 24.
QWidget* TranscriptsHome::buildTop() {
    auto* top = new QWidget;
    top->setObjectName(QStringLiteral("mrv.transcripts.homeTop"));
    auto* column = new QVBoxLayout(top);
    column->setContentsMargins(TranscriptListDelegate::sideMargin, 20,
                               TranscriptListDelegate::sideMargin, 0);
    column->setSpacing(24);
    m_notice = new SetAsideNotice;
    // Stays hidden until tellSetAside has a file to name.
    m_notice->hide();
    column->addWidget(m_notice);
    m_banner =
        new PermissionsBanner(m_services.microphone, m_services.keys, m_services.openSoundSettings);
    column->addWidget(m_banner);
    // A toggle on the card comes back through setSummaryCollapsed, which both saves it and applies
    // it to the card.
    m_summary = new SummaryCard(m_services.icons, m_actions.showStats,
                                [this](bool collapsed) { setSummaryCollapsed(collapsed); });
    m_summary->setCollapsed(summaryCollapsed());
    column->addWidget(m_summary);
    auto* section = new QWidget;
    auto* sectionColumn = new QVBoxLayout(section);
    sectionColumn->setContentsMargins(0, 0, 0, 0);
    sectionColumn->setSpacing(14);
    m_header = new SectionHeader(QStringLiteral("Transcripts"), [this](TranscriptFilter filter) {
        m_model->setActiveFilter(filter);
    });
    sectionColumn->addWidget(m_header);
    m_empty = new EmptyTranscriptsCard(m_actions.importAudio);
    sectionColumn->addWidget(m_empty);
    column->addWidget(section);
    return top;
}

bool TranscriptsHome::summaryCollapsed() const {
    return m_services.defaults.boolValue(summaryCollapsedKey);
}

void TranscriptsHome::setSummaryCollapsed(bool collapsed) {
    m_services.defaults.setValue(summaryCollapsedKey, collapsed);
    m_summary->setCollapsed(collapsed, true);
}

// With no shortcut assigned the pill is given the empty optional, while the empty card still gets
// a key text, "Ctrl+.", to describe.
void TranscriptsHome::showShortcut() {
    const std::optional<QKeyCombination> shortcut =
        m_services.shortcuts.shortcut(HotkeyName::toggleRecording());
    m_hero->setCaps(ShortcutHeroPill::capsFor(shortcut));
    m_empty->setShortcutDescription(shortcut ? HotkeyName::displayText(*shortcut)
                                             : QStringLiteral("Ctrl+."));
}

// Runs on each change of recordings or filter. The count is that of all recordings in the store,
// whatever the filter.
void TranscriptsHome::refreshTop() {
    const RecordingsStore& store = m_services.store;
    // Totals the store keeps up to date change by change.
    const TranscriptStats stats = store.stats();
    // With zero words the card is hidden and its figures are left alone; from one word on it is
    // shown and filled, with at most five apps asked for.
    m_summary->setVisible(stats.totalWords >= 1);
    if (stats.totalWords >= 1)
        m_summary->setFigures(stats, store.lifetimeTopApps(5), QStringLiteral("all time"));
    m_header->setCount(store.recordings().size());
    showEmptyCard();
}

// Also connected to the model's regrouped signal, so a card held back during grouping is decided
// again when that signal comes.
void TranscriptsHome::showEmptyCard() {
    // Not while the groups are being made: the list has them in a moment.
    m_empty->setVisible(!m_model->isGrouping() && m_model->groups().isEmpty());
}

// Without a file this returns early and does not hide a notice that is already up.
void TranscriptsHome::tellSetAside() {
    const std::optional<QString> file = m_services.store.setAsideFile();
    if (!file)
        return;
    m_notice->setFile(*file);
    m_notice->show();
    // Acknowledged last, once the notice is showing the file's name.
    m_services.store.acknowledgeSetAside();
}

// Called by the delegate for the height of row 0. Wrapping text makes the height depend on the
// width, so the layout is asked for that width where it supports it.
int TranscriptsHome::topHeight(int width) const {
    const int height =
        m_top->hasHeightForWidth() ? m_top->heightForWidth(width) : m_top->sizeHint().height();
    // Remembers the height the list was last given. eventFilter compares against it, so the method
    // has to write it although it is const.
    const_cast<TranscriptsHome*>(this)->m_topHeight = height;
    return height;
}

// Qt sends LayoutRequest for many small changes, so the list is laid out again only when the
// height differs from the one topHeight last gave. Without that comparison each request would
// cause a new list layout. The event is passed on in either case.
bool TranscriptsHome::eventFilter(QObject* watched, QEvent* event) {
    // The block above the list changed its content: the list lays out again if its height did.
    if (watched == m_top && event->type() == QEvent::LayoutRequest &&
        m_top->heightForWidth(m_list->viewport()->width()) != m_topHeight)
        m_delegate->relayout(m_model->index(0));
    return QWidget::eventFilter(watched, event);
}

// The QPointer becomes null by itself when the menu is destroyed, so no dangling pointer is
// returned.
QMenu* TranscriptsHome::moreMenu() const {
    return m_moreMenu;
}

// A menu that is still open is closed first, since only one is tracked.
void TranscriptsHome::showMore(const StoredRecording& recording, const QPoint& at) {
    if (m_moreMenu)
        m_moreMenu->close();
    // popup returns while the menu is still open, so the menu's callback holds its own copies of
    // the action and the recording and does not depend on the caller's reference.
    const std::function<void(const TranscriptRowAction&, const StoredRecording&)> act =
        m_actions.act;
    m_moreMenu = MoreActionsMenu::build(
        recording, [act, recording](const TranscriptRowAction& action) { act(action, recording); },
        this);
    m_moreMenu->popup(at);
}

// Notes which recording or day is at the top of the viewport. The offset is its top edge in
// viewport coordinates, so a row scrolled 30 pixels past the edge gives -30.
void TranscriptsHome::rememberAnchor() {
    const QModelIndex first = m_list->indexAt(QPoint(1, 1));
    // Cleared before the early returns, so that no older anchor is restored by mistake.
    m_anchor.reset();
    // While row 0 is at the top there is nothing to hold on to, and the scroll value simply stays.
    if (!first.isValid() || first.row() == 0)
        return;
    const TranscriptListModel::Item& item = m_model->item(first.row());
    Anchor anchor;
    anchor.offset = m_list->visualRect(first).top();
    if (item.kind == TranscriptListModel::Item::Kind::recording)
        anchor.recording = m_model->recordingOf(item).id;
    else if (item.kind == TranscriptListModel::Item::Kind::day)
        anchor.day = DayGrouping::dayOf(m_model->groupOf(item));
    else
        return;
    m_anchor = anchor;
}

// Goes by the recording rows the model holds now, so it must run after the replacement, not
// before.
void TranscriptsHome::forgetHiddenCopies() {
    QSet<QUuid> shown;
    for (int row = 0; row < m_model->rowCount(); ++row)
        if (m_model->item(row).kind == TranscriptListModel::Item::Kind::recording)
            shown.insert(m_model->recordingOf(m_model->item(row)).id);
    m_copies->keepOnly(shown);
}

// Scrolls by the distance the anchored row has moved. With an offset of -30, a scroll value of 500
// and the row now at 170, the new value is 500 + 170 + 30 = 700, which puts the row back at -30.
// The scroll bar clamps the value near either end.
void TranscriptsHome::restoreAnchor() {
    if (!m_anchor)
        return;
    const Anchor anchor = *m_anchor;
    // An anchor serves one change only.
    m_anchor.reset();
    // rememberAnchor sets either the recording or the day, so the day is present whenever the
    // recording is not.
    const int row =
        anchor.recording ? m_model->rowOf(*anchor.recording) : m_model->rowOfDay(*anchor.day);
    // The row is gone, for instance deleted or filtered out, so the scroll value is left as it is.
    if (row < 0)
        return;
    // The view normally delays its layout; without this call visualRect could still give positions
    // from before the change.
    m_list->doItemsLayout();
    const int top = m_list->visualRect(m_model->index(row)).top();
    QScrollBar* bar = m_list->verticalScrollBar();
    bar->setValue(bar->value() + top - anchor.offset);
}

// An id without a row in the list is ignored; otherwise just that row's rectangle is painted
// again.
void TranscriptsHome::repaintRow(const QUuid& id) {
    const int row = m_model->rowOf(id);
    if (row >= 0)
        m_list->viewport()->update(m_list->visualRect(m_model->index(row)));
}
