/*
 * Builds the settings page for formats and keeps it in step with its model. The upper part shows
 * the slots, the lower one a search box, tabs and a stack of three pages. User input goes to the
 * model; its signals, and the settings' own signal for slots, lead back to the widgets, which then
 * read the state anew. The builders run before the connections because those use the widgets they
 * create. Showing and hiding the page is passed on to the model through appear and disappear.
 */
#include "ui/settings/FormatsPane.h"

#include "app/AppSettings.h"
#include "app/FavouriteSync.h"
#include "app/FormatsPaneModel.h"
#include "app/WindowContext.h"
#include "ui/MRVDesign.h"
#include "ui/kit/ActivitySpinner.h"
#include "ui/kit/MRVButton.h"
#include "ui/kit/PlainLabel.h"
#include "ui/settings/FormatCardList.h"
#include "ui/settings/FormatSlotsGrid.h"
#include "ui/settings/FormatTabsBar.h"
#include "ui/settings/SearchBox.h"
#include "ui/settings/SettingsText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

using MRVDesign::Weight;

namespace {

QFont headingFont() {
    QFont font = MRVDesign::monospaced(10, Weight::heavy);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    return font;
}

// A widget inset by 4 at its leading edge.
QWidget* insetLeading(QWidget* content) {
    auto* holder = new QWidget;
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(4, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(content, 1);
    return holder;
}

} // namespace

// Uses the account's own access and the system timers; the other constructor lets the caller
// supply both.
FormatsPane::FormatsPane(const WindowContext& context, QWidget* parent)
    : FormatsPane(context, AccountAccess::of(context.account), OneShotTimers::system(), parent) {}

FormatsPane::FormatsPane(const WindowContext& context, AccountAccess access, OneShotTimers& timers,
                         QWidget* parent)
    : SettingsPane(QStringLiteral("Formats"),
                   QStringLiteral("Build a collection of up to nine formats and fire them on any "
                                  "selected text with Ctrl+Alt+1–9."),
                   parent)
    , m_context(context)
    , m_model(new FormatsPaneModel(context.settings, context.api, context.prompts,
                                   std::move(access),
                                   FavouriteSync::of(context.account, context.api), timers, this)) {
    addToColumn(buildCollection());
    addToColumn(buildLibrary());

    AppSettings& settings = context.settings;
    // A slot change affects the grid and also the cards, whose assign control depends on
    // assignedSlot and hasEmptySlot.
    connect(&settings, &AppSettings::formatSlotsChanged, this, [this] {
        showSlots();
        m_cards->refreshStates();
    });
    connect(m_model, &FormatsPaneModel::cacheChanged, this, &FormatsPane::showSlots);
    connect(m_model, &FormatsPaneModel::favouritesChanged, m_cards, &FormatCardList::refreshStates);
    connect(m_model, &FormatsPaneModel::promptsChanged, this, [this] {
        // The cards are filled before showList, so that a switch to their page measures the new
        // content.
        m_cards->setPrompts(m_model->prompts());
        showList();
    });
    connect(m_model, &FormatsPaneModel::loadingChanged, this, &FormatsPane::showList);
    // showList fits the content only when the page changes, so growth within the card page needs
    // its own call.
    connect(m_cards, &FormatCardList::grew, this, [this] { fitContent(m_cards); });
    connect(m_model, &FormatsPaneModel::categoriesChanged, this,
            [this] { m_tabs->setTabs(m_model->tabs()); });
    connect(m_model, &FormatsPaneModel::filterChanged, this,
            [this] { m_tabs->setActive(m_model->filter()); });
    connect(m_model, &FormatsPaneModel::queryChanged, this, [this] {
        m_tabs->setVisible(!m_model->isSearching());
        // Typing arrives here by way of setQuery, when the box normally holds the query already;
        // the comparison avoids setting the text again, and only a query that differs is written
        // back.
        if (m_search->text() != m_model->query())
            m_search->setText(m_model->query());
        showList();
    });
    showSlots();
    showList();
}

QWidget* FormatsPane::buildCollection() {
    auto* section = new QWidget;
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(4, 0, 0, 0);
    m_heading = plainLabel(QString(), headingFont(), MRVDesign::inkMute);
    m_heading->setObjectName(QStringLiteral("mrv.settings.collectionHeading"));
    row->addWidget(m_heading);
    row->addStretch(1);
    auto* clear = new MRVButton(QStringLiteral("Clear all"), [this] { m_model->clearAll(); });
    clear->setObjectName(QStringLiteral("mrv.settings.clearSlots"));
    row->addWidget(clear);
    column->addWidget(header);
    m_grid = new FormatSlotsGrid([this](int index) { m_model->removeSlot(index); });
    column->addWidget(m_grid);
    return section;
}

QWidget* FormatsPane::buildLibrary() {
    auto* section = new QWidget;
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(insetLeading(
        plainLabel(QStringLiteral("FORMAT LIBRARY"), headingFont(), MRVDesign::inkMute)));
    m_search = new SearchBox(SearchBox::formatLibrary());
    m_search->setObjectName(QStringLiteral("mrv.settings.formatSearch"));
    connect(m_search, &SearchBox::textChanged, m_model, &FormatsPaneModel::setQuery);
    column->addWidget(m_search);
    m_tabs = new FormatTabsBar;
    m_tabs->setTabs(m_model->tabs());
    m_tabs->setActive(m_model->filter());
    connect(m_tabs, &FormatTabsBar::activated, m_model, &FormatsPaneModel::setFilter);
    column->addWidget(m_tabs);

    // The pages are added in the order loading, cards, empty; showList selects them by the indexes
    // 0, 1 and 2.
    m_list = new QStackedWidget;
    auto* loading = new QWidget;
    auto* loadingRow = new QHBoxLayout(loading);
    loadingRow->setContentsMargins(0, 24, 0, 24);
    m_progress = new ActivitySpinner(ActivitySpinner::Style::onLight);
    loadingRow->addStretch(1);
    loadingRow->addWidget(m_progress);
    loadingRow->addStretch(1);
    m_list->addWidget(loading);

    FormatsPaneModel* model = m_model;
    m_cards = new FormatCardList(
        [model](const QString& id) {
            return FormatCardRow::State{
                .isFavorite = model->isFavourite(id),
                .canToggleFavorite = model->favouritesLoaded(),
                .favoriteLimitReached = model->favouriteLimitReached(),
                .assignedSlot = model->assignedSlot(id),
                .hasEmptySlot = model->hasEmptySlot(),
            };
        },
        [model](const QString& id) {
            // Each closure holds its own copy of the id, which is needed because the reference
            // parameter ends with this call.
            return FormatCardRow::Actions{
                .onToggleFavorite = [model, id] { model->toggleFavourite(id); },
                .onAssignNext = [model, id] { model->assignToNextEmptySlot(id); },
                .onAssign = [model, id](int index) { model->assign(id, index); },
                .onRemove = [model, id] { model->removeFromSlots(id); },
            };
        });
    m_list->addWidget(m_cards);

    auto* empty = new QWidget;
    auto* emptyColumn = new QVBoxLayout(empty);
    emptyColumn->setContentsMargins(0, 14, 0, 14);
    m_empty = SettingsText::wrapping(QString(), MRVDesign::gabarito(12, Weight::regular),
                                     MRVDesign::inkMute);
    m_empty->setObjectName(QStringLiteral("mrv.settings.formatsEmpty"));
    emptyColumn->addWidget(m_empty);
    m_list->addWidget(empty);
    // The loop starts at 1 because page 0 is current at first; an ignored height keeps the other
    // pages from stretching the stack.
    for (int i = 1; i < m_list->count(); ++i)
        m_list->widget(i)->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    column->addWidget(m_list);
    return section;
}

QString FormatsPane::collectionHeading() const {
    return m_heading->text();
}

void FormatsPane::showCount() {
    // The 9 is written into the text, as it is in the pane's description, while the grid counts
    // with AppSettings::formatSlotCount; a change to the number has to reach all three.
    m_heading->setText(
        QStringLiteral("COLLECTION · %1 OF 9 ASSIGNED").arg(m_model->assignedCount()));
}

void FormatsPane::showSlots() {
    showCount();
    FormatsPaneModel* model = m_model;
    // The model is asked again for each occupied slot, so an id that was still loading turns into
    // its title when cacheChanged leads back here.
    m_grid->setSlots(
        m_context.settings.formatSlots(), [model](const QString& id) { return model->resolve(id); },
        [model](const QString& id) { return model->isMissing(id); });
}

void FormatsPane::showList() {
    // Set before the early return below, because the message can change while the empty page stays
    // in view.
    m_empty->setText(m_model->emptyStateMessage());
    int page = 0;
    switch (m_model->listState()) {
    case FormatsPaneModel::ListState::loading:
        page = 0;
        break;
    case FormatsPaneModel::ListState::formats:
        page = 1;
        break;
    case FormatsPaneModel::ListState::empty:
        page = 2;
        break;
    }
    if (page == m_list->currentIndex())
        return;
    // The stack is as tall as the page it shows.
    m_list->currentWidget()->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    // The outgoing page gives up its height before the switch and the incoming one claims its own
    // after it, so going from a long card list to the empty message shrinks the stack instead of
    // leaving blank space.
    m_list->setCurrentIndex(page);
    m_list->currentWidget()->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_list->updateGeometry();
    fitContent(m_list);
}

void FormatsPane::showEvent(QShowEvent* event) {
    SettingsPane::showEvent(event);
    // Spontaneous events come from the window system, for instance when a minimised window is
    // restored; only a show made by the application counts as appearing.
    if (!event->spontaneous())
        m_model->appear();
}

void FormatsPane::hideEvent(QHideEvent* event) {
    SettingsPane::hideEvent(event);
    // The same test as in showEvent keeps appear and disappear in step.
    if (!event->spontaneous())
        m_model->disappear();
}
