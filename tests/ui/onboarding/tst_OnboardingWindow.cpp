/*
 * Drives the onboarding window page by page with clicks, key presses and coordinator calls, then
 * checks what the page shows and what reached the settings, the shortcuts and the account. A test
 * puts the fixture's state in place, calls open() for the step it wants, and looks up widgets by
 * object name on the page now on screen. Pages are replaced as the step changes, so lookups are
 * repeated after a move. Many effects arrive through the event loop, which is why so many checks
 * poll with the QTRY macros.
 */
#include "app/HotkeyName.h"
#include "support/OnboardingFixture.h"
#include "ui/ShortcutRecorder.h"
#include "ui/onboarding/LanguageMultiSelectField.h"
#include "ui/onboarding/OnbDownloadStep.h"
#include "ui/onboarding/OnbLanguagesStep.h"
#include "ui/onboarding/OnbShortcutStep.h"
#include "ui/onboarding/OnbSignInStep.h"
#include "ui/onboarding/OnbTryItStep.h"
#include "ui/onboarding/OnboardingProgressDots.h"
#include "ui/onboarding/OnboardingStatusPill.h"
#include "ui/onboarding/OnboardingWindow.h"
#include "ui/onboarding/SelectedLanguagePills.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>

using Step = OnboardingCoordinator::Step;
using Status = MicrophonePermission::Status;

class TestOnboardingWindow : public OnboardingFixture {
    Q_OBJECT

    std::unique_ptr<OnboardingWindow> m_window;
    // Counts calls of the window's finish callback. open() sets it back to zero, so a count
    // belongs to the window last opened.
    int m_finished = 0;

    // Settings, permissions and account state that the page should find when it is built must be
    // set before this call. The step is set after show(), so the page asked for comes up in a
    // window already on screen.
    OnboardingWindow& open(Step step = Step::welcome) {
        m_finished = 0;
        m_window =
            std::make_unique<OnboardingWindow>(*m_context, *m_runOwner, [this] { ++m_finished; });
        // m_window owns the window; if closing it also deleted it, the unique_ptr would delete it
        // a second time.
        m_window->setAttribute(Qt::WA_DeleteOnClose, false);
        m_window->show();
        m_window->coordinator().setStep(step);
        return *m_window;
    }
    // Returns the first widget of that name on the current page that is not hidden, or null. A
    // null result therefore means either "not there" or "there but hidden", and the tests'
    // negative checks accept both.
    template <typename T = QAbstractButton> T* find(const QString& name) {
        const auto all = m_window->page()->findChildren<T*>(name);
        for (T* widget : all)
            if (widget->isVisibleTo(m_window.get()))
                return widget;
        return nullptr;
    }
    // A missing label reads as an empty string, so a polling comparison can run before the label
    // exists without touching a null pointer.
    QString text(const QString& name) {
        auto* label = find<QLabel>(name);
        return label ? label->text() : QString();
    }
    // The key goes to the window, not to a button, so it is the window that decides what Return
    // means on the current page.
    void pressReturn() { QTest::keyClick(m_window.get(), Qt::Key_Return); }
    Step step() { return m_window->coordinator().step(); }
    // The start-up check of the stored sign-in, with nothing stored.
    bool signedOut() {
        auto check = m_bed->account.validateOnLaunch();
        // Runs the event loop until the state settles and gives false on timeout. The result is
        // returned rather than checked here because QVERIFY leaves its function with a plain
        // return, which a bool function can't have.
        return QTest::qWaitFor(
            [this] { return m_bed->account.state().kind() == AuthState::Kind::signedOut; });
    }
    // Null on a page without a status pill, and callers use the result unchecked, so call it only
    // on the permission pages.
    OnboardingStatusPill* pill() { return find<OnboardingStatusPill>("mrv.onboarding.status"); }

private slots:
    void init() {
        // Qt forgets this after each test function, so it is set again in init(). It makes a page
        // that asks for an undrawn symbol fail whichever test opens it.
        QTest::failOnWarning(QRegularExpression("no drawing for the symbol"));
        setUpOnboarding();
    }
    // The window was built on references to the context and the run owner, so it has to go before
    // the fixture is taken down.
    void cleanup() {
        m_window.reset();
        tearDownOnboarding();
    }

