/*
 * Drives the settings window as a user would: init stores a sign-in, launches an AppDelegate on
 * the fake service and waits until it is signed in, then a test opens a pane, clicks or types, and
 * checks what reached the settings, the recordings, the service or the disk. One test builds its
 * window on a TestWindowContext instead, to choose the permissions itself. AppSettings::shared()
 * and RecordingsStore::shared() outlive each test, so tests set the values they start from.
 * Effects that arrive through the event loop or another thread are polled with the QTRY macros;
 * those due when a click returns are checked plainly.
 */
#include "app/AppSettings.h"
#include "core/WorkPools.h"
#include "fakes/AccountTestBed.h"
#include "fakes/FakeKeySynthesizer.h"
#include "fakes/FakeMicrophonePermission.h"
#include "platform/SingleInstance.h"
#include "stores/RecordingsStore.h"
#include "support/TestSupport.h"
#include "support/TestWindowContext.h"
#include "ui/MRVDesign.h"
#include "ui/kit/MRVButton.h"
#include "ui/kit/MRVToggle.h"
#include "ui/settings/PermissionRow.h"
#include "ui/settings/SettingsWindow.h"
#include "ui/settings/SidebarAccountChip.h"
#include "ui/settings/SidebarRow.h"
#include "ui/settings/StatusCapsule.h"
#include "ui/shell/AppDelegate.h"
#include "ui/shell/AppWindows.h"

#include <QApplication>
#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <memory>

// Lets the enum be a column of a data table: addColumn and QFETCH carry it through Qt's meta-type
// system.
Q_DECLARE_METATYPE(MicrophonePermission::Status)

// The settings window of a launched application, signed in on the fake service, over the
// real settings, stores and keyring.
class TestSettingsWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<AccountTestBed> m_bed;
    // Holds the socket of the running instance. It is new for each test, so no socket file of the
    // test before is in the way.
    std::unique_ptr<QTemporaryDir> m_runtime;
    std::unique_ptr<SingleInstance> m_instance;
    // Built on references to m_instance and to the account and api of m_bed, so it is declared
    // after them and must be destroyed before them.
    std::unique_ptr<AppDelegate> m_app;

    // The window has to exist as soon as showSettings returns, since the cast is dereferenced at
    // once. The tab counts only when this call makes the window: one that is already open keeps
    // the pane it shows.
    SettingsWindow& open(SettingsTab tab) {
        m_app->windows().showSettings(tab);
        return *qobject_cast<SettingsWindow*>(m_app->windows().settingsWindow());
    }
    // The shown control of that name (panes leave old rows behind until they are deleted).
    static QAbstractButton* shownButton(SettingsWindow& window, const QString& name) {
        // findChildren goes through all descendants, so a row waiting for its deletion can come up
        // beside its successor under the same name; visibility tells them apart. Null means that
        // no such control is shown, which the tests use to see a button disappear.
        for (QAbstractButton* button : window.pane()->findChildren<QAbstractButton*>(name))
            if (button->isVisible())
                return button;
        return nullptr;
    }
    // The text must match in full, and only labels inside the pane count: the lines of the
    // sidebar's account chip are read from the chip itself.
    static bool shows(SettingsWindow& window, const QString& text) {
        for (QLabel* label : window.pane()->findChildren<QLabel*>())
            if (label->isVisible() && label->text() == text)
                return true;
        return false;
    }

    // The rows lie in the sidebar, outside the pane, so the search starts at the window. Their
    // object names end in the tab's raw value, and a tab without such a row gives null.
    SidebarRow* row(SettingsWindow& window, SettingsTab tab) {
        return window.findChild<SidebarRow*>(QStringLiteral("mrv.settings.tab.") +
                                             SettingsTabs::rawValue(tab));
    }

