#pragma once

#include "app/AccountAccess.h"
#include "app/AppSettings.h"
#include "app/FormatFilter.h"
#include "app/OneShotTimers.h"
#include "core/CancellationToken.h"
#include "service/V2Prompt.h"
#include "service/V2PromptCategory.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

class FavouriteSync;
class MurvaneAPI;
class PromptCatalog;

// The state of one visit of the formats pane: the library tab and search, the category tabs,
// the listed formats, a cache of every format received (which also feeds the shared prompt
// catalogue), the favourites, and the slot operations on the settings.
//
// `appear()` starts the one-time warm-up (categories, all formats, custom formats and
// favourites, requested together and applied in that order) and the first list load; every
// change of tab or search loads the list again once it has stood still for 250 ms. A list
// result that no longer matches the tab and search is dropped and its request aborted. Replies
// are applied only while the user who asked is still signed in. Failures are posted as error
// notifications; the list keeps what it showed. GUI thread only.
class FormatsPaneModel : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds searchDelay{250};
    static constexpr int favouriteLimit = 5;

    // What the library list shows.
    enum class ListState { loading, formats, empty };

    FormatsPaneModel(AppSettings& settings, MurvaneAPI& api, PromptCatalog& catalog,
                     AccountAccess access, FavouriteSync& favourites,
                     OneShotTimers& timers = OneShotTimers::system(), QObject* parent = nullptr);
    ~FormatsPaneModel() override;

    // The pane came on screen: warm-up (once per model) and the list load after the wait.
    void appear();
    // The pane left the screen: the wait and the requests in flight are given up.
    void disappear();

    [[nodiscard]] const FormatFilter& filter() const { return m_filter; }
    void setFilter(const FormatFilter& filter);
    [[nodiscard]] const QString& query() const { return m_query; }
    void setQuery(const QString& query);
    [[nodiscard]] FormatQueryKey key() const { return {m_filter, m_query}; }

    [[nodiscard]] const QList<V2PromptCategory>& categories() const { return m_categories; }
    [[nodiscard]] const QList<V2Prompt>& prompts() const { return m_prompts; }
    [[nodiscard]] const QHash<QString, V2Prompt>& promptCache() const { return m_promptCache; }
    [[nodiscard]] const QSet<QString>& favouriteIDs() const { return m_favouriteIDs; }
    [[nodiscard]] bool favouritesLoaded() const { return m_favouritesLoaded; }
    [[nodiscard]] const QSet<QString>& missingSlotIDs() const { return m_missingSlotIDs; }
    [[nodiscard]] bool isLoadingPrompts() const { return m_isLoadingPrompts; }
    // A list load waits for the search delay to pass.
    [[nodiscard]] bool isLoadScheduled() const { return m_loadTimer != nullptr; }
    [[nodiscard]] bool didWarmCache() const { return m_didWarmCache; }

    // Derived values.
    [[nodiscard]] int assignedCount() const;
    [[nodiscard]] bool isSearching() const;
    [[nodiscard]] QList<FormatFilter> tabs() const;
    [[nodiscard]] QString emptyStateMessage() const;
    [[nodiscard]] ListState listState() const;
    [[nodiscard]] std::optional<V2Prompt> resolve(const QString& id) const;
    [[nodiscard]] bool isMissing(const QString& id) const { return m_missingSlotIDs.contains(id); }
    [[nodiscard]] std::optional<int> assignedSlot(const QString& id) const;
    [[nodiscard]] bool hasEmptySlot() const;
    [[nodiscard]] bool isFavourite(const QString& id) const { return m_favouriteIDs.contains(id); }
    [[nodiscard]] bool favouriteLimitReached() const;

    // Favourites and slots.
    void toggleFavourite(const QString& id);
    // Moves the format into the slot (0 to 8; others are ignored), emptying its old slot.
    void assign(const QString& id, int index);
    void assignToNextEmptySlot(const QString& id);
    void removeFromSlots(const QString& id);
    // Empties one slot (0 to 8; others are ignored).
    void removeSlot(int index);
    void clearAll();

    // Stores the formats in the cache (a later copy wins) and merges them into the catalogue.
    void cache(const QList<V2Prompt>& prompts);

signals:
    void filterChanged();
    void queryChanged();
    void categoriesChanged();
    void promptsChanged();
    // The cache or the missing marks changed: slots may resolve differently.
    void cacheChanged();
    void favouritesChanged();
    void loadingChanged();
    // A warm-up or list load ended (applied, failed or dropped).
    void warmUpFinished();
    void listLoadFinished();

private:
    QCoro::Task<void> warmCacheIfNeeded();
    QCoro::Task<void> loadPrompts();
    QCoro::Task<void> resolveSlotsNotInCache(QString token, QString user, CancellationToken cancel);
    void scheduleLoad();
    void keyChanged();
    void setLoading(bool loading);
    void setPrompts(QList<V2Prompt> prompts);
    // Whether the user who asked is still the one signed in.
    [[nodiscard]] bool stillSignedIn(const QString& user) const;
    void writeSlots(const AppSettings::FormatSlots& list);

    AppSettings& m_settings;
    MurvaneAPI& m_api;
    PromptCatalog& m_catalog;
    AccountAccess m_access;
    FavouriteSync& m_favouriteSync;
    OneShotTimers& m_timers;

    FormatFilter m_filter;
    QString m_query;
    QList<V2PromptCategory> m_categories;
    QList<V2Prompt> m_prompts;
    QHash<QString, V2Prompt> m_promptCache;
    QSet<QString> m_favouriteIDs;
    bool m_favouritesLoaded = false;
    QSet<QString> m_missingSlotIDs;
    bool m_isLoadingPrompts = false;
    bool m_didWarmCache = false;
    bool m_warmUpRunning = false;

    std::unique_ptr<OneShotTimers::Handle> m_loadTimer;
    CancellationToken m_listCancel;
    CancellationToken m_warmCancel;
};