    void windowFollowsTheStep() {
        OnboardingWindow& window = open();
        QCOMPARE(window.windowTitle(), QString("Welcome to Murvane"));
        QCOMPARE(window.objectName(), QString("mrv.window.onboarding"));
        QCOMPARE(window.size(), QSize(1100, 760));
        // Equal minimum and maximum sizes mean that the user can't resize the window.
        QCOMPARE(window.minimumSize(), window.maximumSize());
        // Equal arguments give the wide dot, 38 against 22. For the alpha, index 8 against 0 lies
        // ahead and is faint, while 7 against 8 is already passed and is opaque.
        QCOMPARE(OnboardingProgressDots::dotWidth(0, 0), 38.0);
        QCOMPARE(OnboardingProgressDots::dotWidth(1, 0), 22.0);
        QCOMPARE(OnboardingProgressDots::dotAlpha(8, 0), 0.12);
        QCOMPARE(OnboardingProgressDots::dotAlpha(7, 8), 1.0);
        QCOMPARE(OnboardingWindow::stepBackground(Step::accessibility),
                 OnboardingWindow::stepBackground(Step::microphone));
        pressReturn(); // "Get started"
        QCOMPARE(step(), Step::signIn);
        // The dots count from zero and include the welcome page, so sign-in is dot 1. The eyebrow
        // leaves welcome out: nine pages, but "STEP 1 OF 8".
        QCOMPARE(window.dots()->current(), 1);
        QVERIFY(qobject_cast<OnbSignInStep*>(window.page()));
        QCOMPARE(text("mrv.onboarding.eyebrow"), QString("STEP 1 OF 8 · ACCOUNT"));
    }

    void accountPageSignsInAndMovesOnByItself() {
        // The account must have settled as signed out before the page is built, so that the
        // sign-in below is a change the page sees happen.
        QVERIFY(signedOut());
        open(Step::signIn);
        QCOMPARE(text("mrv.onboarding.accountTitle"), QString("Continue with Murvane"));
        QVERIFY(!find("mrv.onboarding.accountContinue"));
        pressReturn(); // "Sign in to Murvane"
        QTRY_COMPARE(text("mrv.onboarding.accountTitle"), QString("Opening sign-in…"));
        QVERIFY(find<QWidget>("mrv.onboarding.signingIn"));
        pressReturn(); // nothing to press while signing in
        QCOMPARE(step(), Step::signIn);
        // Plays the browser's return: the state value of the last login is consumed first, and
        // then the tokens arrive. No key is pressed afterwards, so the move to the next step is
        // the page's own.
        QVERIFY(m_bed->account.consumeAuthState(m_bed->lastLoginState()));
        m_bed->account.completeSignInFromDeepLink("access-0", "refresh-0");
        QTRY_COMPARE(step(), Step::howItWorks);
    }

    void accountPageShowsFailuresUntilShownAnew() {
        QVERIFY(signedOut());
        open(Step::signIn);
        find("mrv.onboarding.signIn")->click();
        QTRY_VERIFY(find<QWidget>("mrv.onboarding.signingIn"));
        m_bed->account.cancelSignIn(); // the user closed the browser's page: no message
        QTRY_VERIFY(find("mrv.onboarding.signIn"));
        QVERIFY(!find<QLabel>("mrv.onboarding.signInError"));
        // From here on the browser can't be opened, so the next attempt ends with a message,
        // unlike the silent cancel above.
        m_bed->browserWorks = false;
        find("mrv.onboarding.signIn")->click();
        QTRY_COMPARE(text("mrv.onboarding.signInError"),
                     QString("Couldn't open the sign-in window."));
        // Leaving and coming back shows the page anew; the message must not be carried over.
        m_window->coordinator().back();
        m_window->coordinator().advance();
        QVERIFY(!find<QLabel>("mrv.onboarding.signInError"));
    }

