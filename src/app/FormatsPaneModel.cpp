/*
 * Backs the formats pane: the list for the chosen tab or search, the user's favourites and the
 * numbered shortcut slots. appear starts two independent flows, a warm-up that fills the prompt
 * cache, categories and favourites, and a delayed load of the visible list. Both have their own
 * cancellation token, and after each wait they check that the model exists, the token is live and
 * the user is unchanged before applying anything. Fetched prompts go through cache, which the
 * slots and the catalogue share. Slot edits read the list from the settings, change a copy and
 * write it back whole.
 */
#include "app/FormatsPaneModel.h"

#include "account/PromptCatalog.h"
#include "app/FavouriteSync.h"
#include "platform/ToastPresenter.h"
#include "service/MurvaneAPI.h"

#include <QPointer>

#include <algorithm>

namespace {

// An unset slot and one holding an empty string both count as free.
bool filled(const std::optional<QString>& slot) {
    return slot && !slot->isEmpty();
}

// Brings a stored list of any length to the fixed slot count, so that an index accepted by
// validSlot can be used on it: a shorter list gains empty slots, a longer one loses its tail.
AppSettings::FormatSlots nineSlots(AppSettings::FormatSlots list) {
    list.resize(AppSettings::formatSlotCount);
    return list;
}

bool validSlot(int index) {
    return index >= 0 && index < AppSettings::formatSlotCount;
}

// A failure the user is told about; a request given up on purpose is not one.
void report(const MRVAPIError& error) {
    if (error.kind() != MRVAPIError::Kind::cancelled)
        ToastPresenter::error(error.message());
}

} // namespace

