/*
 * Launches an AppDelegate on the fake service and checks which windows open, which user's data is
 * loaded and how sign-in, sign-out and onboarding lead from one to the other. init prepares the
 * service, a listening socket and a user who has not been through the onboarding; a test changes
 * that or stores a sign-in, and only then calls launch(), because the launch works from what it
 * finds. Sign-in links come in over the socket, as from a second start. The stores and AppSettings
 * are shared by the whole process and outlive the delegate, which lets tests prepare them
 * beforehand and inspect them afterwards.
 */
#include "app/AppCoordinator.h"
#include "app/AppSettings.h"
#include "app/WindowContext.h"
#include "fakes/AccountTestBed.h"
#include "platform/MicrophonePermission.h"
#include "platform/SingleInstance.h"
#include "stores/FormatHistoryStore.h"
#include "stores/RecordingsStore.h"
#include "support/TestSupport.h"
#include "ui/onboarding/OnboardingWindow.h"
#include "ui/settings/SettingsWindow.h"
#include "ui/shell/AppDelegate.h"
#include "ui/shell/AppWindows.h"
#include "ui/transcripts/TranscriptsWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;

// The application's launch against the fake service and the session's keyring.
class TestAppShell : public QObject {
    Q_OBJECT

    std::unique_ptr<AccountTestBed> m_bed;
    // Directory of the socket, new for each test; forwardSignInLink sends to the same path that
    // m_instance listens on.
    std::unique_ptr<QTemporaryDir> m_runtime;
    std::unique_ptr<SingleInstance> m_instance;
    // Refers to m_instance and to parts of m_bed, so it must be gone before either of them.
    std::unique_ptr<AppDelegate> m_app;

    // Plays the browser's return: the pending sign-in's link, handed over by a second start.
    bool forwardSignInLink() {
        // A link is accepted for a sign-in by its state, so one must have been started. False if
        // no state turns up in time or the link cannot be handed over.
        if (!QTest::qWaitFor([this] { return !m_bed->lastLoginState().isEmpty(); }))
            return false;
        const QString link =
            QStringLiteral("mrv-desktop://auth?token=access-0&state=%1&refreshToken=refresh-0")
                .arg(m_bed->lastLoginState());
        return SingleInstance::forward({link}, m_runtime->filePath(QStringLiteral("s.socket")));
    }

    // Call it after the settings and the stored sign-in are in place. To launch twice in one test,
    // reset m_app first: the assignment builds the new delegate before it destroys the old one.
    AppDelegate& launch() {
        m_app = std::make_unique<AppDelegate>(*m_instance, m_bed->account, m_bed->api);
        m_app->applicationDidFinishLaunching();
        return *m_app;
    }

private slots:
    void init() {
        m_bed = std::make_unique<AccountTestBed>();
        QVERIFY(m_bed->started());
        m_runtime = std::make_unique<QTemporaryDir>();
        m_instance =
            std::make_unique<SingleInstance>(m_runtime->filePath(QStringLiteral("s.socket")));
        QVERIFY(m_instance->listen());
        AppSettings::shared().setCheckForUpdatesAutomatically(false);
        // The starting point is a new user. Tests about a returning user set this to true before
        // launch().
        AppSettings::shared().setHasCompletedOnboarding(false);
    }
    void cleanup() {
        // The delegate is released before the instance and the account it refers to.
        m_app.reset();
        m_instance.reset();
        m_bed.reset();
    }

    void firstLaunchShowsOnboardingOnly() {
        AppDelegate& app = launch();
        QVERIFY(app.windows().onboardingWindow());
        QCOMPARE(app.windows().onboardingWindow()->objectName(),
                 QStringLiteral("mrv.window.onboarding"));
        // The checks after this are about a window that must not appear. They mean something only
        // once the signed-out state, which could open it, has arrived.
        QTRY_COMPARE(m_bed->account.state().kind(), AuthState::Kind::signedOut);
        QCoreApplication::processEvents();      // what the new state queued has run
        QVERIFY(!app.windows().signInWindow()); // onboarding has its own sign-in
        QVERIFY(app.windows().onboardingWindow());
    }