private slots:
    // The order matters: the sign-in is stored, the socket listens and the settings are set before
    // the delegate is made, because the launch works from them. When a check here fails, QTest
    // skips the test function but still runs cleanup.
    void init() {
        m_bed = std::make_unique<AccountTestBed>();
        QVERIFY(m_bed->started());
        QVERIFY(m_bed->storeSignIn());
        m_runtime = std::make_unique<QTemporaryDir>();
        m_instance =
            std::make_unique<SingleInstance>(m_runtime->filePath(QStringLiteral("s.socket")));
        QVERIFY(m_instance->listen());
        AppSettings::shared().setCheckForUpdatesAutomatically(false);
        // With the onboarding done, the launch does not open the onboarding window, and a later
        // sign-out closes the settings window; the account test turns this off for that reason.
        AppSettings::shared().setHasCompletedOnboarding(true);
        m_app = std::make_unique<AppDelegate>(*m_instance, m_bed->account, m_bed->api);
        m_app->applicationDidFinishLaunching();
        // The stored sign-in is taken up through the event loop, so the state is polled. Without
        // this wait a test could open its pane while the account is still signed out.
        QTRY_COMPARE(m_bed->account.state().kind(), AuthState::Kind::signedIn);
    }
    void cleanup() {
        // The delegate goes first, as it refers to the two objects released after it.
        m_app.reset();
        m_instance.reset();
        m_bed.reset();
    }

    void sidebarSwitchesPanesAndLaunchAtLoginFollowsTheToggle() {
        SettingsWindow& window = open(SettingsTab::general);
        // The account pane is not among the seven: it is opened by the chip, which is why no row
        // may be active while it shows.
        QCOMPARE(window.findChildren<SidebarRow*>().size(), 7);
        QVERIFY(row(window, SettingsTab::general)->isActive());
        QTest::mouseClick(row(window, SettingsTab::shortcuts), Qt::LeftButton);
        QCOMPARE(window.tab(), SettingsTab::shortcuts);
        QCOMPARE(window.pane()->objectName(), QStringLiteral("mrv.settings.pane.shortcuts"));
        QTest::mouseClick(
            window.findChild<QAbstractButton*>(QStringLiteral("mrv.settings.accountChip")),
            Qt::LeftButton);
        QCOMPARE(window.tab(), SettingsTab::account);
        // Also proves that the row clicked before, shortcuts, has lost its mark.
        for (SidebarRow* each : window.findChildren<SidebarRow*>())
            QVERIFY(!each->isActive());

        QTest::mouseClick(row(window, SettingsTab::general), Qt::LeftButton);
        const QString entry =
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
            QStringLiteral("/autostart/murvane.desktop");
        // An entry left by an earlier run would let the wait for the file below succeed without a
        // write.
        QFile::remove(entry);
        // Picked by position, as the first toggle of the General pane. A toggle placed before it
        // would be clicked instead, and the check of launchAtLogin() after the click would fail.
        auto* launchAtLogin = window.pane()->findChildren<MRVToggle*>().constFirst();
        QTest::mouseClick(launchAtLogin, Qt::LeftButton);
        QVERIFY(AppSettings::shared().launchAtLogin());
        // The setting changes within the click, while the desktop entry is written by a pool
        // thread afterwards; hence the plain check above and the polled one here.
        QTRY_VERIFY(QFile::exists(entry));
        QTest::mouseClick(launchAtLogin, Qt::LeftButton);
        QVERIFY(!AppSettings::shared().launchAtLogin());
        QTRY_VERIFY(!QFile::exists(entry));
        // Toggled on, off and on again, and the window closed at once: the entry written last
        // is the one that stays.
        QTest::mouseClick(launchAtLogin, Qt::LeftButton);
        // The toggle is off before these three clicks, so they queue a write, a removal and a
        // write. Run out of order, the removal could come last and leave no entry although the
        // setting is on.
        QTest::mouseClick(launchAtLogin, Qt::LeftButton);
        QTest::mouseClick(launchAtLogin, Qt::LeftButton);
        QVERIFY(AppSettings::shared().launchAtLogin());
        window.close();
        WorkPools::fileWrites().waitForDone(); // as the application does when it ends
        // Needs no polling: waitForDone returned only when the pool had nothing left to run.
        QVERIFY(QFile::exists(entry));
        // Puts the shared setting back, as it would otherwise stay on for the tests after this
        // one.
        AppSettings::shared().setLaunchAtLogin(false);
    }

    // Tab reaches every control of a pane: the painted toggles and buttons take the focus too.
    void tabReachesEveryControl() {
        SettingsWindow& window = open(SettingsTab::general);
        // Qt reports a focus widget only while a window of the application is active, so the key
        // presses would reach nothing to record before that.
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QSet<QWidget*> reached;
        // The six controls of the pane, the seven rows and the chip make 14 stops at most among
        // them, so 40 presses go round more than once, wherever the focus starts.
        for (int i = 0; i < 40; ++i) {
            QWidget* focused = QApplication::focusWidget();
            QTest::keyClick(focused ? focused : &window, Qt::Key_Tab);
            // The focus may be null here and land in the set; that does no harm, since only the
            // pane's controls are looked up.
            reached.insert(QApplication::focusWidget());
        }
        const QList<QAbstractButton*> controls = window.pane()->findChildren<QAbstractButton*>();
        // Guards the loop below, which would pass without checking anything if the list were
        // empty. A control added to the General pane has to be counted here.
        QCOMPARE(controls.size(), 6); // five toggles and "Check Now"
        for (QAbstractButton* control : controls)
            QVERIFY2(reached.contains(control), qPrintable(control->text()));
    }

    void refineOffIsSentToTheService() {
        // Set before the window is made, so the toggle starts checked and the click turns it off
        // rather than on.
        AppSettings::shared().setRefineWithLLM(true);
        SettingsWindow& window = open(SettingsTab::recording);
        // Forgets what the launch has sent, so that entry 0 below is the request caused by the
        // click.
        m_bed->fake.clearRequests();
        auto* refine =
            window.pane()->findChild<MRVToggle*>(QStringLiteral("mrv.settings.refineToggle"));
        QVERIFY(refine->isChecked());
        QTest::mouseClick(refine, Qt::LeftButton);
        QVERIFY(
            m_bed->fake.waitForRequests(QStringLiteral("PUT"), QStringLiteral("user/config"), 1));
        // The whole body is compared: a PUT that carried any other setting along would fail.
        QCOMPARE(
            m_bed->fake.requests(QStringLiteral("PUT"), QStringLiteral("user/config"))[0].json(),
            QJsonObject({{QStringLiteral("refineTranscript"), false}}));
        // Restores the setting and at the same time tests the way back, from the settings to the
        // toggle, which has to follow before the setter returns.
        AppSettings::shared().setRefineWithLLM(true); // from elsewhere: the toggle follows
        QVERIFY(refine->isChecked());
    }

    void typedTermsShowInTheListAndTheBadge() {
        AppSettings::shared().setCustomVocabulary({});
        SettingsWindow& window = open(SettingsTab::vocabulary);
        // An empty vocabulary gives no badge at all rather than "0".
        QVERIFY(!row(window, SettingsTab::vocabulary)->badge());
        auto* field =
            window.pane()->findChild<QLineEdit*>(QStringLiteral("mrv.settings.vocabularyField"));
        // One line holds two terms: the comma separates them and the blank after it is dropped,
        // which gives "<b>x</b>" and "Adrak chai" and so the badge "2".
        QTest::keyClicks(field, QStringLiteral("<b>x</b>, Adrak chai"));
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(AppSettings::shared().customVocabulary(),
                 QStringList({QStringLiteral("<b>x</b>"), QStringLiteral("Adrak chai")}));
        QCOMPARE(row(window, SettingsTab::vocabulary)->badge(), QStringLiteral("2"));
        QVERIFY(field->text().isEmpty());
        // The text alone proves nothing, since QLabel::text() returns the source even when it is
        // drawn as rich text. By default QLabel guesses the format, and would show this term as a
        // bold x; PlainText keeps the tags visible.
        bool shownPlain = false;
        for (QLabel* label : window.pane()->findChildren<QLabel*>())
            shownPlain |=
                label->text() == QStringLiteral("<b>x</b>") && label->textFormat() == Qt::PlainText;
        QVERIFY(shownPlain);
        AppSettings::shared().setCustomVocabulary({});
    }

    void eraseAsksFirstAndKeepsWhatLiesOutside() {
        RecordingsStore& store = RecordingsStore::shared();
        // The store changes to the signed-in user some time after the launch. Recordings added
        // before that would not belong to the user whose data is erased below.
        QTRY_COMPARE(store.currentUserID(), QStringLiteral("user-1"));
        // Recordings left in the shared store would upset the exact count of 3 after Cancel.
        store.deleteRecordings(store.recordings().toList());
        for (int i = 0; i < 3; ++i)
            QVERIFY(store.ingest(TestSupport::testData(QStringLiteral("speech-en-11s.wav")),
                                 RecordingSource::imported, 11.0, false));
        // Lies beside the store's root, in its parent directory, so it disappears if erasing ever
        // reaches above the root.
        const QString decoy = QDir(store.rootURL()).filePath(QStringLiteral("../decoy.m4a"));
        QFile decoyFile(decoy);
        QVERIFY(decoyFile.open(QIODevice::WriteOnly));
        decoyFile.close();

        SettingsWindow& window = open(SettingsTab::privacy);
        // Presses "Erase all" in the pane, waits for the question and clicks the button with the
        // given text. This needs a dialog that does not block: with exec() the click would not
        // return before the box was closed. A failed check in here leaves the lambda only, not the
        // test.
        const auto answer = [&window](const QString& button) {
            auto* erase =
                window.pane()->findChild<QAbstractButton*>(QStringLiteral("mrv.settings.eraseAll"));
            erase->click();
            QMessageBox* box = nullptr;
            // Looked up again in each round until the box exists; the inner brackets mark the
            // assignment as intended.
            QTRY_VERIFY((
                box = window.findChild<QMessageBox*>(QStringLiteral("mrv.settings.eraseConfirm"))));
            // Return pressed by reflex must not erase anything.
            QCOMPARE(box->defaultButton()->text(), QStringLiteral("Cancel"));
            for (QAbstractButton* each : box->buttons()) {
                if (each->text() == button)
                    each->click();
            }
        };
        answer(QStringLiteral("Cancel"));
        QCOMPARE(store.recordings().size(), 3);
        answer(QStringLiteral("Erase all"));
        QVERIFY(store.recordings().isEmpty());
        QVERIFY(QFile::exists(decoy));
        // Erasing empties the store but leaves its root directory in place.
        QVERIFY(QDir(store.rootURL()).exists());
        // The pane's own sentence has to be rewritten with the new count, without reopening the
        // window.
        bool counted = false;
        for (QLabel* label : window.pane()->findChildren<QLabel*>())
            counted |= label->text() ==
                       QStringLiteral("Permanently deletes 0 transcripts. Cannot be undone.");
        QVERIFY(counted);
        QFile::remove(decoy);
    }

    // Both rows read the permissions as they are now: the tag, its colour on a capsule of its
    // own height with a painted dot, a drawn symbol tile, "Open Settings" only while missing.
    void privacyShowsEachPermissionState_data() {
        // QTest calls this function first, by its _data suffix, and runs the test of the same name
        // once per row below.
        QTest::addColumn<MicrophonePermission::Status>("microphone");
        QTest::addColumn<bool>("keys");
        QTest::addColumn<QString>("microphoneTag");
        QTest::addColumn<QString>("keysTag");
        QTest::newRow("granted") << MicrophonePermission::Status::authorized << true
                                 << QStringLiteral("Granted") << QStringLiteral("Granted");
        QTest::newRow("denied") << MicrophonePermission::Status::denied << false
                                << QStringLiteral("Denied") << QStringLiteral("Denied");
        // Only the microphone knows a third state. The keys are a bool, so their tag is either
        // "Granted" or "Denied".
        QTest::newRow("not asked") << MicrophonePermission::Status::notDetermined << true
                                   << QStringLiteral("Not asked") << QStringLiteral("Granted");
    }
    void privacyShowsEachPermissionState() {
        QFETCH(MicrophonePermission::Status, microphone);
        QFETCH(bool, keys);
        QFETCH(QString, microphoneTag);
        QFETCH(QString, keysTag);
        // A symbol that cannot be drawn only logs a warning, so the warning is made a failure. It
        // has to be set up before the window is built and painted.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("no drawing for the symbol")));
        // A window of its own, apart from the launched application, because here the microphone
        // and the keys are fakes whose state can be set. Account and api still come from the bed.
        TestWindowContext services(
            {.account = &m_bed->account, .api = &m_bed->api, .user = QStringLiteral("u1")});
        // Both values are set alike and before the window exists, so the expected tag does not
        // depend on which of them the pane reads.
        services.microphone().current = microphone;
        services.microphone().answer = microphone;
        services.keys().available = keys;
        SettingsWindow window(services.context(), SettingsTab::privacy);
        // Needed for the isVisible() checks: a child of a window that is not shown is never
        // visible, and "Granted" would pass for the wrong reason.
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        const auto check = [](PermissionRow* row, const QString& tag) {
            QVERIFY(row);
            QTRY_COMPARE(row->statusLabel(), tag);
            QCOMPARE(row->actionButton()->isVisible(), tag != QStringLiteral("Granted"));
            StatusCapsule* capsule = row->statusCapsule();
            // The layout must not stretch the capsule to the height of the row: it keeps its size
            // hint and stays under half the row.
            QCOMPARE(capsule->height(), capsule->sizeHint().height());
            QVERIFY(capsule->height() < row->height() / 2);
            const QImage image = capsule->grab().toImage();
            // Samples one pixel on the middle line, 13 from the left, where the dot is painted.
            // The position is counted in image pixels, so it fits the widget's coordinates at a
            // device pixel ratio of 1.
            QCOMPARE(image.pixelColor(13, capsule->height() / 2).rgb(), capsule->color().rgb());
            QCOMPARE(capsule->color(), tag == QStringLiteral("Granted")  ? MRVDesign::positive
                                       : tag == QStringLiteral("Denied") ? MRVDesign::red
                                                                         : MRVDesign::inkMute);
        };
        check(window.pane()->findChild<PermissionRow*>(
                  QStringLiteral("mrv.settings.microphonePermission")),
              microphoneTag);
        check(window.pane()->findChild<PermissionRow*>(
                  QStringLiteral("mrv.settings.accessibilityPermission")),
              keysTag);
    }

    // Signed out before onboarding is done (the window stays): a cancelled sign-in shows no
    // error, a failed one its message, a link forwarded by a second start signs in; then the
    // service out of reach and Retry.
    void accountPaneSignsInAndRetries() {
        // Once the onboarding is done, signing out closes this window, as
        // signingOutClosesTheWindow shows, and there would be no pane left to test.
        AppSettings::shared().setHasCompletedOnboarding(false);
        m_bed->account.signOut(SignOutReason::userInitiated);
        SettingsWindow& window = open(SettingsTab::account);
        auto* chip = window.findChild<SidebarAccountChip*>();
        QTRY_VERIFY(shownButton(window, QStringLiteral("mrv.settings.signIn")));
        QCOMPARE(chip->primaryLine(), QStringLiteral("Sign in"));

        shownButton(window, QStringLiteral("mrv.settings.signIn"))->click();
        QAbstractButton* signIn = nullptr;
        // Fetched anew in each round, because the change of state can replace the button; a
        // pointer kept from before may be the hidden old one.
        QTRY_VERIFY((signIn = shownButton(window, QStringLiteral("mrv.settings.signIn"))) &&
                    !signIn->isEnabled());
        QCOMPARE(signIn->text(), QStringLiteral("Signing in…"));
        QCOMPARE(chip->primaryLine(), QStringLiteral("Signing in…"));
        m_bed->account.cancelSignIn();
        QTRY_VERIFY((signIn = shownButton(window, QStringLiteral("mrv.settings.signIn"))) &&
                    signIn->isEnabled());
        QVERIFY(!shows(window, QStringLiteral("Error")));

        // The failure is provoked at the browser, before any link could come back. The button must
        // be enabled again so that the user can try once more.
        m_bed->browserWorks = false;
        signIn->click();
        QTRY_VERIFY(shows(window, QStringLiteral("Error")));
        QVERIFY(shownButton(window, QStringLiteral("mrv.settings.signIn"))->isEnabled());

        m_bed->browserWorks = true;
        // Set before the sign-in, which fetches this profile: the name is what the pane shows, and
        // its two words give the initials "TU".
        m_bed->fake.setMe({{QStringLiteral("_id"), QStringLiteral("user-1")},
                           {QStringLiteral("name"), QStringLiteral("Tara Umarji")},
                           {QStringLiteral("email"), QStringLiteral("tara@example.com")}});
        shownButton(window, QStringLiteral("mrv.settings.signIn"))->click();
        QTRY_VERIFY(!shows(window, QStringLiteral("Error")));
        // The link has to carry the login state, so it can be put together only once the bed knows
        // one.
        QTRY_VERIFY(!m_bed->lastLoginState().isEmpty());
        QVERIFY(SingleInstance::forward(
            {QStringLiteral("mrv-desktop://auth?token=access-0&state=%1&refreshToken=refresh-0")
                 .arg(m_bed->lastLoginState())},
            m_runtime->filePath(QStringLiteral("s.socket"))));
        QTRY_VERIFY(shows(window, QStringLiteral("Tara Umarji")));
        QCOMPARE(chip->initials(), QStringLiteral("TU"));

        // The port is kept so that the service can come back at the address the client already
        // uses.
        const quint16 port = m_bed->fake.port();
        m_bed->fake.stop();
        // Runs the event loop until the check has finished against the stopped service.
        QCoro::waitFor(m_bed->account.validateOnLaunch());
        QTRY_VERIFY(shownButton(window, QStringLiteral("mrv.settings.retry")));
        QTRY_VERIFY(shows(window, QStringLiteral("Couldn't reach Murvane")));
        QVERIFY(m_bed->fake.start(port));
        shownButton(window, QStringLiteral("mrv.settings.retry"))->click();
        QTRY_COMPARE(m_bed->account.state().kind(), AuthState::Kind::signedIn);
        QTRY_VERIFY(!shownButton(window, QStringLiteral("mrv.settings.retry")));
        QTRY_VERIFY(shows(window, QStringLiteral("Tara Umarji")));
    }

    void signingOutClosesTheWindow() {
        // A QPointer turns null when its object is deleted, so the wait below proves that the
        // window is gone and not just hidden.
        QPointer<SettingsWindow> window = &open(SettingsTab::account);
        QTest::mouseClick(
            window->pane()->findChild<QAbstractButton*>(QStringLiteral("mrv.settings.signOut")),
            Qt::LeftButton);
        QTRY_VERIFY(!window);
        QTRY_VERIFY(m_app->windows().signInWindow());
    }
};

// Makes the QApplication that widgets need and runs the slots, each between init and cleanup. The
// .moc include has to follow because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestSettingsWindow)
#include "tst_SettingsWindow.moc"