    // The counterpart of the test above that moves on by itself: here the sign-in is complete
    // before the page opens, so no change happens while it is shown and Return is needed to go on.
    void accountPageReachedSignedInWaitsForContinue() {
        auto signIn = m_bed->account.completeSignIn("access-0", "refresh-0");
        QTRY_VERIFY(m_bed->account.state().isSignedIn());
        open(Step::signIn);
        QVERIFY(text("mrv.onboarding.accountTitle").startsWith("Signed in as "));
        QCOMPARE(text("mrv.onboarding.accountSubtitle"), QString("You're all set — moving on…"));
        QCoreApplication::processEvents(); // nothing queued moves it on either
        QCOMPARE(step(), Step::signIn);
        pressReturn();
        QCOMPARE(step(), Step::howItWorks);
    }

    void microphonePageFollowsThePermission() {
        // "current" is what a status query sees, "answer" is what a request for access leads to.
        // The page thus starts undecided and turns to denied only once Return has asked.
        m_microphone->current = Status::notDetermined;
        m_microphone->answer = Status::denied;
        open(Step::microphone);
        QCOMPARE(pill()->text(), QString("Not yet granted"));
        QVERIFY(!find("mrv.onboarding.continue")->isEnabled());
        pressReturn(); // "Grant microphone access"
        QTRY_COMPARE(pill()->text(), QString("Denied"));
        QCOMPARE(m_microphone->requests, 1);
        QVERIFY(find("mrv.onboarding.openSettings"));
        // Set behind the page's back, without a new request, so the page has to notice the change
        // itself.
        m_microphone->current = Status::authorized; // a microphone was plugged in
        QTRY_COMPARE(pill()->text(), QString("Granted"));
        QVERIFY(find("mrv.onboarding.granted"));
        // Once access is granted the button stays as a sign only. Return, which asked for access
        // before, now continues.
        QVERIFY(!find("mrv.onboarding.granted")->isEnabled());
        pressReturn();
        QCOMPARE(step(), Step::accessibility);
    }

    void accessibilitySkipLeadsToClipboardOnlyAtTheFinish() {
        m_trust->available = false;
        // Starts from the other output mode, so that clipboardOnly at the end can only come from
        // finish().
        m_settings->setOutputMode(OutputMode::pasteAtCursor);
        open(Step::accessibility);
        QCOMPARE(pill()->text(), QString("Not yet granted"));
        QVERIFY(!find("mrv.onboarding.continue")->isEnabled());
        // The skip button is a switch: it changes the pill and its own text but stays on the page.
        // Choosing it is what lets Return continue without the permission.
        find("mrv.onboarding.skip")->click();
        QCOMPARE(pill()->text(), QString("Skipped — clipboard only"));
        QCOMPARE(find("mrv.onboarding.skip")->text(), QString("Un-skip"));
        QCOMPARE(step(), Step::accessibility);
        pressReturn(); // with the skip chosen: "Continue"
        QCOMPARE(step(), Step::languages);
        m_window->coordinator().back(); // the choice lives in the coordinator
        QCOMPARE(pill()->text(), QString("Skipped — clipboard only"));
        // A permission granted later wins in the pill, but it doesn't undo the skip, so finish()
        // still stores clipboardOnly.
        m_trust->available = true;
        QTRY_COMPARE(pill()->text(), QString("Granted"));
        m_window->coordinator().finish(*m_settings);
        QCOMPARE(m_settings->outputMode(), OutputMode::clipboardOnly);
        QVERIFY(m_settings->hasCompletedOnboarding());
        QCOMPARE(m_finished, 1);
    }

