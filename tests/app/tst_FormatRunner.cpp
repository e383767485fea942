/*
 * Drives a FormatRunner through whole runs against a fake service and checks what the user would
 * notice: the pasted text, the pill's phases, the clipboard and the history. init builds new
 * collaborators for each test and gives the runner closures over m_user, m_token and m_front, so a
 * test changes the account or the front application by assigning a member. Tests prepare the fakes
 * first, then start the work and read the results once it has ended. Notices run on manual timers
 * and expire when a test advances the time.
 */
#include "account/PromptCatalog.h"
#include "app/ActivityPill.h"
#include "app/AppSettings.h"
#include "app/FormatRunner.h"
#include "core/UserDefaults.h"
#include "fakes/FakeActivityPresenter.h"
#include "fakes/FakeMurvaneService.h"
#include "fakes/ManualTimers.h"
#include "fakes/SelectionKeySynthesizer.h"
#include "platform/ClipboardChangeCounter.h"
#include "service/MRVEndpoints.h"
#include "service/MurvaneAPI.h"
#include "stores/FormatHistoryStore.h"

#include <QClipboard>
#include <QCoro/QCoroTask>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;
using DisplayPhase = RecordingActivityState::DisplayPhase;

Q_DECLARE_METATYPE(DisplayPhase)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

const QString kUser = QStringLiteral("user-1");
const QString kPromptId = QStringLiteral("p-bullets");
// The application in front during a normal run; the history entry must name it as its destination.
const DeliveryDestination kEditor{QStringLiteral("org.gnome.TextEditor"),
                                  QStringLiteral("Text Editor")};

QJsonObject prompt(const QString& id, const QString& title, const QString& emoji) {
    return {{"_id", id},
            {"title", title},
            {"emoji", emoji},
            {"isFavourite", false},
            {"isCustom", false}};
}

} // namespace

// The fixture owns everything the runner works with. The runner gets references and raw pointers
// to these members, so it has to be destroyed before the objects it uses; cleanup sees to that.
class TestFormatRunner : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<AppSettings> m_settings;
    std::unique_ptr<FormatHistoryStore> m_history;
    std::unique_ptr<FakeMurvaneService> m_fake;
    std::unique_ptr<MurvaneAPI> m_api;
    std::unique_ptr<PromptCatalog> m_catalog;
    std::unique_ptr<ManualTimers> m_timers;
    std::unique_ptr<FakeActivityPresenter> m_presenter;
    std::unique_ptr<ActivityPill> m_pill;
    std::unique_ptr<SelectionKeySynthesizer> m_keys;
    std::unique_ptr<ClipboardChangeCounter> m_clipboardChanges;
    std::unique_ptr<FormatRunner> m_runner;
    std::optional<QString> m_user = kUser;
    std::optional<QString> m_token = QStringLiteral("access-token");
    std::optional<DeliveryDestination> m_front = kEditor;
    // Each phase the pill has changed to since the last clear, in order. Comparing the whole list
    // also catches a phase that was shown only briefly.
    QList<DisplayPhase> m_shownPhases;

    const DisplayPhase& pillPhase() const { return m_pill->state().phase(); }

    // Presses the slot and waits for the run to end.
    void pressSlot(int index) {
        // The spy has to exist before runSlot, which may already emit the signal for the start of
        // the run.
        QSignalSpy ended(m_runner.get(), &FormatRunner::runningChanged);
        m_runner->runSlot(index);
        // A run can be over, or never have begun, when runSlot returns, and waiting would then
        // last the full ten seconds. In a normal run the start is the first signal and the end the
        // second, hence the size of 2.
        if (m_runner->isRunning())
            QVERIFY(ended.wait(10000) || ended.size() == 2);
        QVERIFY(!m_runner->isRunning());
    }

    // waitFor keeps the event loop going until the coroutine is done, so network replies still
    // arrive while the test is blocked here. It works for tasks without a value too, as
    // insertResult shows.
    template <typename T> T await(QCoro::Task<T> task) { return QCoro::waitFor(std::move(task)); }

