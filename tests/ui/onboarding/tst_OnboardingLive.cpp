/*
 * Runs the onboarding window against live services on a real X display, with one set of services
 * shared by all tests. The tests depend on their order: the first needs onboarding to be
 * incomplete, and the second completes it. Each test opens a window with open(), sends keys
 * through the X server and waits for the coordinator, the settings or the notifications to show
 * the effect. A test ends only when the window is gone, so that the next one starts with none.
 */
#include "account/AccountService.h"
#include "account/PromptCatalog.h"
#include "app/AppCoordinator.h"
#include "app/AppSettings.h"
#include "app/UpdateChecker.h"
#include "app/UpdaterService.h"
#include "app/WindowContext.h"
#include "delivery/AppIconCache.h"
#include "fakes/LiveDictation.h"
#include "platform/KeySynthesizer.h"
#include "platform/SystemMicrophonePermission.h"
#include "transcription/IndicModelInstaller.h"
#include "ui/onboarding/OnbTryItStep.h"
#include "ui/onboarding/OnboardingWindow.h"

#include <QAbstractButton>
#include <QDir>
#include <QNetworkAccessManager>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QVersionNumber>

using namespace X11TestSession;
using Step = OnboardingCoordinator::Step;

// The first run as a newcomer makes it on a real X display: keys pressed with xdotool, the
// microphone of a private PulseAudio daemon, the practice dictation pasted with XTest into the
// page's box, and the chosen shortcut answering in another application afterwards.
class TestOnboardingLive : public QObject {
    Q_OBJECT

    std::unique_ptr<LiveDictation> m_live;
    // These services are built on those of m_live, and initTestCase() creates them in the order in
    // which they need each other.
    std::unique_ptr<PromptCatalog> m_catalog;
    std::unique_ptr<AccountService> m_account;
    std::unique_ptr<IndicModelInstaller> m_indic;
    // Handed to the update checker and declared before it, so it is destroyed after it.
    QNetworkAccessManager m_network;
    std::unique_ptr<UpdateChecker> m_checker;
    std::unique_ptr<UpdaterService> m_updater;
    std::unique_ptr<AppIconCache> m_icons;
    // The bundle of services that a window works with. It can be filled only when everything above
    // exists.
    std::unique_ptr<WindowContext> m_context;
    QObject m_runOwner;
    // Clears itself when the window is deleted. The tests rely on this: after a close they wait
    // for it to become null.
    QPointer<OnboardingWindow> m_window;

    OnboardingWindow& open() {
        // The callback runs when the onboarding finishes: it takes the shortcuts again and then
        // closes the window. It reads m_window at that moment, so it acts on the window that is
        // open then.
        m_window = new OnboardingWindow(*m_context, m_runOwner, [this] {
            m_context->coordinator.attachHotkeys();
            m_window->close();
        });
        m_window->show();
        static_cast<void>(QTest::qWaitForWindowExposed(m_window)); // the tests check what they need
        return *m_window;
    }
    // Gives the window the keyboard through the window manager, as a click on it would.
    bool activate(OnboardingWindow& window) {
        // xdotool addresses a window by its X identifier, written here in decimal.
        const QString id = QString::number(window.winId());
        // A window manager may ignore or delay a request for focus, so it is made up to three
        // times with up to 3 seconds of waiting each. The result is false if the window never
        // becomes active.
        for (int attempt = 0; attempt < 3; ++attempt) {
            xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), id});
            if (QTest::qWaitForWindowActive(&window, 3000))
                return true;
        }
        return false;
    }
    // The key goes through the X server to whichever window has the keyboard or has grabbed the
    // key. Its effect arrives later through the event loop, so callers wait for it with the QTRY
    // macros.
    bool press(const QString& keys) { return xdotool({QStringLiteral("key"), keys}); }
    // Needs an open window, as m_window is not checked for null.
    Step step() { return m_window->coordinator().step(); }

