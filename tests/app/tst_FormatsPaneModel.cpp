/*
 * Drives a FormatsPaneModel through its public calls and checks what it shows, what it stores in
 * AppSettings and which HTTP requests reach a fake service on loopback. init() builds the objects
 * the model is given by reference, makeModel() or shownModel() builds the model itself, and
 * cleanup() takes the rest down. Two kinds of time are at work: the wait before a list load passes
 * when a test advances m_timers, while replies arrive in real time and are awaited with signal
 * spies. m_user is read afresh through access(), so a test can change the user in mid-request.
 */
#include "account/PromptCatalog.h"
#include "app/AppSettings.h"
#include "app/FavouriteSync.h"
#include "app/FormatsPaneModel.h"
#include "core/UserDefaults.h"
#include "fakes/FakeMurvaneService.h"
#include "fakes/ManualTimers.h"
#include "fakes/RecordingNotificationPoster.h"
#include "service/MRVEndpoints.h"
#include "service/MurvaneAPI.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <memory>

using namespace std::chrono_literals;

// Lets the data-driven tests carry these types through addColumn() and QFETCH, which store their
// values in QVariant.
Q_DECLARE_METATYPE(FormatFilter)
Q_DECLARE_METATYPE(FakeReply)
Q_DECLARE_METATYPE(AppSettings::FormatSlots)

namespace {

QJsonObject format(const QString& id, const QString& title, bool favourite = false,
                   const QString& category = {}) {
    QJsonObject object{{QStringLiteral("_id"), id},
                       {QStringLiteral("title"), title},
                       {QStringLiteral("isFavourite"), favourite},
                       {QStringLiteral("isCustom"), false}};
    // Without a category the object has no catId key at all, rather than an empty one.
    if (!category.isEmpty())
        object.insert(QStringLiteral("catId"), category);
    return object;
}

QJsonObject category(const QString& id, const QString& title, int priority) {
    return {{QStringLiteral("_id"), id},
            {QStringLiteral("title"), title},
            {QStringLiteral("identifier"), id},
            {QStringLiteral("priority"), priority}};
}

// One page of a format list.
FakeReply page(const QJsonArray& prompts, bool hasMore) {
    // The total is the size of this one page and the page number stays 1, so pages queued one
    // after another differ in their prompts and in hasMore alone.
    return FakeReply::envelope(QJsonObject{{QStringLiteral("prompts"), prompts},
                                           {QStringLiteral("total"), prompts.size()},
                                           {QStringLiteral("page"), 1},
                                           {QStringLiteral("limit"), 100},
                                           {QStringLiteral("hasMore"), hasMore}});
}

// Keeps the order of the list, so a comparison with the result checks the order of the cards as
// well as which ones are there.
QStringList ids(const QList<V2Prompt>& prompts) {
    QStringList list;
    for (const V2Prompt& prompt : prompts)
        list.append(prompt.id);
    return list;
}

// Builds a full-length slot list from its first entries. A null entry leaves its slot empty, and
// so does stopping early: {"p1", 0, "p2"} fills slots 0 and 2 and leaves the others empty. The
// initializer must not be longer than formatSlotCount, since entries are written by index.
AppSettings::FormatSlots slotList(std::initializer_list<const char*> filled) {
    AppSettings::FormatSlots list(AppSettings::formatSlotCount);
    int i = 0;
    for (const char* id : filled) {
        if (id)
            list[i] = QString::fromUtf8(id);
        // Counts null entries too; otherwise the ids after a gap would slide down into it.
        ++i;
    }
    return list;
}

} // namespace

