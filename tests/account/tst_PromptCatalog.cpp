/*
 * Checks how PromptCatalog fills itself from two service lists, the general one and the user's
 * custom one, against a fake service. Each test warms the catalogue through a real MurvaneAPI
 * client, then looks at the stored formats, the signals and the requests the fake recorded.
 * Warming is asynchronous, so QCoro::waitFor runs the event loop until a task ends, and delays on
 * the fake decide which reply lands first. The cases cover precedence, overlapping calls, failed
 * pages and resets during a load.
 */
#include "account/PromptCatalog.h"
#include "fakes/FakeMurvaneService.h"
#include "service/MRVEndpoints.h"
#include "service/MurvaneAPI.h"

#include <QSignalSpy>
#include <QTest>
#include <qcoro/qcorotask.h>

using namespace std::chrono_literals;

namespace {

const QString Token = QStringLiteral("access-token");

// Builds one format as the service would send it. The custom flag only sets isCustom; which list
// the format appears in is decided by the setter it is passed to.
QJsonObject prompt(const QString& id, const QString& title, bool custom = false) {
    return {{"_id", id}, {"title", title}, {"isFavourite", false}, {"isCustom", custom}};
}

} // namespace

class TestPromptCatalog : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeMurvaneService> m_fake;
    // The catalogue works through a reference to this client, so the client has to outlive it;
    // cleanup releases the catalogue first for that reason.
    std::unique_ptr<MurvaneAPI> m_api;
    std::unique_ptr<PromptCatalog> m_catalog;