FormatsPaneModel::FormatsPaneModel(AppSettings& settings, MurvaneAPI& api, PromptCatalog& catalog,
                                   AccountAccess access, FavouriteSync& favourites,
                                   OneShotTimers& timers, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_api(api)
    , m_catalog(catalog)
    , m_access(std::move(access))
    , m_favouriteSync(favourites)
    , m_timers(timers) {}

FormatsPaneModel::~FormatsPaneModel() {
    m_listCancel.cancel();
    m_warmCancel.cancel();
}

void FormatsPaneModel::appear() {
    warmCacheIfNeeded();
    scheduleLoad();
}

// Gives up the pending load and both running flows. A warm-up that had already finished keeps
// m_didWarmCache set and is not repeated on the next appear.
void FormatsPaneModel::disappear() {
    m_loadTimer.reset();
    m_listCancel.cancel();
    m_warmCancel.cancel();
    // A warm-up given up half-way runs again when the pane comes back.
    if (m_warmUpRunning) {
        m_warmUpRunning = false;
        m_didWarmCache = false;
    }
    setLoading(false);
}

void FormatsPaneModel::setFilter(const FormatFilter& filter) {
    // Choosing the same tab again must stop here, or it would cancel a load that is still wanted.
    if (filter == m_filter)
        return;
    m_filter = filter;
    emit filterChanged();
    keyChanged();
}

void FormatsPaneModel::setQuery(const QString& query) {
    if (query == m_query)
        return;
    m_query = query;
    emit queryChanged();
    keyChanged();
}

void FormatsPaneModel::keyChanged() {
    // The list on its way was asked for another key: it will not be shown.
    m_listCancel.cancel();
    // The cancelled load leaves the indicator alone when it returns, so it has to be switched off
    // here.
    setLoading(false);
    scheduleLoad();
}

void FormatsPaneModel::scheduleLoad() {
    // Each change of key starts the delay afresh, and the load reads filter and query only when
    // the timer fires, so it asks for the latest ones.
    m_loadTimer = m_timers.start(searchDelay, [this] {
        m_loadTimer.reset();
        loadPrompts();
    });
}

int FormatsPaneModel::assignedCount() const {
    const AppSettings::FormatSlots list = m_settings.formatSlots();
    return static_cast<int>(std::count_if(list.begin(), list.end(), filled));
}

bool FormatsPaneModel::isSearching() const {
    // A query of spaces alone is no search, and the tab's own list is shown for it.
    return !m_query.trimmed().isEmpty();
}

QList<FormatFilter> FormatsPaneModel::tabs() const {
    QList<FormatFilter> tabs{FormatFilter::favorites(), FormatFilter::custom()};
    for (const V2PromptCategory& category : m_categories)
        tabs.append(FormatFilter::category(category.id, category.title));
    return tabs;
}

QString FormatsPaneModel::emptyStateMessage() const {
    // The search is looked at first because loadPrompts ignores the tab while there is search
    // text.
    if (isSearching())
        return QStringLiteral("No formats match “") + m_query.trimmed() + QStringLiteral("”.");
    if (m_filter.kind == FormatFilter::Kind::favorites)
        return QStringLiteral("No favourites yet — tap the star on a format to add one.");
    return QStringLiteral("Nothing here yet.");
}

FormatsPaneModel::ListState FormatsPaneModel::listState() const {
    // Formats already in hand win over the loading state, so the old list stays visible while a
    // new one is fetched.
    if (!m_prompts.isEmpty())
        return ListState::formats;
    return m_isLoadingPrompts ? ListState::loading : ListState::empty;
}

std::optional<V2Prompt> FormatsPaneModel::resolve(const QString& id) const {
    const auto found = m_promptCache.constFind(id);
    if (found == m_promptCache.constEnd())
        return std::nullopt;
    return *found;
}

std::optional<int> FormatsPaneModel::assignedSlot(const QString& id) const {
    const AppSettings::FormatSlots list = m_settings.formatSlots();
    for (int i = 0; i < list.size(); ++i) {
        if (list[i] == id)
            return i;
    }
    return std::nullopt;
}

bool FormatsPaneModel::hasEmptySlot() const {
    // Padding matters here: a stored list of three filled slots still has free ones behind it.
    const AppSettings::FormatSlots list = nineSlots(m_settings.formatSlots());
    return std::any_of(list.begin(), list.end(),
                       [](const std::optional<QString>& slot) { return !filled(slot); });
}

bool FormatsPaneModel::favouriteLimitReached() const {
    return m_favouriteIDs.size() >= favouriteLimit;
}

void FormatsPaneModel::toggleFavourite(const QString& id) {
    // Every change sends the whole set, so nothing may be changed before the service's own
    // favourites have arrived; a set built from the stored copy could overwrite newer ones.
    if (!m_favouritesLoaded)
        return;
    if (m_favouriteIDs.contains(id)) {
        m_favouriteIDs.remove(id);
        // On the favourites tab the row goes at once, without waiting for a reload.
        if (m_filter.kind == FormatFilter::Kind::favorites) {
            QList<V2Prompt> kept = m_prompts;
            kept.removeIf([&id](const V2Prompt& prompt) { return prompt.id == id; });
            setPrompts(std::move(kept));
        }
    } else {
        // The limit stands only in the way of adding, so a full set can still be reduced.
        if (favouriteLimitReached())
            return;
        m_favouriteIDs.insert(id);
    }
    emit favouritesChanged();
    m_settings.setFavoriteFormatIDs(m_favouriteIDs);
    QStringList ids = m_favouriteIDs.values();
    // A QSet has no fixed order; sorting makes equal sets go out as equal lists.
    ids.sort();
    m_favouriteSync.send(ids);
}

// Moves a format rather than copying it, so it leaves its old slot. With X at index 1 and Y at
// index 4, assigning X to 4 empties 1, puts X at 4 and drops Y.
void FormatsPaneModel::assign(const QString& id, int index) {
    if (!validSlot(index))
        return;
    AppSettings::FormatSlots list = nineSlots(m_settings.formatSlots());
    const qsizetype held = list.indexOf(id);
    // Cleared before the new slot is written, so assigning a format to the slot it already holds
    // leaves it there.
    if (held >= 0)
        list[held].reset();
    list[index] = id;
    writeSlots(list);
}

// Does nothing when all slots are filled. A format that already has a slot moves to the first free
// one, because assign clears the old place.
void FormatsPaneModel::assignToNextEmptySlot(const QString& id) {
    const AppSettings::FormatSlots list = nineSlots(m_settings.formatSlots());
    for (int i = 0; i < list.size(); ++i) {
        if (!filled(list[i])) {
            assign(id, i);
            return;
        }
    }
}

void FormatsPaneModel::removeFromSlots(const QString& id) {
    AppSettings::FormatSlots list = nineSlots(m_settings.formatSlots());
    const qsizetype held = list.indexOf(id);
    if (held < 0)
        return;
    list[held].reset();
    writeSlots(list);
}

void FormatsPaneModel::removeSlot(int index) {
    if (!validSlot(index))
        return;
    AppSettings::FormatSlots list = nineSlots(m_settings.formatSlots());
    list[index].reset();
    writeSlots(list);
}

void FormatsPaneModel::clearAll() {
    writeSlots(AppSettings::FormatSlots(AppSettings::formatSlotCount));
}

void FormatsPaneModel::writeSlots(const AppSettings::FormatSlots& list) {
    m_settings.setFormatSlots(list);
}

void FormatsPaneModel::cache(const QList<V2Prompt>& prompts) {
    // A prompt fetched again replaces the cached one with the same id.
    for (const V2Prompt& prompt : prompts)
        m_promptCache.insert(prompt.id, prompt);
    m_catalog.merge(prompts);
    emit cacheChanged();
}

void FormatsPaneModel::setLoading(bool loading) {
    if (loading == m_isLoadingPrompts)
        return;
    m_isLoadingPrompts = loading;
    emit loadingChanged();
}

void FormatsPaneModel::setPrompts(QList<V2Prompt> prompts) {
    m_prompts = std::move(prompts);
    emit promptsChanged();
}

bool FormatsPaneModel::stillSignedIn(const QString& user) const {
    return m_access.signedInUserID() == user;
}

QCoro::Task<void> FormatsPaneModel::warmCacheIfNeeded() {
    if (m_didWarmCache)
        co_return;
    const std::optional<QString> user = m_access.signedInUserID();
    const std::optional<QString> token = m_access.usableAccessToken();
    // Leaves m_didWarmCache unset when nobody is signed in, so a later appear tries again.
    if (!user || !token)
        co_return;
    m_didWarmCache = true;
    m_warmUpRunning = true;
    // The stored favourites are shown at once and stand in until the service's answer replaces
    // them.
    m_favouriteIDs = m_settings.favoriteFormatIDs();
    emit favouritesChanged();

    // The old token may have been cancelled by disappear, so each warm-up gets a fresh one. The
    // local copy stays with this run even if a later warm-up replaces the member during a wait.
    m_warmCancel = CancellationToken();
    const CancellationToken cancel = m_warmCancel;
    QPointer<FormatsPaneModel> self(this);
    PromptQuery onlyFavourites;
    onlyFavourites.onlyFavourite = true;
    // Asked for together; applied in this order whatever order they come back in.
    auto categories = m_api.getPromptCategories(*token, cancel);
    // QCoro tasks start when called, so all four requests are under way before the first co_await
    // below.
    auto all = m_api.getAllPrompts(*token, PromptQuery{}, cancel);
    auto custom = m_api.getAllCustomPrompts(*token, std::nullopt, cancel);
    auto favourites = m_api.getAllPrompts(*token, onlyFavourites, cancel);
    // Asked after each wait in this coroutine. self is tested first, because stillSignedIn needs a
    // living model.
    const auto usable = [&] {
        if (self && !cancel.isCancelled() && stillSignedIn(*user))
            return true;
        // Dropped half-way: it has ended all the same.
        if (self)
            emit self->warmUpFinished();
        return false;
    };

    APIResult<QList<V2PromptCategory>> categorised = co_await categories;
    if (!usable())
        co_return;
    if (categorised.ok()) {
        QList<V2PromptCategory> sorted = std::move(categorised).value();
        // Lower priorities come first, and the stable sort keeps the service's order among equals.
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const V2PromptCategory& a, const V2PromptCategory& b) {
                             return a.priority < b.priority;
                         });
        m_categories = sorted;
        emit categoriesChanged();
    } else {
        // A failed part is reported and the warm-up goes on with the others; the earlier
        // categories stay.
        report(categorised.error());
    }
    // Goes through pointers because a QCoro task cannot be copied into the list.
    for (auto* list : {&all, &custom}) {
        const APIResult<QList<V2Prompt>> listed = co_await *list;
        if (!usable())
            co_return;
        if (listed.ok())
            cache(listed.value());
        else
            report(listed.error());
    }
    const APIResult<QList<V2Prompt>> favoured = co_await favourites;
    if (!usable())
        co_return;
    if (favoured.ok()) {
        cache(favoured.value());
        QSet<QString> ids;
        for (const V2Prompt& prompt : favoured.value())
            ids.insert(prompt.id);
        // The service's set replaces the local one instead of being merged with it, and from here
        // on toggleFavourite accepts changes.
        m_favouriteIDs = ids;
        m_settings.setFavoriteFormatIDs(ids);
        m_favouritesLoaded = true;
        emit favouritesChanged();
    } else {
        report(favoured.error());
    }
    // Comes last because it asks only for slot formats that the lists above did not bring into the
    // cache.
    co_await resolveSlotsNotInCache(*token, *user, cancel);
    if (!self)
        co_return;
    // If cancelled, disappear has already reset the flag, and it may by now belong to a newer
    // warm-up.
    if (!cancel.isCancelled())
        m_warmUpRunning = false;
    emit warmUpFinished();
}