// The formats pane's state against the fake service on loopback: a signed-in user is a
// variable of the test, the wait before each list load runs on a manual clock.
class TestFormatsPaneModel : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<FakeMurvaneService> m_fake;
    std::unique_ptr<MurvaneAPI> m_api;
    std::unique_ptr<PromptCatalog> m_catalog;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<AppSettings> m_settings;
    std::unique_ptr<FavouriteSync> m_sync;
    std::unique_ptr<RecordingNotificationPoster> m_notices;
    // Unlike the pointers above, the clock is not rebuilt by init(): one instance serves all the
    // tests of a run, and it moves when a test calls advance().
    ManualTimers m_timers;
    std::optional<QString> m_user;

    // The user is looked up through this at each call, so assigning m_user also changes the user
    // for a model or a FavouriteSync that already exists. The token is the one init() gives the
    // fake, and it stays the same whoever is signed in.
    AccountAccess access() {
        AccountAccess access;
        access.signedInUserID = [this] { return m_user; };
        access.accessToken = [] { return std::optional<QString>(QStringLiteral("access-0")); };
        return access;
    }

    // The model receives references to the fixture's objects, so it has to be gone before
    // cleanup() resets them. The tests see to that by holding it in a local unique_ptr.
    std::unique_ptr<FormatsPaneModel> makeModel() {
        return std::make_unique<FormatsPaneModel>(*m_settings, *m_api, *m_catalog, access(),
                                                  *m_sync, m_timers);
    }

    // Appears and waits for the warm-up and the first list.
    std::unique_ptr<FormatsPaneModel> shownModel() {
        auto model = makeModel();
        // The spy has to exist before appear(), or a warm-up signal sent early would be missed.
        QSignalSpy warmed(model.get(), &FormatsPaneModel::warmUpFinished);
        model->appear();
        // QVERIFY returns without a value and cannot be used in a function that returns one, so a
        // warm-up that takes over five seconds is reported as null. Callers check the pointer with
        // QVERIFY.
        if (!warmed.wait(5000))
            return nullptr;
        loadNow(*model);
        return model;
    }

    // Lets the wait run out and the list come back.
    bool loadNow(FormatsPaneModel& model) {
        // Connected before the clock moves, because the advance is what starts the load. True
        // means that a load ended, not that it succeeded: the signal also comes after a bad reply
        // and after an aborted load.
        QSignalSpy loaded(&model, &FormatsPaneModel::listLoadFinished);
        m_timers.advance(FormatsPaneModel::searchDelay);
        return loaded.wait(5000);
    }

    // Counts requests, not loads: a search that runs over ten pages counts as ten. The custom
    // formats have a path of their own and are not included.
    int listRequests() const {
        return m_fake->requestCount(QStringLiteral("GET"), QStringLiteral("prompt/list"));
    }