    void languagesPickAndRemove() {
        m_settings->setActiveLanguageCodes({"en"});
        m_settings->setPreferredLanguage(QString("en"));
        open(Step::languages);
        auto* page = qobject_cast<OnbLanguagesStep*>(m_window->page());
        page->field()->click();
        QVERIFY(page->field()->isOpen());
        auto* popup = page->field()->popup();
        popup->findChild<QAbstractButton*>("mrv.onboarding.languageRow.hi")->click();
        QTRY_COMPARE(m_settings->activeLanguageCodes(), (QSet<QString>{"en", "hi"}));
        // Picking a row leaves the popup open, so several languages can be ticked in a row.
        QVERIFY(page->field()->isOpen());
        QCOMPARE(page->pills()->codes(), (QStringList{"en", "hi"}));
        // The leading space is deliberate: the search text is not trimmed, so " en" finds nothing,
        // and the message quotes it with the space.
        page->field()->searchField()->setText(" en");
        QTRY_VERIFY(popup->findChild<QLabel*>("mrv.onboarding.languageNoMatch"));
        QCOMPARE(popup->findChild<QLabel*>("mrv.onboarding.languageNoMatch")->text(),
                 QString("No matches for \" en\""));
        page->field()->setOpen(false);
        const auto removes =
            page->pills()->findChildren<QAbstractButton*>("mrv.onboarding.removeLanguage");
        QCOMPARE(removes.first()->toolTip(), QString("Remove English"));
        removes.first()->click();
        QTRY_COMPARE(m_settings->activeLanguageCodes(), QSet<QString>{"hi"});
        // Taking a language out of the active set leaves the preferred language as it was, even
        // when it is the same one.
        QCOMPARE(m_settings->preferredLanguage(), std::optional<QString>("en"));
        // Wait until the English pill's button is gone; otherwise the lookup by name below could
        // still find it instead of the Hindi one.
        QTRY_COMPARE(page->pills()->findChildren<QAbstractButton*>().size(), 1);
        page->pills()->findChild<QAbstractButton*>("mrv.onboarding.removeLanguage")->click();
        QTRY_VERIFY(m_settings->activeLanguageCodes().isEmpty());
        // The last language may be removed, but the page can't be left with Continue while none is
        // active.
        QVERIFY(!find("mrv.onboarding.continue")->isEnabled());
    }

    // Ticked one by one while the page is on screen, nine and more languages each get a pill
    // that lies in the page's pill area, and the ninth can be removed.
    void everyTickedLanguageHasAPillToRemove() {
        m_settings->setActiveLanguageCodes({"en"});
        open(Step::languages);
        auto* page = qobject_cast<OnbLanguagesStep*>(m_window->page());
        page->field()->click();
        auto* popup = page->field()->popup();
        // Eleven codes on top of the stored "en" make the twelve pills expected below. Counting
        // "en" as the first, "kn" is the ninth.
        for (const char* code : {"hi", "fr", "bn", "de", "ta", "it", "es", "kn", "ml", "be", "mai"})
            popup
                ->findChild<QAbstractButton*>(QStringLiteral("mrv.onboarding.languageRow.") +
                                              QLatin1String(code))
                ->click();
        page->field()->setOpen(false);
        QTRY_COMPARE(page->pills()->codes().size(), 12);
        // Looks the buttons up afresh at each call, because the pills change as languages come and
        // go.
        const auto removes = [&] {
            return page->pills()->findChildren<QAbstractButton*>("mrv.onboarding.removeLanguage");
        };
        QTRY_COMPARE(removes().size(), 12);
        auto* rows = page->findChild<QScrollArea*>("mrv.onboarding.languagePillRows");
        QVERIFY(rows);
        for (QAbstractButton* remove : removes()) {
            QTRY_VERIFY(remove->isVisible());
            // Inside the pills' own area, so the scroll area can bring it into sight.
            const QRect at(remove->mapTo(page->pills(), QPoint()), remove->size());
            QVERIFY2(page->pills()->rect().contains(at), qPrintable(remove->toolTip()));
            // Second half of the check: after scrolling, the whole button must lie within the
            // viewport, so it can really be seen and clicked.
            rows->ensureWidgetVisible(remove);
            const QRect seen(remove->mapTo(rows->viewport(), QPoint()), remove->size());
            QVERIFY2(rows->viewport()->rect().contains(seen), qPrintable(remove->toolTip()));
        }
        // The buttons all share one object name, so the tooltip is what tells them apart.
        for (QAbstractButton* remove : removes())
            if (remove->toolTip() == QStringLiteral("Remove Kannada"))
                remove->click();
        QTRY_VERIFY(!m_settings->activeLanguageCodes().contains("kn"));
        QCOMPARE(m_settings->activeLanguageCodes().size(), 11);
    }