private slots:
    void init() {
        m_fake = std::make_unique<FakeMurvaneService>();
        QVERIFY(m_fake->start());
        // The address is known once the fake has started, and it is set before a client exists so
        // that requests go to the fake.
        MRVEndpoints::apiBaseOverride() = m_fake->baseUrl();
        m_api = std::make_unique<MurvaneAPI>();
        m_catalog = std::make_unique<PromptCatalog>(*m_api);
        // The id "shared" is in both lists with different titles, which lets the tests see which
        // version wins.
        m_fake->setPrompts({prompt("a", "List A"), prompt("shared", "List version")});
        m_fake->setCustomPrompts(
            {prompt("c", "Custom C", true), prompt("shared", "Custom version", true)});
    }

    void cleanup() {
        m_catalog.reset();
        m_api.reset();
        m_fake.reset();
    }

    void warmsOnceWithBothLists() {
        QSignalSpy warmed(m_catalog.get(), &PromptCatalog::didWarmChanged);
        QCoro::waitFor(m_catalog->warmIfNeeded(Token));
        QVERIFY(m_catalog->didWarm());
        QCOMPARE(warmed.size(), 1);
        QCOMPARE(m_fake->requests("GET", "prompt/list").constFirst().rawQuery,
                 QByteArray("page=1&limit=100"));
        QCOMPARE(m_fake->requests("GET", "prompt/custom").constFirst().rawQuery,
                 QByteArray("page=1&limit=100"));
        // Four entries arrive but "shared" counts once, leaving a, c and shared.
        QCOMPARE(m_catalog->byID().size(), 3);
        QCOMPARE(m_catalog->prompt("shared")->title, QStringLiteral("Custom version"));
        QCoro::waitFor(m_catalog->warmIfNeeded(Token));
        // Still one request per list: the second call found the catalogue warm and sent nothing.
        QCOMPARE(m_fake->requests().size(), 2);
    }

    void customFormatsWinEvenWhenTheyArriveFirst() {
        // Holding back the general list makes the custom reply arrive first. If the later reply
        // simply overwrote the earlier one, "shared" would end up as "List version".
        m_fake->setDelay("GET", "prompt/list", 300ms);
        QCoro::waitFor(m_catalog->warmIfNeeded(Token));
        QCOMPARE(m_catalog->prompt("shared")->title, QStringLiteral("Custom version"));
    }

    void aCallDuringTheLoadReturnsAtOnce() {
        m_fake->setDelay("GET", "prompt/list", 300ms);
        // A QCoro task starts running when called, so this load is already waiting for its replies
        // when the second call is made. That call neither waits for the load nor sends another
        // request, which is why "a" is still absent afterwards.
        auto first = m_catalog->warmIfNeeded(Token);
        QCoro::waitFor(m_catalog->warmIfNeeded(Token));
        QVERIFY(!m_catalog->prompt("a"));
        QCoro::waitFor(std::move(first));
        QVERIFY(m_catalog->prompt("a"));
        QCOMPARE(m_fake->requestCount("GET", "prompt/list"), 1);
    }

    // A list that fails (here its second page) is dropped whole and asked for again at the
    // next use.
    void aFailedListIsDroppedAndRetriedAtTheNextUse() {
        // This first page promises more, so the catalogue asks for a second and gets the 503.
        // Queued replies are then used up, and the retry is answered from the list set in init:
        // two requests, then one more, make three.
        m_fake->queueReply(
            "GET", "prompt/list",
            FakeReply::envelope(QJsonObject{{"prompts", QJsonArray{prompt("a", "A")}},
                                            {"total", 200},
                                            {"page", 1},
                                            {"limit", 100},
                                            {"hasMore", true}}));
        m_fake->queueReply("GET", "prompt/list", FakeReply::raw("down", 503));
        QCoro::waitFor(m_catalog->warmIfNeeded(Token));
        QVERIFY(!m_catalog->prompt("a"));
        // The lists fail independently: the custom one is kept although the other was dropped.
        QVERIFY(m_catalog->prompt("c"));
        QCoro::waitFor(m_catalog->warmIfNeeded(Token));
        QCOMPARE(m_fake->requestCount("GET", "prompt/list"), 3);
        QCOMPARE(m_catalog->prompt("a")->title, QStringLiteral("List A"));
        QVERIFY(m_catalog->didWarm());
        QCoro::waitFor(m_catalog->warmIfNeeded(Token));
        QCOMPARE(m_fake->requestCount("GET", "prompt/list"), 3);
    }

    void mergeStoresAndNotifiesPerFormat() {
        QSignalSpy stored(m_catalog.get(), &PromptCatalog::promptStored);
        QVERIFY(!m_catalog->prompt("x"));
        V2Prompt first{"x", "First", {}, {}, {}, false, false, {}};
        V2Prompt second = first;
        second.title = QStringLiteral("Second");
        // Both entries carry the id "x", so the later title stays, yet promptStored fires for each
        // entry rather than for each distinct id. An empty merge fires nothing.
        m_catalog->merge({first, second});
        QCOMPARE(m_catalog->prompt("x")->title, QStringLiteral("Second"));
        QCOMPARE(stored.size(), 2);
        m_catalog->merge({});
        QCOMPARE(stored.size(), 2);
    }

    // A catalogue belongs to the user who is signed in: a reset forgets it and warms anew.
    void resetForgetsTheUsersFormats() {
        QCoro::waitFor(m_catalog->warmIfNeeded(Token));
        m_catalog->reset();
        QVERIFY(!m_catalog->didWarm());
        QVERIFY(m_catalog->byID().isEmpty());
        QCoro::waitFor(m_catalog->warmIfNeeded(Token));
        QCOMPARE(m_fake->requestCount("GET", "prompt/list"), 2);
        QVERIFY(m_catalog->prompt("a"));
    }

    void aResetDuringTheLoadDiscardsIt() {
        m_fake->setDelay("GET", "prompt/list", 300ms);
        auto warming = m_catalog->warmIfNeeded(Token);
        // The load is still waiting for the delayed list here. When it finishes it must neither
        // store its results nor mark the catalogue warm, or one user's formats could show up after
        // the reset.
        m_catalog->reset();
        QCoro::waitFor(std::move(warming));
        QVERIFY(m_catalog->byID().isEmpty());
        QVERIFY(!m_catalog->didWarm());
    }
};

QTEST_GUILESS_MAIN(TestPromptCatalog)
#include "tst_PromptCatalog.moc"