private slots:
    void init() {
        // Preferences and history both live in this new directory, so no test finds what an
        // earlier one stored.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_defaults = std::make_unique<UserDefaults>(m_dir->filePath("prefs.ini"));
        m_settings = std::make_unique<AppSettings>(*m_defaults);
        m_settings->switchFormatUser(kUser);
        // Slots are counted from 0 here but from 1 for the user: index 2 is Ctrl+Alt+3 in messages
        // and slot 3 in the history.
        m_settings->setFormatSlot(2, kPromptId);
        // This id is missing from the prompts the fake offers. The 404 that goes with it is queued
        // by the test that uses the slot.
        m_settings->setFormatSlot(4, QStringLiteral("p-deleted"));
        m_history = std::make_unique<FormatHistoryStore>(m_dir->path());
        m_history->switchUser(kUser);

        m_fake = std::make_unique<FakeMurvaneService>();
        QVERIFY(m_fake->start());
        // Each test starts its own fake, so the base address has to be set again to the one now
        // running.
        MRVEndpoints::apiBaseOverride() = m_fake->baseUrl();
        m_fake->setPrompts({prompt(kPromptId, "Bullets", "🔹")});
        m_api = std::make_unique<MurvaneAPI>();
        m_catalog = std::make_unique<PromptCatalog>(*m_api);

        m_timers = std::make_unique<ManualTimers>();
        m_presenter = std::make_unique<FakeActivityPresenter>();
        // With ManualTimers the pill's notices stay up until a test calls advance, which lets the
        // tests check their length to the millisecond without sleeping.
        m_pill = std::make_unique<ActivityPill>(*m_timers);
        m_pill->setPresenter(m_presenter.get());
        m_shownPhases.clear();
        // The phase is read inside the signal handler, so each change is stored as it happens and
        // not only the last one.
        connect(&m_pill->state(), &RecordingActivityState::phaseChanged, this,
                [this] { m_shownPhases.append(pillPhase()); });

        m_keys = std::make_unique<SelectionKeySynthesizer>();
        // The spaces and the line break at the ends are deliberate test data: the text must reach
        // the service and the history untrimmed.
        m_keys->selection = QStringLiteral("  buy milk, eggs \n");
        m_clipboardChanges = std::make_unique<ClipboardChangeCounter>();
        // One fixture object serves all the tests, and some of them clear or replace these three
        // values, so they are put back here.
        m_user = kUser;
        m_token = QStringLiteral("access-token");
        m_front = kEditor;

        AccountAccess account;
        // The closures read the members at the time of the call. A test can therefore sign the
        // user out in the middle of a run, as userChangeDuringTheRunEndsIt does.
        account.signedInUserID = [this] { return m_user; };
        account.accessToken = [this] { return m_token; };
        FormatRunServices services;
        // These are plain pointers to objects the fixture keeps; the services struct does not own
        // them.
        services.api = m_api.get();
        services.catalog = m_catalog.get();
        services.keys = m_keys.get();
        services.clipboardChanges = m_clipboardChanges.get();
        services.frontmost = [this] { return m_front; };
        m_runner =
            std::make_unique<FormatRunner>(*m_settings, *m_history, *m_pill, account, services);
    }

    void cleanup() {
        // Users go before what they use: the runner holds the catalogue and the API, the catalogue
        // holds the API, and the API talks to the fake.
        m_runner.reset();
        m_catalog.reset();
        m_api.reset();
        m_fake.reset();
    }

    // Selection → the format on the service → the result pasted over it → one history entry.
    void slotRunPastesTheResultAndRecordsIt() {
        m_fake->setApplyResult(QStringLiteral("• buy milk\n• eggs"));
        // A different text on the clipboard shows that the run sends the selection and not
        // whatever was copied before.
        QGuiApplication::clipboard()->setText(QStringLiteral("what the user had copied"));

        pressSlot(2);

        const QList<RecordedRequest> applied = m_fake->requests("POST", "prompt/apply");
        // Checked before applied[0] is read, because QCOMPARE leaves the test on failure and an
        // empty list has no first element.
        QCOMPARE(applied.size(), 1);
        QCOMPARE(applied[0].header("authorization"), QByteArray("Bearer access-token"));
        const QJsonObject body = applied[0].json();
        QCOMPARE(body.value("promptId").toString(), kPromptId);
        QCOMPARE(body.value("text").toString(), QStringLiteral("  buy milk, eggs \n"));
        // init sets no preferred language, and English is what is sent in that case.
        QCOMPARE(body.value("language").toString(), QStringLiteral("English"));

        QCOMPARE(m_keys->pasted, QStringList{QStringLiteral("• buy milk\n• eggs")});
        // The list must match exactly: one working phase, then one notice whose false marks it as
        // no error. The hiding is not in it yet, since no time has been advanced.
        QCOMPARE(m_shownPhases,
                 (QList<DisplayPhase>{
                     DisplayPhase::working(QStringLiteral("Reformatting…")),
                     DisplayPhase::notice(QStringLiteral("Applied · Ctrl+Z to undo"), false)}));

        QCOMPARE(m_history->entries().size(), 1);
        const FormatHistoryEntry& entry = m_history->entries().constFirst();
        QVERIFY(!entry.id.isNull());
        QVERIFY(entry.createdAt.isValid());
        QCOMPARE(entry.promptId, kPromptId);
        QCOMPARE(entry.formatTitle, QStringLiteral("Bullets"));
        QCOMPARE(entry.formatEmoji, std::optional<QString>(QStringLiteral("🔹")));
        // Index 2 was pressed, and the entry stores the number the user sees, 2 + 1 = 3.
        QCOMPARE(entry.slot, std::optional<int>(3));
        QCOMPARE(entry.destination, std::optional<DeliveryDestination>(kEditor));
        QCOMPARE(entry.originalText, QStringLiteral("  buy milk, eggs \n"));
        QCOMPARE(entry.resultText, QStringLiteral("• buy milk\n• eggs"));
        QCOMPARE(entry.outcome, FormatOutcome::pastedInPlace);
        QVERIFY(!entry.pinned);
        // The flag stays unset, which differs from false, until a rerun replaces the result.
        QCOMPARE(entry.wasRegenerated, std::optional<bool>());

        // The entry is on disk, in the user's own history file.
        m_history->flush();
        // A second store shares no memory with the first, so it can only know the entry from the
        // file. The flush before it makes sure the entry has been written.
        FormatHistoryStore reread(m_dir->path());
        reread.switchUser(kUser);
        QCOMPARE(reread.entries().size(), 1);
        QCOMPARE(reread.entries().constFirst().id, entry.id);
        QCOMPARE(reread.entries().constFirst().originalText, entry.originalText);

        // The success notice lasts 2400 ms: after 2399 it is still up, and one more millisecond
        // hides it.
        m_timers->advance(2399ms);
        QCOMPARE(pillPhase().kind(), DisplayPhase::Kind::notice);
        m_timers->advance(1ms);
        QCOMPARE(pillPhase(), DisplayPhase::hidden());
        QCOMPARE(m_presenter->hides, 1);
    }

    // Refusals and failures: an error notice for 4 s, nothing pasted, nothing recorded.
    void failuresShowTheirNotice_data() {
        QTest::addColumn<int>("slot");
        QTest::addColumn<QString>("selection");
        QTest::addColumn<bool>("trusted");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("hasToken");
        QTest::addColumn<int>("serviceStatus"); // 0: the service answers normally
        QTest::addColumn<QByteArray>("serviceBody");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("applyRequests");

        // Rows that end in 0 are refused before the service is asked; rows that end in 1 fail on
        // its reply or on the result.
        QTest::newRow("nothing selected")
            << 2 << "" << true << true << true << 0 << QByteArray()
            << "Select some text first, then press Ctrl+Alt+3 again." << 0;
        QTest::newRow("only whitespace selected")
            << 2 << " \n\t" << true << true << true << 0 << QByteArray()
            << "Select some text first, then press Ctrl+Alt+3 again." << 0;
        // trusted is false here and becomes the synthesizer's available flag, so the run is
        // refused although there is text to format.
        QTest::newRow("no keystrokes")
            << 2 << "text" << false << true << true << 0 << QByteArray()
            << "Enable Accessibility for Murvane in system settings to use format shortcuts." << 0;
        QTest::newRow("signed out") << 2 << "text" << true << false << true << 0 << QByteArray()
                                    << "Sign in to Murvane to use format shortcuts." << 0;
        QTest::newRow("no token") << 2 << "text" << true << true << false << 0 << QByteArray()
                                  << "Sign in to Murvane to use format shortcuts." << 0;
        // Index 4 is named Ctrl+Alt+5 in the message. A 404 in a slot run gets this advice about
        // the shortcut, while a rerun shows the service's own words.
        QTest::newRow("format deleted")
            << 4 << "text" << true << true << true << 404
            << QByteArray(R"({"message":"Prompt not found"})")
            << "This format no longer exists — reassign Ctrl+Alt+5 in Settings › Formats." << 1;
        // The notice is put together from the message in the JSON body and the status code.
        QTest::newRow("service failure")
            << 2 << "text" << true << true << true << 500 << QByteArray(R"({"message":"Boom"})")
            << "Murvane: Boom (HTTP 500)" << 1;
        // A 401 gets a fixed sentence and the body's text is not shown. The single request also
        // shows that the refused call is not repeated.
        QTest::newRow("token refused")
            << 2 << "text" << true << true << true << 401 << QByteArray(R"({"message":"expired"})")
            << "Your sign-in expired. Please sign in again." << 1;
        // The call itself succeeds, but its result is two spaces and a line break. A result of
        // only whitespace counts as nothing to output, so it is neither pasted nor recorded.
        QTest::newRow("nothing to paste")
            << 2 << "text" << true << true << true << 200
            << QByteArray(R"({"d":{"result":"  \n"}})")
            << "Reformatted, but couldn't paste it back: Nothing to output." << 1;
    }
    void failuresShowTheirNotice() {
        QFETCH(int, slot);
        QFETCH(QString, selection);
        QFETCH(bool, trusted);
        QFETCH(bool, signedIn);
        QFETCH(bool, hasToken);
        QFETCH(int, serviceStatus);
        QFETCH(QByteArray, serviceBody);
        QFETCH(QString, message);
        QFETCH(int, applyRequests);

        m_keys->selection = selection;
        m_keys->available = trusted;
        if (!signedIn)
            m_user.reset();
        if (!hasToken)
            m_token.reset();
        // Status 0 queues nothing and leaves the fake's normal answer in place.
        if (serviceStatus != 0)
            m_fake->queueReply("POST", "prompt/apply",
                               FakeReply::raw(serviceBody, serviceStatus, "application/json"));

        pressSlot(slot);

        QCOMPARE(m_fake->requestCount("POST", "prompt/apply"), applyRequests);
        QCOMPARE(pillPhase(), DisplayPhase::notice(message, true));
        QVERIFY(m_keys->pasted.isEmpty());
        QVERIFY(m_history->entries().isEmpty());
        // Errors stay longer than the 2400 ms of a success notice: still up after 3999 ms, gone at
        // 4000.
        m_timers->advance(3999ms);
        QCOMPARE(pillPhase(), DisplayPhase::notice(message, true));
        m_timers->advance(1ms);
        QCOMPARE(pillPhase(), DisplayPhase::hidden());
    }

    // The warning about a failed run names the kind of failure and the reply's size, never its
    // text, which is made from the user's selection.
    void aFailureIsLoggedWithoutTheReply() {
        m_keys->selection = QStringLiteral("private words");
        // The reply is valid JSON with status 200, but it has no "result" inside "d", so decoding
        // fails. Its text is 42 bytes long, the size the warning must name; change the text and
        // the number below changes too.
        m_fake->queueReply("POST", "prompt/apply",
                           FakeReply::raw(R"({"d":{"other":"private words, formatted"}})", 200,
                                          "application/json"));
        // The expected message has to be announced before the run, and the test fails if it never
        // comes. The anchors at both ends rule out a warning that carries more text, such as the
        // reply.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                               "^Format for slot 3 failed: undecodable reply "
                                               "of 42 bytes$")));
        pressSlot(2);
        QCOMPARE(pillPhase().kind(), DisplayPhase::Kind::notice);
    }

    // When the paste keystroke cannot be sent the result stays on the clipboard and the run
    // says so, and counts as copied.
    void resultLeftOnTheClipboardWhenThePasteCannotBeSent() {
        // The service call still succeeds; only the paste keystroke fails, so this is a notice
        // without the error flag and the run is recorded.
        m_keys->pasteSucceeds = false;
        m_fake->setApplyResult(QStringLiteral("Formal text."));
        pressSlot(2);
        QCOMPARE(pillPhase(),
                 DisplayPhase::notice(
                     QStringLiteral("Reformatted text copied — paste with Ctrl+V."), false));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Formal text."));
        QCOMPARE(m_history->entries().size(), 1);
        QCOMPARE(m_history->entries().constFirst().outcome, FormatOutcome::copiedToClipboard);
    }

    // A format the catalogue does not know is recorded as "Format" without an emoji; with
    // Murvane itself in front there is no destination.
    void unknownFormatAndOwnWindow() {
        // With no prompts to look up, the run still goes through: the catalogue supplies the title
        // and emoji for the entry, not permission to use the format.
        m_fake->setPrompts({});
        m_front = DeliveryDestination{QStringLiteral("com.murvane.mac"), QStringLiteral("MRV")};
        pressSlot(2);
        QCOMPARE(m_history->entries().size(), 1);
        const FormatHistoryEntry& entry = m_history->entries().constFirst();
        QCOMPARE(entry.formatTitle, QStringLiteral("Format"));
        QCOMPARE(entry.formatEmoji, std::optional<QString>());
        QCOMPARE(entry.destination, std::optional<DeliveryDestination>());
    }

    // init fills only indexes 2 and 4, so 0 is a real but empty slot, while -1 and 9 lie outside
    // the range.
    void emptyOrMissingSlotDoesNothing_data() {
        QTest::addColumn<int>("slot");
        QTest::newRow("empty slot") << 0;
        QTest::newRow("negative") << -1;
        QTest::newRow("past the last slot") << 9;
    }
    void emptyOrMissingSlotDoesNothing() {
        QFETCH(int, slot);
        // runSlot is called directly and checked at once, since there is no run to wait for. Zero
        // copies means the selection was not even read.
        m_runner->runSlot(slot);
        QVERIFY(!m_runner->isRunning());
        QCOMPARE(m_keys->copies, 0);
        QVERIFY(m_shownPhases.isEmpty());
    }

    void languageSentIsTheDisplayName_data() {
        QTest::addColumn<std::optional<QString>>("preferred");
        QTest::addColumn<QString>("sent");
        QTest::newRow("none") << std::optional<QString>() << "English";
        QTest::newRow("hi") << std::optional<QString>("hi") << "Hindi";
        // A code without a known name is sent in capitals, so "xx" becomes "XX".
        QTest::newRow("unknown code") << std::optional<QString>("xx") << "XX";
    }
    void languageSentIsTheDisplayName() {
        QFETCH(std::optional<QString>, preferred);
        QFETCH(QString, sent);
        m_settings->setPreferredLanguage(preferred);
        pressSlot(2);
        QCOMPARE(m_fake->requests("POST", "prompt/apply").constFirst().json().value("language"),
                 QJsonValue(sent));
    }

    // Runs never overlap: a second press while one runs is ignored.
    void slotPressWhileARunIsInFlightIsIgnored() {
        // The delay keeps the first run waiting for the service long enough for the other presses
        // to fall inside it.
        m_fake->setDelay("POST", "prompt/apply", 300ms);
        QSignalSpy running(m_runner.get(), &FormatRunner::runningChanged);
        m_runner->runSlot(2);
        // The request has arrived, so the run is surely in its service call when the next two
        // presses come.
        QVERIFY(m_fake->waitForRequests("POST", "prompt/apply", 1));
        m_runner->runSlot(2);
        // Another slot is ignored in the same way: the limit is one run in all, not one for each
        // slot.
        m_runner->runSlot(4);
        QVERIFY(running.wait(10000));
        // One signal for the start and one for the end; the ignored presses must not add their
        // own.
        QCOMPARE(running.size(), 2);
        QCOMPARE(m_keys->copies, 1);
        QCOMPARE(m_fake->requestCount("POST", "prompt/apply"), 1);
        QCOMPARE(m_history->entries().size(), 1);
    }

    // The format run goes on under a dictation's pill without disturbing it.
    void dictationPillIsNeverCovered() {
        m_pill->show(DisplayPhase::recording());
        // Showing the recording phase was itself recorded, so the list is emptied to leave only
        // what the format run adds.
        m_shownPhases.clear();
        pressSlot(2);
        QVERIFY(m_shownPhases.isEmpty());
        QCOMPARE(m_keys->pasted.size(), 1);
        QCOMPARE(m_history->entries().size(), 1);
        // A timer left by the run could later hide the pill while the dictation is still going on.
        QCOMPARE(m_timers->pendingCount(), 0);
    }

    // Signing out (or another user signing in) while the service works ends the run quietly:
    // nothing is pasted or recorded and the working message goes away.
    void userChangeDuringTheRunEndsIt() {
        m_fake->setDelay("POST", "prompt/apply", 300ms);
        QSignalSpy running(m_runner.get(), &FormatRunner::runningChanged);
        m_runner->runSlot(2);
        QVERIFY(m_fake->waitForRequests("POST", "prompt/apply", 1));
        QCOMPARE(pillPhase(), DisplayPhase::working(QStringLiteral("Reformatting…")));
        // No signal goes with this change. The runner finds out only by asking signedInUserID
        // again after the reply, before it pastes or records.
        m_user = QStringLiteral("user-2");
        QVERIFY(running.wait(10000));
        QVERIFY(m_keys->pasted.isEmpty());
        QVERIFY(m_history->entries().isEmpty());
        // No time was advanced, so the pill was hidden by the end of the run itself and not by a
        // notice running out.
        QCOMPARE(pillPhase(), DisplayPhase::hidden());
    }

    void rerunPutsTheNewResultOnTheClipboard() {
        pressSlot(2);
        // A copy, not a reference: the rerun changes the stored entry, and the old values are
        // needed for comparison.
        const FormatHistoryEntry recorded = m_history->entries().constFirst();
        m_fake->setApplyResult(QStringLiteral("Second take."));
        // The first run has pasted and shown phases of its own; both lists are emptied so that the
        // checks below see only the rerun.
        m_keys->pasted.clear();
        m_shownPhases.clear();

        QVERIFY(await(m_runner->rerun(recorded)));

        const RecordedRequest request = m_fake->requests("POST", "prompt/apply").constLast();
        // The rerun starts again from the original selection, not from the earlier result.
        QCOMPARE(request.json().value("text").toString(), recorded.originalText);
        QCOMPARE(request.json().value("promptId").toString(), kPromptId);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Second take."));
        // A rerun only copies. The place the text first came from may no longer be in front, so
        // nothing is typed.
        QVERIFY(m_keys->pasted.isEmpty());
        const FormatHistoryEntry updated = m_history->entries().constFirst();
        // The same id shows that the entry was updated in place and not added as a second one.
        QCOMPARE(updated.id, recorded.id);
        QCOMPARE(updated.resultText, QStringLiteral("Second take."));
        QCOMPARE(updated.outcome, FormatOutcome::copiedToClipboard);
        QCOMPARE(updated.wasRegenerated, std::optional<bool>(true));
        QCOMPARE(m_shownPhases,
                 (QList<DisplayPhase>{
                     DisplayPhase::working(QStringLiteral("Re-running Bullets…")),
                     DisplayPhase::notice(QStringLiteral("Re-ran Bullets — copied to clipboard."),
                                          false)}));
    }

    void failedRerunLeavesTheEntry_data() {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("message");
        QTest::newRow("signed out") << false << "Sign in to Murvane to use format shortcuts.";
        QTest::newRow("format deleted") << true << "Murvane: Prompt not found (HTTP 404)";
    }
    void failedRerunLeavesTheEntry() {
        QFETCH(bool, signedIn);
        QFETCH(QString, message);
        // The entry to rerun comes from a normal run, so the sign-out and the 404 are set up only
        // after it; otherwise this first run would fail.
        pressSlot(2);
        const FormatHistoryEntry recorded = m_history->entries().constFirst();
        if (!signedIn)
            m_user.reset();
        m_fake->queueReply("POST", "prompt/apply",
                           FakeReply::json(QJsonObject{{"message", "Prompt not found"}}, 404));

        QVERIFY(!await(m_runner->rerun(recorded)));
        // The whole entry is compared, so a failed rerun may not change even its outcome or its
        // regenerated flag.
        QCOMPARE(m_history->entries().constFirst(), recorded);
        QCOMPARE(pillPhase(), DisplayPhase::notice(message, true));
    }

    void insertPastesTheStoredResult_data() {
        QTest::addColumn<bool>("pasteSucceeds");
        QTest::addColumn<QString>("message");
        QTest::newRow("pasted") << true << "Inserted · Ctrl+Z to undo";
        QTest::newRow("no paste possible") << false << "Copied — paste with Ctrl+V.";
    }
    void insertPastesTheStoredResult() {
        QFETCH(bool, pasteSucceeds);
        QFETCH(QString, message);
        // The entry is made by hand and is not in the history: insertResult works from the entry
        // it is given.
        FormatHistoryEntry entry;
        entry.id = QUuid::createUuid();
        entry.resultText = QStringLiteral("Stored result");
        m_keys->pasteSucceeds = pasteSucceeds;
        m_user.reset(); // no sign-in needed

        await(m_runner->insertResult(entry));

        // The text is on the clipboard in both rows, which is why the user can still paste by hand
        // when the keystroke fails.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Stored result"));
        QCOMPARE(m_keys->pasted.size(), pasteSucceeds ? 1 : 0);
        QCOMPARE(pillPhase(), DisplayPhase::notice(message, false));
        QVERIFY(m_history->entries().isEmpty());
        // Inserting reuses the stored text, so not a single request of any kind goes to the
        // service.
        QCOMPARE(m_fake->requests().size(), 0);
    }
};

// The clipboard needs a GUI application object, so the guiless main would not do here.
QTEST_MAIN(TestFormatRunner)
#include "tst_FormatRunner.moc"