    // The microphone is asked for on the onboarding's microphone page, not at launch: a new
    // user meets "Not yet granted" there. Once the onboarding is done, launch probes it.
    void theMicrophoneIsFirstAskedForByTheOnboarding() {
        AppDelegate& first = launch();
        QCOMPARE(first.windows().context()->microphone.status(),
                 MicrophonePermission::Status::notDetermined);
        // Ends the first run before the second begins; the setting changed next is the only thing
        // that differs between them.
        m_app.reset();
        AppSettings::shared().setHasCompletedOnboarding(true);
        AppDelegate& later = launch();
        // Only that the status was determined is checked. Whether it is granted or denied depends
        // on the machine the test runs on.
        QVERIFY(later.windows().context()->microphone.status() !=
                MicrophonePermission::Status::notDetermined);
    }

    void signedOutAfterOnboardingShowsSignIn() {
        AppSettings::shared().setHasCompletedOnboarding(true);
        AppDelegate& app = launch();
        QVERIFY(!app.windows().onboardingWindow());
        // Opens only when the account is known to be signed out, which takes a turn of the event
        // loop, whereas the missing onboarding window can be checked at once.
        QTRY_VERIFY(app.windows().signInWindow());
        QCOMPARE(RecordingsStore::shared().currentUserID(), std::nullopt);
    }

    void storedSignInSwitchesTheUserAndSignOutClosesWindows() {
        AppSettings::shared().setHasCompletedOnboarding(true);
        QVERIFY(m_bed->storeSignIn());
        AppDelegate& app = launch();
        QTRY_COMPARE(m_bed->account.state().kind(), AuthState::Kind::signedIn);
        QTRY_COMPARE(RecordingsStore::shared().currentUserID(), QStringLiteral("user-1"));
        // Not polled: when the recordings have the new user, the format history and the settings
        // must have it as well.
        QCOMPARE(FormatHistoryStore::shared().currentUserID(), QStringLiteral("user-1"));
        QCOMPARE(AppSettings::shared().formatUserID(), QStringLiteral("user-1"));
        QVERIFY(!app.windows().signInWindow());

        app.windows().showTranscripts();
        app.windows().showSettings(SettingsTab::formats);
        // Watches the window through a QPointer, so that the wait after the sign-out sees it
        // deleted and not just hidden.
        QPointer<QWidget> transcripts = app.windows().transcriptsWindow();
        QVERIFY(transcripts && transcripts->isVisible());
        m_bed->account.signOut(SignOutReason::userInitiated);
        QTRY_VERIFY(app.windows().signInWindow());
        QTRY_VERIFY(!transcripts);
        QVERIFY(!app.windows().settingsWindow());
        // After the sign-out no user may remain in the stores, or the next one to sign in could
        // meet the data of the last.
        QCOMPARE(RecordingsStore::shared().currentUserID(), std::nullopt);
        QCOMPARE(AppSettings::shared().formatUserID(), std::nullopt);
    }

    // The stored sign-in is applied from the cached profile at once, not when the service
    // answers: a slow or unreachable service leaves the user's data and shortcuts ready.
    void aStoredSignInIsAppliedBeforeTheServiceAnswers() {
        AppSettings::shared().setHasCompletedOnboarding(true);
        QVERIFY(m_bed->storeSignIn());
        // Stands for the profile kept from an earlier run. Like the sign-in, it has to be stored
        // before the launch.
        UserProfile cached;
        cached.id = QStringLiteral("user-1");
        AccountService::persistProfile(cached);
        // The answer takes 3 seconds and the wait below allows 1, so a user who shows up in time
        // can only have come from the cached profile.
        m_bed->fake.setDelay(QStringLiteral("GET"), QStringLiteral("user/me"), 3s);

        AppDelegate& app = launch();

        QTRY_COMPARE_WITH_TIMEOUT(RecordingsStore::shared().currentUserID(),
                                  QStringLiteral("user-1"), 1000);
        QCOMPARE(AppSettings::shared().formatUserID(), QStringLiteral("user-1"));
        QVERIFY(!app.windows().signInWindow());
        // The state still holds the cached profile, which shows that the service's answer has not
        // come in yet.
        QCOMPARE(m_bed->account.state(), AuthState::signedIn(cached, false));
    }