private slots:
    void initTestCase() {
        m_live = std::make_unique<LiveDictation>(QStringLiteral(MURVANE_TEST_TEXT_WINDOW));
        QString error;
        QVERIFY2(m_live->start(&error), qPrintable(error));
        m_live->settings().setShowNotificationOnComplete(false);
        // The refusal test depends on this: while onboarding is incomplete, the shortcut must
        // answer with a notification instead of a recording.
        m_live->settings().setHasCompletedOnboarding(false);
        m_live->coordinator().attachHotkeys(); // as when a signed-in state is applied
        m_catalog = std::make_unique<PromptCatalog>(m_live->api());
        m_account = std::make_unique<AccountService>(m_live->api(), *m_catalog);
        // The addresses of the installer and the checker stay on the loopback interface, so these
        // tests do not depend on an outside server.
        m_indic = std::make_unique<IndicModelInstaller>(QUrl("http://127.0.0.1:9/indic"),
                                                        QDir::temp().filePath("unused-indic"));
        m_checker = std::make_unique<UpdateChecker>(m_network, QUrl("http://127.0.0.1:9/"),
                                                    QVersionNumber(1, 0));
        m_updater = std::make_unique<UpdaterService>(*m_checker, m_live->settings());
        m_icons = std::make_unique<AppIconCache>(QDir::temp().filePath("unused-icons"));
        m_context = std::make_unique<WindowContext>(WindowContext{
            .settings = m_live->settings(),
            .recordings = m_live->store(),
            .formatHistory = m_live->history(),
            .coordinator = m_live->coordinator(),
            .formats = m_live->coordinator().formats(),
            .account = *m_account,
            .api = m_live->api(),
            .prompts = *m_catalog,
            .whisper = m_live->whisper(),
            .indicInstaller = *m_indic,
            .microphone = m_live->microphonePermission(),
            .keys = KeySynthesizer::system(),
            .shortcuts = m_live->shortcuts(),
            .updater = *m_updater,
            .appIcons = *m_icons,
            .notifications = m_live->notificationPoster(),
        });
    }
    // Taken down from the user to the used: the window first, then the context it was given, then
    // the live services. Deleting is also fine when no window is left, because the pointer is then
    // null.
    void cleanupTestCase() {
        delete m_window;
        m_context.reset();
        m_live.reset();
    }

    void finishingBeforeIsRefusedOnTheShortcutPage() {
        OnboardingWindow& window = open();
        window.coordinator().setStep(Step::shortcut); // the shortcut is taken from the X server
        // The count is taken before the key press, so an earlier notification cannot pass for the
        // answer to this one.
        const auto before = m_live->notifications().size();
        QVERIFY(press(QStringLiteral("ctrl+period")));
        QTRY_VERIFY(m_live->notifications().size() > before);
        QCOMPARE(m_live->notifications().last().body,
                 QString("Finish onboarding before recording."));
        QCOMPARE(m_live->coordinator().phase().kind(), AppPhase::Kind::idle);
        window.close();
        // Closing leads to deletion through the event loop. Without the wait, the next open()
        // could overwrite the pointer to a window that still exists.
        QTRY_VERIFY(!m_window);
    }

    void aNewcomerGoesThroughByKeyboardDictatesAndFinishes() {
        OnboardingWindow& window = open();
        // Return reaches the page only if the window has the keyboard, so nothing is pressed
        // before this succeeds.
        QVERIFY(activate(window));
        QVERIFY(press(QStringLiteral("Return"))); // Get started
        QTRY_COMPARE(step(), Step::signIn);
        // Called on the coordinator because no account is signed in here. It leads to the page
        // between sign-in and the microphone, which Return then leaves.
        window.coordinator().advance(); // the sign-in itself: see the application shell's test
        QVERIFY(press(QStringLiteral("Return"))); // Continue
        QTRY_COMPARE(step(), Step::microphone);
        QVERIFY(press(QStringLiteral("Return"))); // Grant microphone access: the source answers
        // Return asks for access until the status is authorized and moves on after that. Without
        // this wait the next press could still be taken as a request.
        QTRY_COMPARE(window.coordinator().microphoneStatus(),
                     MicrophonePermission::Status::authorized);
        QVERIFY(press(QStringLiteral("Return")));
        QTRY_COMPARE(step(), Step::accessibility);
        QVERIFY(window.coordinator().accessibilityTrusted()); // XTEST answers
        // Three pages are left by Return alone; waiting for each step keeps a key from reaching a
        // page that is about to go.
        for (Step next : {Step::languages, Step::download, Step::shortcut}) {
            QVERIFY(press(QStringLiteral("Return")));
            QTRY_COMPARE(step(), next);
        }
        const auto presets = window.page()->findChildren<QAbstractButton*>("mrv.onboarding.preset");
        presets.at(1)->click();                   // Ctrl+Shift+D
        QVERIFY(press(QStringLiteral("Return"))); // Try it
        QTRY_COMPARE(step(), Step::tryIt);
        // Fetched only after the step has changed, because page() returns the page shown at that
        // moment.
        auto* page = qobject_cast<OnbTryItStep*>(window.page());
        // The dictation is pasted into whatever has the keyboard, so recording must not start
        // before the box has it.
        QTRY_VERIFY(page->editor()->hasFocus());

        QVERIFY(press(QStringLiteral("ctrl+shift+d")));
        QTRY_COMPARE(m_live->coordinator().phase().kind(), AppPhase::Kind::recording);
        QVERIFY(m_live->speak(2.0));
        QVERIFY(press(QStringLiteral("ctrl+shift+d")));
        // The allowance is long because a whole transcription lies between stopping and this flag.
        // The text itself is awaited separately, as it reaches the box by a synthesized paste.
        QTRY_VERIFY_WITH_TIMEOUT(window.coordinator().triedDictation(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(page->editor()->toPlainText().startsWith("Transcript of"), 10000);
        QVERIFY(press(QStringLiteral("Return"))); // the box has the keyboard: nothing happens
        QCOMPARE(step(), Step::tryIt);
        // Finishing takes a click on the button, since the box holds the keyboard. It runs the
        // callback from open(), which attaches the shortcuts used below.
        window.findChild<QAbstractButton*>("mrv.onboarding.tryItFinish")->click();
        QTRY_VERIFY(!m_window);
        QVERIFY(m_live->settings().hasCompletedOnboarding());
        // The practice mode must be off again before the next part, where the text has to go to
        // another application.
        QVERIFY(!m_live->coordinator().isOnboardingTryItActive());

        // The shortcut now works in any application.
        QVERIFY(m_live->openTextWindow());
        QVERIFY(press(QStringLiteral("ctrl+shift+d")));
        QTRY_COMPARE(m_live->coordinator().phase().kind(), AppPhase::Kind::recording);
        QVERIFY(m_live->speak(2.0));
        QVERIFY(press(QStringLiteral("ctrl+shift+d")));
        // The other window reports its text as lines, so the paste is confirmed by the program
        // that received it and not by the one that sent it.
        QVERIFY(
            m_live->window().waitForLineStartingWith(QStringLiteral("text:Transcript of"), 30000));
    }

    void microphonePageFollowsTheSoundServer() {
        OnboardingWindow& window = open();
        window.coordinator().setStep(Step::microphone);
        // Asks again on every call, which lets the QTRY macros watch the value change.
        auto status = [&] { return window.coordinator().microphoneStatus(); };
        m_context->microphone.request(); // the first probe, as the application makes at launch
        QTRY_COMPARE(status(), MicrophonePermission::Status::authorized);
        // Nobody presses anything from here on: the status has to turn to denied by itself within
        // 3 seconds, and back again once the source returns.
        QVERIFY(m_live->pulse().removeSource(LiveDictation::microphoneName));
        QTRY_COMPARE_WITH_TIMEOUT(status(), MicrophonePermission::Status::denied, 3000);
        QVERIFY(m_live->pulse().addPipeSource(LiveDictation::microphoneName));
        // The source comes back under the same name and is made the default again, which restores
        // the state that the first check found.
        QVERIFY(m_live->pulse().setDefaultSource(LiveDictation::microphoneName));
        QTRY_COMPARE_WITH_TIMEOUT(status(), MicrophonePermission::Status::authorized, 3000);
        window.close();
        QTRY_VERIFY(!m_window);
    }
};

QTEST_MAIN(TestOnboardingLive)
#include "tst_OnboardingLive.moc"
