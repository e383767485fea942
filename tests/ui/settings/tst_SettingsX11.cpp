/*
 * Operates the settings window through the X server: xdotool sends real clicks and keys, so window
 * manager, focus and event delivery take part in each test. The sound server and the window
 * manager run for the whole test case, while init makes a new home with its services and a new
 * window for each test. Input arrives some time after xdotool was called, so results are polled
 * before the next step builds on them. Some tests also read the settings file back through
 * stored(), to prove that a change was saved and not just held in memory.
 */
#include "app/AppSettings.h"
#include "app/GlobalShortcuts.h"
#include "app/HotkeyName.h"
#include "app/WindowContext.h"
#include "core/UserDefaults.h"
#include "fakes/PulseAudioServer.h"
#include "platform/SystemMicrophonePermission.h"
#include "support/TestWindowContext.h"
#include "support/X11TestSession.h"
#include "ui/ShortcutRecorder.h"
#include "ui/kit/MRVButton.h"
#include "ui/kit/MRVToggle.h"
#include "ui/settings/PermissionRow.h"
#include "ui/settings/SettingsWindow.h"
#include "ui/settings/SidebarRow.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>

#include <memory>

using namespace X11TestSession;

namespace {} // namespace

// The settings window on the real X server, driven by the real pointer and keyboard (xdotool),
// over the real settings file and stores of a temporary home.
class TestSettingsX11 : public QObject {
    Q_OBJECT

    PulseAudioServer m_pulse;
    // One for all tests. xdotool's windowactivate in init relies on a window manager to activate
    // the window.
    std::unique_ptr<WindowManager> m_windowManager;
    // Owns the context that m_window is built on, so it has to outlive the window.
    std::unique_ptr<TestWindowContext> m_services;
    std::unique_ptr<SettingsWindow> m_window;

    // Chooses a pane by its sidebar row and waits until it is laid out on screen.
    bool choose(SettingsTab tab) {
        // The click travels through the X server, so the tab changes only later. False means
        // either that the click failed or that the pane did not change in time.
        if (!clickOn(row(tab)) || !QTest::qWaitFor([&] { return m_window->tab() == tab; }))
            return false;
        QGuiApplication::sync(); // the layout the change posted has run
        return m_window->pane()->isVisible();
    }

    SidebarRow* row(SettingsTab tab) {
        return m_window->findChild<SidebarRow*>(QStringLiteral("mrv.settings.tab.") +
                                                SettingsTabs::rawValue(tab));
    }

    // What a later start of the application reads from the settings file.
    AppSettings stored() {
        // Static, so that it outlives the AppSettings returned on top of it. Each call opens the
        // file afresh and destroys the defaults of the call before, so use one result before
        // asking for the next.
        static std::unique_ptr<UserDefaults> defaults;
        defaults = std::make_unique<UserDefaults>(
            QDir(m_services->home()).filePath(QStringLiteral("prefs.ini")));
        return AppSettings(*defaults);
    }

private slots:
    void initTestCase() {
        QString error;
        // Stops the whole test case when it fails: QTest runs no test function after a failed
        // initTestCase.
        QVERIFY2(m_pulse.start(&error), qPrintable(error)); // before any use of the devices
        m_windowManager = std::make_unique<WindowManager>();
        QVERIFY(m_windowManager->isRunning());
    }
    void cleanupTestCase() {
        m_windowManager.reset();
        m_pulse.stop();
    }

    void init() {
        m_services = std::make_unique<TestWindowContext>();
        QVERIFY(m_services->ready());
        m_window = std::make_unique<SettingsWindow>(m_services->context(), SettingsTab::general);
        m_window->show();
        // Two waits for two sides: --sync returns when the X server has the window active, the
        // next line when Qt has heard of it. Keys sent earlier could go to another window.
        QVERIFY(xdotool({"windowactivate", "--sync", QString::number(m_window->winId())}));
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }
    void cleanup() {
        // The window first, since it uses the services.
        m_window.reset();
        m_services.reset();
    }

    void sidebarAndChipChoosePanes() {
        QVERIFY(clickOn(row(SettingsTab::privacy)));
        QTRY_COMPARE(m_window->tab(), SettingsTab::privacy);
        QVERIFY(row(SettingsTab::privacy)->isActive());
        QVERIFY(clickOn(m_window->findChild<QWidget*>(QStringLiteral("mrv.settings.accountChip"))));
        QTRY_COMPARE(m_window->tab(), SettingsTab::account);
        // The account pane belongs to the chip, so the row chosen before must lose its mark.
        QVERIFY(!row(SettingsTab::privacy)->isActive());
    }

    // A clicked toggle reaches the settings file (written on a thread of its own).
    void refineToggleIsStored() {
        QVERIFY(choose(SettingsTab::recording));
        // The settings of a new home start with refining on; the click therefore turns it off.
        QVERIFY(m_services->settings().refineWithLLM());
        QVERIFY(clickOn(
            m_window->pane()->findChild<MRVToggle*>(QStringLiteral("mrv.settings.refineToggle"))));
        QTRY_VERIFY(!m_services->settings().refineWithLLM());
        // The setting in memory changes first and the file follows, so each round of this wait
        // reads the file again.
        QTRY_VERIFY(!stored().refineWithLLM());
    }