QCoro::Task<void> FormatsPaneModel::resolveSlotsNotInCache(QString token, QString user,
                                                           CancellationToken cancel) {
    QStringList wanted;
    for (const std::optional<QString>& slot : m_settings.formatSlots()) {
        // Skips free slots, cached formats and repeats: slots A, empty, B, A with B cached give
        // just A.
        if (filled(slot) && !m_promptCache.contains(*slot) && !wanted.contains(*slot))
            wanted.append(*slot);
    }
    if (wanted.isEmpty())
        co_return;
    QPointer<FormatsPaneModel> self(this);
    PromptQuery byID;
    byID.ids = wanted;
    const APIResult<V2PromptListPayload> page =
        co_await m_api.getPrompts(token, byID, 1, MurvaneAPI::PromptPageSize, cancel);
    // A failure here is not reported, and m_missingSlotIDs keeps its value, so formats are not
    // marked missing merely because the request failed.
    if (!self || cancel.isCancelled() || !stillSignedIn(user) || !page.ok())
        co_return;
    cache(page.value().prompts);
    // Whatever was asked for and did not come back is missing: asking for A and B and receiving A
    // leaves B.
    QSet<QString> missing(wanted.begin(), wanted.end());
    for (const V2Prompt& prompt : page.value().prompts)
        missing.remove(prompt.id);
    m_missingSlotIDs = missing;
    emit cacheChanged();
}