    void downloadRunsTheQueueAndSaysWhenItFails() {
        m_settings->setActiveLanguageCodes({"hi", "fr"});
        open(Step::download);
        auto* page = qobject_cast<OnbDownloadStep*>(m_window->page());
        QCOMPARE(page->plan().queue.size(), 2);
        page->startRun();
        QTRY_COMPARE(m_source->pendingCount(), 1);
        m_source->report(0.42);
        QTRY_VERIFY(find<QWidget>("mrv.onboarding.downloading"));
        // Progress is that of the download in hand, not of the whole queue: 0.42 of the first of
        // two items reads as 42, not 21. Rounding avoids comparing floating-point values exactly.
        QTRY_COMPARE(qRound(page->currentProgress() * 100), 42);
        m_source->succeed();
        // The Indic bundle has nowhere to come from: the run ends as failed, never "Downloaded".
        QTRY_VERIFY_WITH_TIMEOUT(!page->isDownloading(), 10000);
        QVERIFY(!page->isFinished());
        QVERIFY(!page->failureMessage().isEmpty());
        QVERIFY(find<QLabel>("mrv.onboarding.downloadError"));
        // One failed item doesn't undo the rest: the local model setting still names this Whisper
        // model after the failed run.
        QCOMPARE(m_settings->localWhisperModel(),
                 WhisperKitModel(WhisperKitModel::largeV3TurboV20240930Compressed).rawValue());
    }

    void downloadGoesOnWhenThePageIsLeft() {
        m_settings->setActiveLanguageCodes({"en"});
        // A different model to begin with, so the final comparison proves that the finished
        // download changed the setting.
        m_settings->setLocalWhisperModel(WhisperKitModel(WhisperKitModel::base).rawValue());
        open(Step::download);
        // A QPointer turns null when its object is destroyed, which lets the test see the page go
        // without touching freed memory.
        const QPointer<OnbDownloadStep> page = qobject_cast<OnbDownloadStep*>(m_window->page());
        page->startRun();
        QTRY_COMPARE(m_source->pendingCount(), 1);
        m_window->coordinator().advance();
        QTRY_VERIFY(!page); // the page is gone
        // The download ends only now, with no page left, so the setting can change only if the run
        // doesn't depend on the page. English alone leads to the distilled model, where Hindi and
        // French led to the large one.
        m_source->succeed();
        QTRY_COMPARE(m_settings->localWhisperModel(),
                     WhisperKitModel(WhisperKitModel::distilLargeV3TurboCompressed).rawValue());
    }