    // A recording the service was still processing when the application quit is finished once
    // the stored sign-in is applied.
    void aRecordingLeftProcessingIsFinishedAtSignIn() {
        // The service has already finished this note, so the application gets the text as soon as
        // it asks for "n1".
        m_bed->fake.addNote(QStringLiteral("n1"),
                            {QStringLiteral("completed"), {QStringLiteral("Finished later.")}, 0});
        RecordingsStore& store = RecordingsStore::shared();
        // The recording must belong to the user who signs in later, so the store is switched to
        // that user by hand before anything is added.
        store.switchUser(QStringLiteral("user-1"));
        const std::optional<StoredRecording> recording =
            store.ingest(TestSupport::testData(QStringLiteral("speech-en-11s.wav")),
                         RecordingSource::recorded, 11.0, false);
        QVERIFY(recording);
        // Leaves the recording as an interrupted run would: still processing, with the id of the
        // note as the only link to its result.
        store.update(recording->id, RecordingStatus::processing(QStringLiteral("n1")));
        // The launch has to begin without a user, so that finishing the recording is due to the
        // sign-in and not to this preparation.
        store.switchUser(std::nullopt);
        AppSettings::shared().setHasCompletedOnboarding(true);
        QVERIFY(m_bed->storeSignIn());

        launch();

        QTRY_COMPARE(store.currentUserID(), QStringLiteral("user-1"));
        QTRY_COMPARE(store.recordings().constFirst().status,
                     RecordingStatus::succeeded(QStringLiteral("Finished later.")));
        // The shared store would keep it for the other tests that sign in as "user-1".
        store.deleteRecording(store.recordings().constFirst());
    }

    // Dictations and every window work with one Whisper service and one permission, probed
    // at launch once the onboarding is done.
    void theCoordinatorAndTheWindowsShareTheirServices() {
        AppSettings::shared().setHasCompletedOnboarding(true);
        AppDelegate& app = launch();
        const WindowContext* context = app.windows().context();
        QVERIFY(context);
        // Addresses are compared here and below, since two equal but separate services would not
        // do: a change made in a window has to reach the dictations.
        QCOMPARE(context, app.windowContext());
        QCOMPARE(&context->whisper, &app.coordinator()->whisper());
        QCOMPARE(&context->microphone, &app.coordinator()->microphonePermission());
        // The permission shared above must also have been asked for by the launch itself; no
        // window was opened to do it.
        QVERIFY(context->microphone.status() != MicrophonePermission::Status::notDetermined);
        QCOMPARE(&context->coordinator, app.coordinator());
        QCOMPARE(&context->account, &m_bed->account);
        QCOMPARE(&context->prompts, &m_bed->catalog);
        QCOMPARE(&context->settings, &app.coordinator()->settings());
        QCOMPARE(&context->recordings, &app.coordinator()->store());
    }

    void aWindowIsFocusedWhenAskedAgainAndForgottenWhenClosed() {
        AppDelegate& app = launch();
        app.windows().showSettings(SettingsTab::formats);
        QWidget* settings = app.windows().settingsWindow();
        QCOMPARE(settings->windowTitle(), QStringLiteral("Murvane — Settings"));
        QCOMPARE(settings->size(), QSize(1080, 720));
        // Asks for another tab while the window is open: the same window stays and keeps the
        // Formats pane, so the tab passed here has no effect.
        app.windows().showSettings(SettingsTab::general);
        QCOMPARE(app.windows().settingsWindow(), settings);
        QCOMPARE(qobject_cast<SettingsWindow*>(settings)->tab(), SettingsTab::formats);
        settings->close();
        // The pointer is cleared after the close, through the event loop. Only then does the next
        // showSettings make a new window, which opens on the tab it is given.
        QTRY_VERIFY(!app.windows().settingsWindow());
        app.windows().showSettings(SettingsTab::vocabulary);
        QCOMPARE(qobject_cast<SettingsWindow*>(app.windows().settingsWindow())->tab(),
                 SettingsTab::vocabulary);

        app.windows().showTranscripts();
        QCOMPARE(app.windows().transcriptsWindow()->minimumSize(), QSize(760, 500));
        app.windows().transcriptsWindow()->close();
        QTRY_VERIFY(!app.windows().transcriptsWindow());
        app.windows().showTranscripts();
        QVERIFY(app.windows().transcriptsWindow());
    }