QCoro::Task<void> FormatsPaneModel::loadPrompts() {
    const std::optional<QString> user = m_access.signedInUserID();
    const std::optional<QString> token = m_access.usableAccessToken();
    if (!user || !token)
        co_return;
    // A load still under way is cancelled first, so only the newest one can fill the list.
    m_listCancel.cancel();
    m_listCancel = CancellationToken();
    const CancellationToken cancel = m_listCancel;
    // Remembers what this load was asked for, to compare with the current key when the answer
    // arrives.
    const FormatQueryKey asked = key();
    QPointer<FormatsPaneModel> self(this);
    setLoading(true);

    const QString search = m_query.trimmed();
    APIResult<QList<V2Prompt>> result;
    // A search runs over all formats, whichever tab is chosen.
    if (!search.isEmpty()) {
        PromptQuery query;
        query.search = search;
        result = co_await m_api.getAllPrompts(*token, query, cancel);
    } else {
        switch (m_filter.kind) {
        case FormatFilter::Kind::favorites: {
            PromptQuery query;
            query.onlyFavourite = true;
            result = co_await m_api.getAllPrompts(*token, query, cancel);
            break;
        }
        case FormatFilter::Kind::custom:
            result = co_await m_api.getAllCustomPrompts(*token, std::nullopt, cancel);
            break;
        case FormatFilter::Kind::category: {
            PromptQuery query;
            query.categoryId = m_filter.id;
            result = co_await m_api.getAllPrompts(*token, query, cancel);
            break;
        }
        }
    }
    if (!self)
        co_return;
    // A newer key owns the list (and the progress indicator) now.
    if (cancel.isCancelled() || asked != key()) {
        emit listLoadFinished();
        co_return;
    }
    // Done before the user check, so the indicator also goes off when the answer is discarded
    // after a sign-out.
    setLoading(false);
    if (!stillSignedIn(*user)) {
        emit listLoadFinished();
        co_return;
    }
    if (result.ok()) {
        QList<V2Prompt> prompts = std::move(result).value();
        // The cache takes its copies first, since the list is moved away on the next line.
        cache(prompts);
        setPrompts(std::move(prompts));
    } else {
        // On failure the previous list stays in place.
        report(result.error());
    }
    emit listLoadFinished();
}