    void shortcutPresetsAndTheRecorderKeepReturn() {
        open(Step::shortcut);
        auto* page = qobject_cast<OnbShortcutStep*>(m_window->page());
        QCOMPARE(page->caps(), (QStringList{"Ctrl", "."}));
        // Index 1 is the second preset, Ctrl+Shift+D. The click is checked both in the stored
        // shortcut and in the keycaps drawn.
        m_window->page()->findChildren<QAbstractButton*>("mrv.onboarding.preset").at(1)->click();
        QCOMPARE(
            m_shortcuts->shortcut(HotkeyName::toggleRecording()),
            std::optional(QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_D)));
        QCOMPARE(page->caps(), (QStringList{"Ctrl", "Shift", "D"}));
        // With the shortcut cleared the page still draws keycaps, and they differ from the default
        // Ctrl and "." seen at first.
        m_shortcuts->setShortcut(HotkeyName::toggleRecording(), std::nullopt);
        QCOMPARE(page->caps(), (QStringList{"Ctrl", "Alt", "."}));
        page->recorder()->setFocus();
        // Sent straight to the window although the recorder has the focus, so the window itself
        // must hold back from continuing. sendEvent() delivers at once and doesn't take ownership,
        // so the event can live on the stack.
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(m_window.get(), &enter);
        QCOMPARE(step(), Step::shortcut);
    }

    void storedLanguagesAndShortcutsOfAnyShape() {
        QSet<QString> codes{"", "zz", "pt-BR", "en"};
        // The loop ends on the size of the set, not on i: four codes are there already, so x0 to
        // x495 bring it to exactly 500.
        for (int i = 0; codes.size() < 500; ++i)
            codes.insert(QStringLiteral("x%1").arg(i));
        m_settings->setActiveLanguageCodes(codes);
        open(Step::languages);
        auto* page = qobject_cast<OnbLanguagesStep*>(m_window->page());
        // Every stored code gets a pill, even the empty and the unknown ones, so each of them can
        // be removed.
        QCOMPARE(page->pills()->codes().size(), 500);
        QVERIFY(find("mrv.onboarding.continue")->isEnabled());
        m_window->coordinator().advance();
        auto* download = qobject_cast<OnbDownloadStep*>(m_window->page());
        QCOMPARE(download->plan().totalRequired, 1); // "en" alone asks for a model

        // Written directly to the stored defaults, past setShortcut(), to put text there that is
        // no valid key sequence.
        m_defaults->setValue(HotkeyName::toggleRecording().name, QStringLiteral("Ctrl+Nonsense+"));
        m_window->coordinator().setStep(Step::shortcut);
        QCOMPARE(qobject_cast<OnbShortcutStep*>(m_window->page())->caps(),
                 (QStringList{"Ctrl", "."})); // unreadable: the default holds
    }

    void tryItCountsAPracticeAndFinishes() {
        open(Step::tryIt);
        // The practice mode follows the page: on while it is shown, off again as soon as the step
        // changes, as checked after back() below.
        QVERIFY(m_coordinator->isOnboardingTryItActive());
        auto* page = qobject_cast<OnbTryItStep*>(m_window->page());
        QVERIFY(!find("mrv.onboarding.tryItFinish")->isEnabled());
        QVERIFY(!find<QWidget>("mrv.onboarding.doneBanner"));
        // One button starts and stops the recording; its text changes once the phase has.
        page->recordButton()->click();
        QTRY_COMPARE(m_coordinator->phase().kind(), AppPhase::Kind::recording);
        QCOMPARE(page->recordButton()->text(), QString("Stop dictation"));
        page->recordButton()->click();
        // What follows the stop gets up to ten seconds instead of the usual five. The result is
        // kept in the coordinator, so it outlives this page.
        QTRY_VERIFY_WITH_TIMEOUT(m_window->coordinator().triedDictation(), 10000);
        QVERIFY(find<QWidget>("mrv.onboarding.doneBanner"));
        QVERIFY(find("mrv.onboarding.tryItFinish")->isEnabled());
        m_window->coordinator().back();
        QVERIFY(!m_coordinator->isOnboardingTryItActive());
        m_window->coordinator().advance(); // built anew: the banner shows at once
        QVERIFY(find<QWidget>("mrv.onboarding.doneBanner"));
        find("mrv.onboarding.tryItFinish")->click();
        QCOMPARE(m_finished, 1);
        QVERIFY(m_settings->hasCompletedOnboarding());
    }
};

// Supplies main() with an application object and runs each private slot as a test, with init() and
// cleanup() around it. The .moc file is included because a Q_OBJECT class defined in a .cpp needs
// its generated code in the same unit.
QTEST_MAIN(TestOnboardingWindow)
#include "tst_OnboardingWindow.moc"