    // The tray's Stats and Format History make the window and raise the counter in one turn:
    // a window made by that very command opens the page too.
    void theTrayOpensPagesOnANewWindow() {
        AppDelegate& app = launch();
        app.windows().showTranscripts();
        // No event loop runs between this and the line above, so the new window must already be
        // listening when the request is raised.
        app.coordinator()->requestStatsPage();
        auto* window = qobject_cast<TranscriptsWindow*>(app.windows().transcriptsWindow());
        QVERIFY(window);
        // Not polled, as the page has to be open when the request returns.
        QCOMPARE(window->topLayer(), window->statsPage());
        window->close();
        QTRY_VERIFY(!app.windows().transcriptsWindow());

        app.windows().showTranscripts();
        app.coordinator()->requestFormatHistoryPage();
        window = qobject_cast<TranscriptsWindow*>(app.windows().transcriptsWindow());
        QVERIFY(window);
        QCOMPARE(window->topLayer(), window->formatHistoryPage());
        // The earlier request for the statistics belonged to the closed window; the new one must
        // not open that page again.
        QVERIFY(!window->statsPage());
    }

    void closingOnboardingEndsTheTryItPage() {
        AppDelegate& app = launch();
        // Set by hand, without going through the pages: closing the window has to clear the flag
        // in the coordinator whatever page it shows.
        app.coordinator()->setOnboardingTryItActive(true);
        app.windows().onboardingWindow()->close();
        QTRY_VERIFY(!app.coordinator()->isOnboardingTryItActive());
    }

    void aSignInLinkFromASecondStartCompletesTheSignIn() {
        AppSettings::shared().setHasCompletedOnboarding(true);
        AppDelegate& app = launch();
        QTRY_VERIFY(app.windows().signInWindow());
        // Starts the sign-in that the link will complete, and with it the login state that
        // forwardSignInLink waits for.
        m_bed->account.signIn();
        QVERIFY(forwardSignInLink());
        QTRY_COMPARE(m_bed->account.state().kind(), AuthState::Kind::signedIn);
        QTRY_VERIFY(!app.windows().signInWindow());
        QTRY_COMPARE(RecordingsStore::shared().currentUserID(), QStringLiteral("user-1"));
    }

    void signingInFromTheOnboardingMovesOnAndTheFinishClosesIt() {
        AppDelegate& app = launch();
        auto* onboarding = qobject_cast<OnboardingWindow*>(app.windows().onboardingWindow());
        QVERIFY(onboarding);
        // Return is meant for the button of the current page, so the window must be active before
        // the keys are sent.
        QVERIFY(QTest::qWaitForWindowActive(onboarding));
        // Wait for the signed-out state first, so that the sign-in page is worked on with the
        // account settled.
        QTRY_COMPARE(m_bed->account.state().kind(), AuthState::Kind::signedOut);
        QTest::keyClick(onboarding, Qt::Key_Return); // "Get started"
        QCOMPARE(onboarding->coordinator().step(), OnboardingCoordinator::Step::signIn);
        QTest::keyClick(onboarding, Qt::Key_Return); // "Sign in to Murvane"
        QVERIFY(forwardSignInLink());
        // Nothing is pressed here: the successful sign-in alone moves the onboarding on.
        QTRY_COMPARE(onboarding->coordinator().step(), OnboardingCoordinator::Step::howItWorks);
        // Jumps over the pages in between. Entering this step must raise the coordinator's flag,
        // as the next check shows.
        onboarding->coordinator().setStep(OnboardingCoordinator::Step::tryIt);
        QVERIFY(app.coordinator()->isOnboardingTryItActive());
        auto* skip =
            onboarding->findChild<QAbstractButton*>(QStringLiteral("mrv.onboarding.tryItSkip"));
        QVERIFY(skip);
        // Skipping the last page counts as finishing: the window closes, the onboarding is
        // recorded as done and the flag is cleared, so the next launch does not show it again.
        skip->click();
        QTRY_VERIFY(!app.windows().onboardingWindow());
        QVERIFY(AppSettings::shared().hasCompletedOnboarding());
        QVERIFY(!app.coordinator()->isOnboardingTryItActive());
    }
};

QTEST_MAIN(TestAppShell)
#include "tst_AppShell.moc"