private slots:
    // The order matters. The fake has to be started before its base URL is read, and the override
    // is in place before the API object and everything built on it exist, so no request can go to
    // another address.
    void init() {
        m_fake = std::make_unique<FakeMurvaneService>();
        QVERIFY(m_fake->start());
        m_fake->setAccessToken(QStringLiteral("access-0"));
        MRVEndpoints::apiBaseOverride() = m_fake->baseUrl();
        m_api = std::make_unique<MurvaneAPI>();
        m_catalog = std::make_unique<PromptCatalog>(*m_api);
        m_defaults = std::make_unique<UserDefaults>(m_dir.filePath(QStringLiteral("Murvane.conf")));
        m_settings = std::make_unique<AppSettings>(*m_defaults);
        m_user = QStringLiteral("u1");
        // The settings are told of the user separately from m_user. Tests that change m_user later
        // do not repeat this call.
        m_settings->switchFormatUser(m_user);
        m_sync = std::make_unique<FavouriteSync>(*m_api, access());
        m_notices = std::make_unique<RecordingNotificationPoster>();
        // Sent out of priority order and with two categories sharing priority 1, so the tab order
        // checked in warmUpAppliesInFixedOrder() cannot come from the reply alone.
        m_fake->setCategories(
            QJsonArray{category(QStringLiteral("c3"), QStringLiteral("Three"), 3),
                       category(QStringLiteral("c1a"), QStringLiteral("One A"), 1),
                       category(QStringLiteral("c1b"), QStringLiteral("One B"), 1)});
        // The expected lists in the tests follow from this data: p1 is the one favourite, category
        // c1a holds p1 and p2, c3 holds p3, and m1 is found among the custom formats alone.
        m_fake->setPrompts(QJsonArray{
            format(QStringLiteral("p1"), QStringLiteral("Formal"), true, QStringLiteral("c1a")),
            format(QStringLiteral("p2"), QStringLiteral("Shorter"), false, QStringLiteral("c1a")),
            format(QStringLiteral("p3"), QStringLiteral("E-mail"), false, QStringLiteral("c3"))});
        m_fake->setCustomPrompts(QJsonArray{format(QStringLiteral("m1"), QStringLiteral("Mine"))});
    }

    // Takes the objects down in the reverse of the order in which init() made them, so each goes
    // before those it was given by reference.
    void cleanup() {
        m_notices.reset();
        m_sync.reset();
        m_settings.reset();
        m_defaults.reset();
        m_catalog.reset();
        m_api.reset();
        m_fake.reset();
        MRVEndpoints::apiBaseOverride().reset();
        // The folder outlives the single test, so the file has to go or the next test would start
        // with this one's slots and favourites. It is removed after m_defaults is gone, when that
        // object can no longer write it.
        QFile::remove(m_dir.filePath(QStringLiteral("Murvane.conf")));
    }

    void filtersCompareByCaseIdAndLabel_data() {
        QTest::addColumn<FormatFilter>("a");
        QTest::addColumn<FormatFilter>("b");
        QTest::addColumn<bool>("equal");
        const auto cat = FormatFilter::category;
        QTest::newRow("favourites")
            << FormatFilter::favorites() << FormatFilter::favorites() << true;
        QTest::newRow("favourites, custom")
            << FormatFilter::favorites() << FormatFilter::custom() << false;
        QTest::newRow("same category") << cat(QStringLiteral("a"), QStringLiteral("A"))
                                       << cat(QStringLiteral("a"), QStringLiteral("A")) << true;
        // This row and the next change one part at a time, which shows that neither the id nor the
        // label decides equality alone.
        QTest::newRow("same id, other label")
            << cat(QStringLiteral("a"), QStringLiteral("A"))
            << cat(QStringLiteral("a"), QStringLiteral("B")) << false;
        QTest::newRow("other id, same label")
            << cat(QStringLiteral("a"), QStringLiteral("A"))
            << cat(QStringLiteral("b"), QStringLiteral("A")) << false;
    }

    void filtersCompareByCaseIdAndLabel() {
        QFETCH(FormatFilter, a);
        QFETCH(FormatFilter, b);
        QFETCH(bool, equal);
        QCOMPARE(a == b, equal);
        // Equal filters must hash alike to work as keys in QHash or QSet. Unequal ones are not
        // compared, because a collision between them is allowed.
        if (equal)
            QCOMPARE(qHash(a), qHash(b));
    }

    void emptyMessageAndSearchFollowTheQuery_data() {
        QTest::addColumn<FormatFilter>("filter");
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("searching");
        QTest::addColumn<QString>("message");
        const QString none =
            QStringLiteral("No favourites yet — tap the star on a format to add one.");
        const QString nothing = QStringLiteral("Nothing here yet.");
        QTest::newRow("favourites") << FormatFilter::favorites() << QString() << false << none;
        QTest::newRow("custom") << FormatFilter::custom() << QString() << false << nothing;
        QTest::newRow("category") << FormatFilter::category(QStringLiteral("x"),
                                                            QStringLiteral("X"))
                                  << QString() << false << nothing;
        // A query of blanks counts as no query, so the tab's own message appears. In the next row
        // the text is trimmed before it is quoted: "  abc \n" gives “abc”.
        QTest::newRow("spaces only")
            << FormatFilter::favorites() << QStringLiteral("   ") << false << none;
        QTest::newRow("abc with spaces") << FormatFilter::custom() << QStringLiteral("  abc \n")
                                         << true << QStringLiteral("No formats match “abc”.");
    }

    void emptyMessageAndSearchFollowTheQuery() {
        QFETCH(FormatFilter, filter);
        QFETCH(QString, query);
        // The model never appears and the clock stands still, so no list is loaded. The state must
        // therefore be empty, not loading, even with a query set.
        auto model = makeModel();
        model->setFilter(filter);
        model->setQuery(query);
        QFETCH(bool, searching);
        QFETCH(QString, message);
        QCOMPARE(model->isSearching(), searching);
        QCOMPARE(model->emptyStateMessage(), message);
        QCOMPARE(model->listState(), FormatsPaneModel::ListState::empty);
    }

    // Slot operations, from a start of slots 0 = p1, 2 = p2.
    void slotOperations_data() {
        // The index column matters to "assign" and "removeSlot", the id column to "assign", "next"
        // and "remove"; the other cells are fillers.
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("index");
        QTest::addColumn<AppSettings::FormatSlots>("expected");
        // A format sits in one slot at a time: assigning p2 to slot 5 also empties slot 2, where
        // it was.
        QTest::newRow("move 2 to 5") << "assign"
                                     << "p2" << 5 << slotList({"p1", 0, 0, 0, 0, "p2"});
        QTest::newRow("replace") << "assign"
                                 << "p3" << 0 << slotList({"p3", 0, "p2"});
        QTest::newRow("own slot") << "assign"
                                  << "p2" << 2 << slotList({"p1", 0, "p2"});
        // Slots are numbered from 0 to 8, so 9 is the first index past the end. This row and the
        // next cover both sides of the range.
        QTest::newRow("index 9 ignored") << "assign"
                                         << "p3" << 9 << slotList({"p1", 0, "p2"});
        QTest::newRow("index -1 ignored") << "assign"
                                          << "p3" << -1 << slotList({"p1", 0, "p2"});
        QTest::newRow("next empty") << "next"
                                    << "p3" << 0 << slotList({"p1", "p3", "p2"});
        // A format that already has a slot is moved, not refused: the first empty slot is 1, so p2
        // goes there and slot 2 becomes empty.
        QTest::newRow("next, already held") << "next"
                                            << "p2" << 0 << slotList({"p1", "p2", 0});
        QTest::newRow("remove") << "remove"
                                << "p1" << 0 << slotList({0, 0, "p2"});
        QTest::newRow("remove, in no slot") << "remove"
                                            << "p9" << 0 << slotList({"p1", 0, "p2"});
        QTest::newRow("remove slot 2") << "removeSlot"
                                       << "" << 2 << slotList({"p1"});
        QTest::newRow("remove slot 12") << "removeSlot"
                                        << "" << 12 << slotList({"p1", 0, "p2"});
        QTest::newRow("clear all") << "clear"
                                   << "" << 0 << slotList({});
    }

    void slotOperations() {
        QFETCH(QString, operation);
        QFETCH(QString, id);
        QFETCH(int, index);
        m_settings->setFormatSlots(slotList({"p1", 0, "p2"}));
        auto model = makeModel();
        if (operation == QLatin1String("assign"))
            model->assign(id, index);
        else if (operation == QLatin1String("next"))
            model->assignToNextEmptySlot(id);
        else if (operation == QLatin1String("remove"))
            model->removeFromSlots(id);
        else if (operation == QLatin1String("removeSlot"))
            model->removeSlot(index);
        else
            model->clearAll();
        QFETCH(AppSettings::FormatSlots, expected);
        // Read from the settings, not from the model, so the test also shows that an operation is
        // stored at once.
        QCOMPARE(m_settings->formatSlots(), expected);
    }

    void fullSlotsRefuseTheNextAndCountNine() {
        // Nine ids fill the list exactly, leaving no null entry for assignToNextEmptySlot() to
        // find.
        const AppSettings::FormatSlots full =
            slotList({"a", "b", "c", "d", "e", "f", "g", "h", "i"});
        m_settings->setFormatSlots(full);
        auto model = makeModel();
        QCOMPARE(model->assignedCount(), 9);
        QVERIFY(!model->hasEmptySlot());
        model->assignToNextEmptySlot(QStringLiteral("p1"));
        QCOMPARE(m_settings->formatSlots(), full);
        // Slot numbers count from zero, so the third id is in slot 2.
        QCOMPARE(model->assignedSlot(QStringLiteral("c")), std::optional<int>(2));
        model->removeSlot(4);
        QCOMPARE(model->assignedCount(), 8);
        QVERIFY(model->hasEmptySlot());
    }

    // With nobody signed in nothing is asked, nothing is posted and no indicator shows.
    void signedOutSendsNothing() {
        m_user.reset();
        auto model = makeModel();
        model->appear();
        // Moving the clock and draining the API give a load that was started in spite of the
        // missing user the chance to show up in the count below.
        m_timers.advance(1s);
        m_fake->drain(*m_api);
        QCOMPARE(m_fake->requests().size(), 0);
        QVERIFY(m_notices->posted.isEmpty());
        QVERIFY(!model->didWarmCache());
        QCOMPARE(model->listState(), FormatsPaneModel::ListState::empty);
    }

    // The four warm-up lists come back in the reverse order; they are applied in the fixed
    // order all, custom, favourites, so the copies applied last win in the cache.
    void warmUpAppliesInFixedOrder() {
        // The titles tell which copy won. p1 is in all three lists, so it goes from "List p1" to
        // "Custom p1" and back to "List p1" with the favourites. p2 is no favourite, so its custom
        // copy is the last one applied.
        m_fake->setPrompts(QJsonArray{format(QStringLiteral("p1"), QStringLiteral("List p1"), true),
                                      format(QStringLiteral("p2"), QStringLiteral("List p2"))});
        m_fake->setCustomPrompts(
            QJsonArray{format(QStringLiteral("p1"), QStringLiteral("Custom p1")),
                       format(QStringLiteral("p2"), QStringLiteral("Custom p2"))});
        // With no delay on the custom formats, they answer first, the categories after 150 ms and
        // the two requests to prompt/list after 300 ms.
        m_fake->setDelay(QStringLiteral("GET"), QStringLiteral("prompt/list"), 300ms);
        m_fake->setDelay(QStringLiteral("GET"), QStringLiteral("prompt/categories"), 150ms);
        m_settings->setFavoriteFormatIDs({QStringLiteral("old")});
        auto model = makeModel();
        QSignalSpy warmed(model.get(), &FormatsPaneModel::warmUpFinished);
        model->appear();
        // Until the service has answered, the ids stored in the settings stand in.
        // favouritesLoaded() stays false meanwhile, and the service's set then replaces the stored
        // one, so "old" disappears.
        QCOMPARE(model->favouriteIDs(), QSet<QString>{QStringLiteral("old")});
        QVERIFY(!model->favouritesLoaded());
        QVERIFY(warmed.wait(5000));

        QCOMPARE(model->resolve(QStringLiteral("p1"))->title, QStringLiteral("List p1"));
        QCOMPARE(model->resolve(QStringLiteral("p2"))->title, QStringLiteral("Custom p2"));
        QCOMPARE(m_catalog->prompt(QStringLiteral("p2"))->title, QStringLiteral("Custom p2"));
        QCOMPARE(model->favouriteIDs(), QSet<QString>{QStringLiteral("p1")});
        QCOMPARE(m_settings->favoriteFormatIDs(), QSet<QString>{QStringLiteral("p1")});
        QVERIFY(model->favouritesLoaded());
        // The clock is not advanced in this test, so the wait before the first list load has not
        // run out.
        QVERIFY(model->prompts().isEmpty()); // the warm-up never fills the list
        // The two fixed tabs come first, then the categories by rising priority. The two that
        // share priority 1 appear in the order in which the service sent them.
        QStringList tabs;
        for (const FormatFilter& tab : model->tabs())
            tabs.append(tab.title());
        QCOMPARE(tabs, QStringList({QStringLiteral("My favourites"), QStringLiteral("My formats"),
                                    QStringLiteral("One A"), QStringLiteral("One B"),
                                    QStringLiteral("Three")}));
        QVERIFY(m_notices->posted.isEmpty());
    }

    // Slots the lists did not bring are asked for once, by id; those the service lacks are
    // marked missing. When every slot is known nothing is asked.
    void slotFormatsAreResolvedById() {
        // "gone" fills two slots but may be asked for once. p1 comes with the general list and m1
        // with the custom formats, so neither needs a request by id.
        m_settings->setFormatSlots(slotList({"gone", "p1", "gone", "m1"}));
        auto model = shownModel();
        QVERIFY(model);
        QList<RecordedRequest> byID;
        // The warm-up and the first list use the same path, so the ids parameter is what marks a
        // lookup by id.
        for (const RecordedRequest& request :
             m_fake->requests(QStringLiteral("GET"), QStringLiteral("prompt/list")))
            if (request.queryValue(QStringLiteral("ids")))
                byID.append(request);
        QCOMPARE(byID.size(), 1);
        QCOMPARE(*byID[0].queryValue(QStringLiteral("ids")), QStringLiteral("gone"));
        QCOMPARE(model->missingSlotIDs(), QSet<QString>{QStringLiteral("gone")});
        QVERIFY(model->isMissing(QStringLiteral("gone")));

        // Forgets the first model's requests, among them its lookup of "gone", which would
        // otherwise fail the check below.
        m_fake->clearRequests();
        m_settings->setFormatSlots(slotList({"p1", "m1"}));
        auto second = shownModel();
        QVERIFY(second);
        for (const RecordedRequest& request :
             m_fake->requests(QStringLiteral("GET"), QStringLiteral("prompt/list")))
            QVERIFY(!request.queryValue(QStringLiteral("ids")));
        QVERIFY(second->missingSlotIDs().isEmpty());
    }

    // Three keystrokes within the wait send one search, for the last text, trimmed; the tab
    // plays no part in it, and clearing it loads the tab's list again.
    void typingSendsOneSearchAfterTheWait() {
        auto model = shownModel();
        QVERIFY(model);
        // The custom tab is chosen so that the search can be told from the tab's own load: a
        // search goes to prompt/list, the tab to prompt/custom.
        model->setFilter(FormatFilter::custom());
        m_fake->clearRequests();
        for (const QString& text :
             {QStringLiteral(" a"), QStringLiteral(" ab"), QStringLiteral(" abc ")}) {
            model->setQuery(text);
            // Each keystroke starts the wait again. After the third one 100 ms have passed, which
            // is still short of the wait, so the count below must be zero.
            m_timers.advance(100ms);
        }
        m_fake->drain(*m_api);
        QCOMPARE(m_fake->requests().size(), 0);
        QVERIFY(loadNow(*model));
        QCOMPARE(listRequests(), 1);
        QCOMPARE(m_fake->requests()[0].queryValue(QStringLiteral("search")),
                 std::optional<QString>(QStringLiteral("abc")));
        QVERIFY(!m_fake->requests()[0].queryValue(QStringLiteral("categoryId")));

        model->setQuery(QString());
        QVERIFY(loadNow(*model));
        // The requests were cleared before the typing, so a count of one shows that the custom
        // list was loaded after the query was emptied and not during the search.
        QCOMPARE(m_fake->requestCount(QStringLiteral("GET"), QStringLiteral("prompt/custom")), 1);
        QCOMPARE(ids(model->prompts()), QStringList{QStringLiteral("m1")});
    }

    // The tabs load their own lists; a category sends its id.
    void tabsLoadTheirLists() {
        auto model = shownModel();
        QVERIFY(model);
        // No filter has been set yet: a new model starts on the favourites tab, and p1 is the one
        // favourite.
        QCOMPARE(ids(model->prompts()), QStringList{QStringLiteral("p1")});
        model->setFilter(FormatFilter::category(QStringLiteral("c1a"), QStringLiteral("One A")));
        QVERIFY(loadNow(*model));
        QCOMPARE(ids(model->prompts()), QStringList({QStringLiteral("p1"), QStringLiteral("p2")}));
        QCOMPARE(m_fake->requests().last().queryValue(QStringLiteral("categoryId")),
                 std::optional<QString>(QStringLiteral("c1a")));
    }

    // While a reload runs over a list the old cards stay; a list whose key went stale is
    // aborted and never shown.
    void aStaleListIsDropped() {
        auto model = shownModel();
        QVERIFY(model);
        m_fake->setDelay(QStringLiteral("GET"), QStringLiteral("prompt/list"), 300ms);
        model->setFilter(FormatFilter::category(QStringLiteral("c3"), QStringLiteral("Three")));
        // Advances the clock directly instead of calling loadNow(), which would wait for the
        // reply. The test needs the request to be still out.
        m_timers.advance(FormatsPaneModel::searchDelay);
        QVERIFY(model->isLoadingPrompts());
        // A running load does not change the state as long as cards are there to show; here that
        // is p1 from the first list.
        QCOMPARE(model->listState(), FormatsPaneModel::ListState::formats);
        // Has to be connected before setQuery(), which aborts the load. The new query's own load
        // cannot be the one that ends here, because the clock is not advanced again.
        QSignalSpy ended(model.get(), &FormatsPaneModel::listLoadFinished);
        model->setQuery(QStringLiteral("zzz"));
        QVERIFY(!model->isLoadingPrompts());
        QVERIFY(ended.wait(5000));
        // Neither c3's format p3 nor an empty list took the place of the old card, and the abort
        // was not reported as a failure.
        QCOMPARE(ids(model->prompts()), QStringList{QStringLiteral("p1")});
        QVERIFY(m_notices->posted.isEmpty());
    }

    // Replies that arrive after the user signed out are not applied.
    void aReplyForAnotherUserIsDropped() {
        auto model = makeModel();
        m_fake->setDelay(QStringLiteral("GET"), QStringLiteral("prompt/list"), 200ms);
        m_fake->setDelay(QStringLiteral("GET"), QStringLiteral("prompt/custom"), 200ms);
        m_fake->setDelay(QStringLiteral("GET"), QStringLiteral("prompt/categories"), 200ms);
        QSignalSpy loaded(model.get(), &FormatsPaneModel::listLoadFinished);
        QSignalSpy warmed(model.get(), &FormatsPaneModel::warmUpFinished);
        model->appear();
        m_timers.advance(FormatsPaneModel::searchDelay);
        // The requests were made for u1 and are held back for 200 ms, so the user changes while
        // all of them are out.
        m_user = QStringLiteral("u2");
        QVERIFY(loaded.wait(5000));
        // The warm-up may already have ended while the line above was waiting for the list. wait()
        // would then look for a second signal, so the count is polled instead.
        QTRY_COMPARE(warmed.count(), 1);
        QVERIFY(model->prompts().isEmpty());
        QVERIFY(model->promptCache().isEmpty());
        QVERIFY(m_catalog->byID().isEmpty());
        QVERIFY(!model->favouritesLoaded());
        // Dropping a reply must still end the load, or the pane would show its indicator for ever.
        QVERIFY(!model->isLoadingPrompts());
    }

    // A bad reply to a list load: one notification, the list kept.
    void badListRepliesKeepTheList_data() {
        QTest::addColumn<FakeReply>("reply");
        QTest::newRow("not JSON") << FakeReply::raw("not json", 200);
        QJsonObject withoutID = format(QStringLiteral("x"), QStringLiteral("X"));
        // Starts from a complete format and removes the id, so that is the one thing wrong with
        // the reply.
        withoutID.remove(QStringLiteral("_id"));
        QTest::newRow("format without id") << page(QJsonArray{withoutID}, false);
        QTest::newRow("500 with HTML")
            << FakeReply::raw("<html><body>Bad gateway</body></html>", 500, "text/html");
    }

    void badListRepliesKeepTheList() {
        QFETCH(FakeReply, reply);
        auto model = shownModel();
        QVERIFY(model);
        m_notices->posted.clear();
        // Queued after shownModel(), so that the warm-up and the first list cannot use up the bad
        // reply. The new query is there to start another load.
        m_fake->queueReply(QStringLiteral("GET"), QStringLiteral("prompt/list"), reply);
        model->setQuery(QStringLiteral("x"));
        QVERIFY(loadNow(*model));
        QCOMPARE(m_notices->posted.size(), 1);
        QCOMPARE(m_notices->posted[0].title, QStringLiteral("Murvane"));
        QCOMPARE(ids(model->prompts()), QStringList{QStringLiteral("p1")});
        QVERIFY(!model->isLoadingPrompts());
    }

    // A service that always has more stops after ten pages.
    void endlessPagesStopAtTen() {
        auto model = shownModel();
        QVERIFY(model);
        // Eleven pages are ready and each one promises more, so stopping at ten is the model's own
        // limit and not a lack of replies. The ids e1 to e11 differ, which gives one card for each
        // page fetched.
        for (int n = 1; n <= 11; ++n)
            m_fake->queueReply(
                QStringLiteral("GET"), QStringLiteral("prompt/list"),
                page(QJsonArray{format(QStringLiteral("e%1").arg(n), QStringLiteral("E"))}, true));
        m_fake->clearRequests();
        model->setQuery(QStringLiteral("e"));
        QVERIFY(loadNow(*model));
        QCOMPARE(listRequests(), 10);
        QCOMPARE(model->prompts().size(), 10);
    }

    // A model that goes while its requests are out is not touched by their replies.
    void repliesOutlivingTheModel() {
        m_fake->setDelay(QStringLiteral("GET"), QStringLiteral("prompt/list"), 200ms);
        // Atomic, so the observer may count on another thread than the one that reads the value.
        std::atomic<int> answered = 0;
        m_fake->setRequestObserver([&](const RecordedRequest& request, int) {
            if (request.path == QStringLiteral("/v2/prompt/list"))
                ++answered;
        });
        // The observer refers to the local counter and must be removed before that goes. Being
        // declared after it, the guard runs first, also when a failed QVERIFY leaves the test
        // early.
        const auto noObserver = qScopeGuard([this] { m_fake->setRequestObserver({}); });
        auto model = makeModel();
        model->appear();
        m_timers.advance(FormatsPaneModel::searchDelay);
        QVERIFY(m_fake->waitForRequests(QStringLiteral("GET"), QStringLiteral("prompt/list"), 1));
        // At least one list request has reached the service, and its answer is held back for 200
        // ms, so the model is destroyed with replies still to come.
        model.reset();
        // Every list it asked for was answered.
        QTRY_COMPARE(answered.load(),
                     m_fake->requestCount(QStringLiteral("GET"), QStringLiteral("prompt/list")));
        m_fake->drain(*m_api);
        QVERIFY(m_notices->posted.isEmpty());
    }

    // Favourites: refused until loaded and beyond five; unstarring on the favourites tab takes
    // the card away at once, elsewhere it stays.
    void favouriteRules() {
        // This model never appears, so its favourites are not loaded and the toggle must change
        // nothing.
        auto cold = makeModel();
        cold->toggleFavourite(QStringLiteral("p2"));
        QVERIFY(cold->favouriteIDs().isEmpty());

        auto model = shownModel();
        QVERIFY(model);
        QCOMPARE(ids(model->prompts()), QStringList{QStringLiteral("p1")});
        model->toggleFavourite(QStringLiteral("p1"));
        // No load was run after the toggle, so the card was taken out of the list by the model
        // itself.
        QVERIFY(model->prompts().isEmpty());
        QVERIFY(!model->isFavourite(QStringLiteral("p1")));

        // Removing p1 left no favourites, so these five reach the limit exactly and "f" would be
        // the sixth. Ids the service does not know are accepted.
        for (const char* id : {"a", "b", "c", "d", "e"})
            model->toggleFavourite(QString::fromLatin1(id));
        QVERIFY(model->favouriteLimitReached());
        model->toggleFavourite(QStringLiteral("f"));
        QVERIFY(!model->isFavourite(QStringLiteral("f")));
        QCOMPARE(m_settings->favoriteFormatIDs().size(), 5);

        model->setFilter(FormatFilter::custom());
        QVERIFY(loadNow(*model));
        // Brings the count down to four, which makes room for m1 as the fifth below.
        model->toggleFavourite(QStringLiteral("a"));
        QCOMPARE(ids(model->prompts()), QStringList{QStringLiteral("m1")});
        model->toggleFavourite(QStringLiteral("m1"));
        QVERIFY(model->isFavourite(QStringLiteral("m1")));
    }

    // Quick toggles go out one after another, the last with the final set; the fake then
    // lists the new favourites.
    void favouritesSyncInOrder() {
        auto model = shownModel();
        QVERIFY(model);
        // Keeps the first request out while the next two toggles are made, so they have to queue
        // behind it.
        m_fake->setDelay(QStringLiteral("PUT"), QStringLiteral("user/config"), 100ms);
        QSignalSpy idle(m_sync.get(), &FavouriteSync::idle);
        model->toggleFavourite(QStringLiteral("p2"));
        model->toggleFavourite(QStringLiteral("p3"));
        model->toggleFavourite(QStringLiteral("p1"));
        QVERIFY(idle.wait(5000));
        const QList<RecordedRequest> puts =
            m_fake->requests(QStringLiteral("PUT"), QStringLiteral("user/config"));
        QCOMPARE(puts.size(), 3);
        const auto sent = [&](int i) {
            return puts[i]
                .json()
                .value(QStringLiteral("favouritePrompts"))
                .toArray()
                .toVariantList();
        };
        // The set starts as {p1}; the toggles add p2, add p3 and remove p1, and each request
        // carries the whole set at that point. The comparison respects order, so the ids must be
        // sent in a fixed order and not in that of a QSet.
        QCOMPARE(sent(0), QVariantList({"p1", "p2"}));
        QCOMPARE(sent(1), QVariantList({"p1", "p2", "p3"}));
        QCOMPARE(sent(2), QVariantList({"p2", "p3"}));
        // Leaves the tab and comes back without time passing, so a single load follows, for the
        // tab chosen last.
        model->setFilter(FormatFilter::custom());
        model->setFilter(FormatFilter::favorites());
        QVERIFY(loadNow(*model));
        QCOMPARE(ids(model->prompts()), QStringList({QStringLiteral("p2"), QStringLiteral("p3")}));
    }

    // Signing out while requests wait sends none of them; a failure is posted once and the
    // star stays as the user left it.
    void favouriteSyncStopsAtSignOutAndReportsFailure() {
        auto model = shownModel();
        QVERIFY(model);
        m_fake->setDelay(QStringLiteral("PUT"), QStringLiteral("user/config"), 200ms);
        QSignalSpy ranDry(m_sync.get(), &FavouriteSync::idle);
        model->toggleFavourite(QStringLiteral("p2"));
        model->toggleFavourite(QStringLiteral("p3"));
        // The first request must have arrived before the user changes, or it would be held back as
        // well and the count below would be zero.
        QVERIFY(m_fake->waitForRequests(QStringLiteral("PUT"), QStringLiteral("user/config"), 1));
        m_user = QStringLiteral("u2");
        QVERIFY(ranDry.wait(5000)); // the first came back; the second was the other user's
        QCOMPARE(m_fake->requestCount(QStringLiteral("PUT"), QStringLiteral("user/config")), 1);

        m_user = QStringLiteral("u1");
        m_notices->posted.clear();
        m_fake->queueReply(QStringLiteral("PUT"), QStringLiteral("user/config"),
                           FakeReply::raw("<html>oops</html>", 500, "text/html"));
        QSignalSpy idle(m_sync.get(), &FavouriteSync::idle);
        // p3 kept its star although its request was never sent, so this toggle removes it. The
        // failed request does not bring it back.
        model->toggleFavourite(QStringLiteral("p3"));
        QVERIFY(idle.wait(5000));
        QCOMPARE(m_notices->posted.size(), 1);
        QVERIFY(!model->isFavourite(QStringLiteral("p3")));
    }
};

// Runs with a plain QCoreApplication, so the test needs an event loop but no display.
QTEST_GUILESS_MAIN(TestFormatsPaneModel)
#include "tst_FormatsPaneModel.moc"