    // Pressed keys become the shortcut; Escape while recording keeps it.
    void aShortcutIsRecordedFromTheKeyboard() {
        QVERIFY(choose(SettingsTab::shortcuts));
        auto* recorder = m_window->pane()->findChild<ShortcutRecorder*>();
        QVERIFY(recorder);
        // The shortcut a new home starts with.
        QCOMPARE(recorder->text(), QStringLiteral("Ctrl+."));
        QVERIFY(clickOn(recorder));
        // The keys may be sent only once the recorder listens; pressed too early, they would not
        // be recorded.
        QTRY_VERIFY(recorder->isRecording());
        QVERIFY(xdotool({"key", "ctrl+shift+d"}));
        QTRY_COMPARE(recorder->text(), QStringLiteral("Ctrl+Shift+D"));
        // Checks the registered shortcut as well, since the text alone could change without it.
        QCOMPARE(m_services->shortcuts().shortcut(HotkeyName::toggleRecording()),
                 QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_D));

        QVERIFY(clickOn(recorder));
        QTRY_VERIFY(recorder->isRecording());
        // Escape ends the recording and is not taken as the new shortcut.
        QVERIFY(xdotool({"key", "Escape"}));
        QTRY_VERIFY(!recorder->isRecording());
        QCOMPARE(recorder->text(), QStringLiteral("Ctrl+Shift+D"));
    }

    // The Privacy pane follows the audio server: a microphone unplugged while it shows turns
    // the permission to "Denied" with its button.
    void anUnpluggedMicrophoneShowsDenied() {
        // The source has to exist before the window is made, as the test starts from "Granted".
        QVERIFY(m_pulse.addPipeSource(QStringLiteral("headset")));
        // The real permission, which asks the sound server, in place of the one in the test
        // services. Declared before the window, it is destroyed after it.
        SystemMicrophonePermission microphone;
        const WindowContext& c = m_services->context();
        // A copy of the test context in which the microphone alone is exchanged; a member added to
        // WindowContext has to be passed on here too.
        const WindowContext context{
            .settings = c.settings,
            .recordings = c.recordings,
            .formatHistory = c.formatHistory,
            .coordinator = c.coordinator,
            .formats = c.formats,
            .account = c.account,
            .api = c.api,
            .prompts = c.prompts,
            .whisper = c.whisper,
            .indicInstaller = c.indicInstaller,
            .microphone = microphone,
            .keys = c.keys,
            .shortcuts = c.shortcuts,
            .updater = c.updater,
            .appIcons = c.appIcons,
            .notifications = c.notifications,
        };
        SettingsWindow window(context, SettingsTab::privacy);
        window.show();
        auto* row = window.pane()->findChild<PermissionRow*>(
            QStringLiteral("mrv.settings.microphonePermission"));
        QVERIFY(row);
        QTRY_COMPARE(row->statusLabel(), QStringLiteral("Granted"));
        QVERIFY(!row->actionButton()->isVisible());

        // From here on nothing touches the window: the row must change by itself when the server
        // reports the loss.
        QVERIFY(m_pulse.removeSource(QStringLiteral("headset")));
        QTRY_COMPARE_WITH_TIMEOUT(row->statusLabel(), QStringLiteral("Denied"), 5000);
        QVERIFY(row->actionButton()->isVisible());
    }

    // Typed terms land in the list as written (markup too) and count in the sidebar.
    void typedTermsShowAsWrittenAndCount() {
        QVERIFY(choose(SettingsTab::vocabulary));
        auto* field =
            m_window->pane()->findChild<QLineEdit*>(QStringLiteral("mrv.settings.vocabularyField"));
        QVERIFY(clickOn(field));
        // xdotool types into whatever has the focus, so the field must have it before the first
        // key.
        QTRY_VERIFY(field->hasFocus());
        // The delay is 10 milliseconds between keys. The comma splits the line into two terms,
        // hence the badge "2".
        QVERIFY(xdotool({"type", "--delay", "10", "<b>x</b>, Adrak chai"}));
        QVERIFY(xdotool({"key", "Return"}));
        QTRY_COMPARE(m_services->settings().customVocabulary(),
                     (QStringList{QStringLiteral("<b>x</b>"), QStringLiteral("Adrak chai")}));
        QCOMPARE(row(SettingsTab::vocabulary)->badge(), QStringLiteral("2"));
        QVERIFY(field->text().isEmpty());
        // Asks for the format too, because text() returns the tags even from a label that would
        // draw them as a bold x.
        const auto literal = [this] {
            for (QLabel* label : m_window->pane()->findChildren<QLabel*>())
                if (label->isVisible() && label->text() == QStringLiteral("<b>x</b>") &&
                    label->textFormat() == Qt::PlainText)
                    return true;
            return false;
        };
        QTRY_VERIFY(literal());
        // The terms must also reach the file, which is written after the list has changed.
        QTRY_COMPARE(stored().customVocabulary().size(), 2);
    }
};

QTEST_MAIN(TestSettingsX11)
#include "tst_SettingsX11.moc"
