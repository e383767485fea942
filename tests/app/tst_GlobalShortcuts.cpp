/*
 * Sends real key presses with xdotool to an X11 session and checks who receives them. A press
 * travels from X11HotkeyGrabber through GlobalShortcuts, which maps stored or default keys to
 * names, and HotkeyManager to the FakeCoordinator, which records the call. EscHotkey uses the
 * grabber directly and is tested beside that chain. The tests that send keys rely on press(),
 * which returns when a marker key sent after them has arrived, so that even "nothing happened" can
 * be checked without a fixed delay.
 */
#include "app/EscHotkey.h"
#include "app/GlobalShortcuts.h"
#include "app/HotkeyHandlers.h"
#include "app/HotkeyManager.h"
#include "app/HotkeyName.h"
#include "core/UserDefaults.h"
#include "fakes/FakeHotkeyGrabber.h"
#include "platform/X11HotkeyGrabber.h"
#include "support/OtherClientGrab.h"
#include "support/X11TestSession.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <X11/keysym.h>

using namespace X11TestSession;

namespace {

// Records the calls in the order they arrive, so one comparison covers which handlers ran, how
// often and in what sequence. The slot number is recorded as received, counting from zero.
class FakeCoordinator : public QObject, public HotkeyHandlers {
public:
    QStringList calls;
    void handleToggleHotkey() override { calls << QStringLiteral("toggle"); }
    void handleStartHotkey() override { calls << QStringLiteral("start"); }
    void handleStopHotkey() override { calls << QStringLiteral("stop"); }
    void handleFormatSlotHotkey(int slot) override { calls << QStringLiteral("slot%1").arg(slot); }
};

// A key the tests grab for themselves beside the shortcuts under test.
const QKeyCombination kMarker(Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier,
                              Qt::Key_F12);

} // namespace

class TestGlobalShortcuts : public QObject {
    Q_OBJECT
private slots:
    void init() {
        m_folder = std::make_unique<QTemporaryDir>();
        m_defaults = std::make_unique<UserDefaults>(m_folder->filePath("prefs.ini"));
        m_grabber = std::make_unique<X11HotkeyGrabber>();
        // The marker is grabbed from the grabber itself, not through GlobalShortcuts, so press()
        // keeps working while the shortcuts are detached or suspended. grab() returns either an id
        // or an error; the id is what activated() reports later.
        const auto marker = m_grabber->grab(kMarker);
        QVERIFY(std::holds_alternative<int>(marker));
        m_marker = std::get<int>(marker);
        m_shortcuts = std::make_unique<GlobalShortcuts>(*m_grabber, *m_defaults);
    }
    void cleanup() {
        // The shortcuts were given a reference to the grabber, so they go first.
        m_shortcuts.reset();
        m_grabber.reset();
    }

    void namesHaveTheirDefaultsAndDisplayTexts_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("description"); // empty: no shortcut
        QTest::addColumn<QStringList>("caps");
        QTest::newRow("toggle") << "toggleRecording"
                                << "Ctrl+." << QStringList{"Ctrl", "."};
        QTest::newRow("start") << "startRecording"
                               << "" << QStringList{};
        QTest::newRow("stop") << "stopRecording"
                              << "" << QStringList{};
        QTest::newRow("slot 1") << "formatSlot1"
                                << "Ctrl+Alt+1" << QStringList{"Ctrl", "Alt", "1"};
        QTest::newRow("slot 9") << "formatSlot9"
                                << "Ctrl+Alt+9" << QStringList{"Ctrl", "Alt", "9"};
    }
    void namesHaveTheirDefaultsAndDisplayTexts() {
        QFETCH(QString, name);
        QFETCH(QString, description);
        QFETCH(QStringList, caps);
        const auto& all = HotkeyName::all();
        const auto it = std::find_if(all.begin(), all.end(),
                                     [&](const HotkeyName& n) { return n.name == name; });
        QVERIFY(it != all.end());
        const auto shortcut = it->shortcut(*m_defaults);
        QCOMPARE(shortcut.has_value(), !description.isEmpty());
        if (shortcut) {
            QCOMPARE(HotkeyName::displayText(*shortcut), description);
            QCOMPARE(HotkeyName::keyCaps(*shortcut), caps);
        }
        // Three recording shortcuts and nine format slots make twelve. The names count from 1 and
        // the list from 0, so index 4 is formatSlot5.
        QCOMPARE(all.size(), 12);
        QCOMPARE(HotkeyName::formatSlots().size(), 9);
        QCOMPARE(HotkeyName::formatSlots()[4].name, QStringLiteral("formatSlot5"));
    }

    void theUsersChoiceIsStoredAsPortableText() {
        const HotkeyName& toggle = HotkeyName::toggleRecording();
        m_shortcuts->setShortcut(
            toggle, QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_R));
        QCOMPARE(m_defaults->string("toggleRecording"), QStringLiteral("Ctrl+Shift+R"));
        QCOMPARE(HotkeyName::displayText(*toggle.shortcut(*m_defaults)),
                 QStringLiteral("Ctrl+Shift+R"));

        m_shortcuts->setShortcut(toggle, std::nullopt); // removed by the user: no default then
        QCOMPARE(m_defaults->string("toggleRecording"), QString());
        QVERIFY(!toggle.shortcut(*m_defaults));

        // A removed shortcut and one that was never chosen are different states: the first means
        // no key, the second the default. Resetting goes from the first to the second.
        m_shortcuts->resetShortcut(toggle);
        QCOMPARE(toggle.shortcut(*m_defaults), toggle.defaultShortcut);

        // Stored text that cannot be read as a key falls back to the default; it does not count as
        // removed.
        m_defaults->setValue("toggleRecording", "Ctrl+Hyper+Nonsense+");
        QCOMPARE(toggle.shortcut(*m_defaults), toggle.defaultShortcut);
    }

    void pressesReachTheCoordinatorOncePerPress() {
        FakeCoordinator coordinator;
        HotkeyManager manager(&coordinator, &coordinator, *m_shortcuts);
        manager.registerHotkeys();
        manager.registerHotkeys(); // sign-in, then the end of the onboarding

        press("ctrl+period");
        press("ctrl+alt+3");
        press("ctrl+alt+9");
        // Registering twice must not double the calls. The digit on the key is one above the slot
        // number, so Ctrl+Alt+3 arrives as slot 2.
        QCOMPARE(coordinator.calls, (QStringList{"toggle", "slot2", "slot8"}));
    }

    void startAndStopWorkOnceTheUserHasChosenKeys() {
        FakeCoordinator coordinator;
        HotkeyManager manager(&coordinator, &coordinator, *m_shortcuts);
        manager.registerHotkeys();
        // This shortcut has no default, so registerHotkeys() had no key to grab for it. The choice
        // made here takes effect without registering again.
        m_shortcuts->setShortcut(HotkeyName::startRecording(),
                                 QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_S));
        press("ctrl+alt+s");
        QCOMPARE(coordinator.calls, QStringList{"start"});

        // A new key replaces the old one at once.
        m_shortcuts->setShortcut(HotkeyName::startRecording(),
                                 QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_D));
        press("ctrl+alt+s");
        press("ctrl+alt+d");
        // The first "start" is from the earlier press. Of the last two presses only Ctrl+Alt+D
        // adds one, since Ctrl+Alt+S was released when the key changed.
        QCOMPARE(coordinator.calls, (QStringList{"start", "start"}));
    }

    void detachedShortcutsDoNothingUntilAttachedAgain() {
        FakeCoordinator coordinator;
        HotkeyManager manager(&coordinator, &coordinator, *m_shortcuts);
        manager.unregisterHotkeys(); // before any registration: nothing happens
        manager.registerHotkeys();
        manager.unregisterHotkeys();
        press("ctrl+period");
        QVERIFY(coordinator.calls.isEmpty());
        QVERIFY(!m_shortcuts->isEnabled(HotkeyName::toggleRecording()));

        manager.registerHotkeys();
        press("ctrl+period");
        QCOMPARE(coordinator.calls, QStringList{"toggle"});
    }

    void whileRecordingAShortcutNoKeyIsTaken() {
        FakeCoordinator coordinator;
        HotkeyManager manager(&coordinator, &coordinator, *m_shortcuts);
        manager.registerHotkeys();
        m_shortcuts->setSuspended(true);
        press("ctrl+period");
        QVERIFY(coordinator.calls.isEmpty());
        // Lifting the suspension is enough: the registration was kept, and registerHotkeys() is
        // not called again.
        m_shortcuts->setSuspended(false);
        press("ctrl+period");
        QCOMPARE(coordinator.calls, QStringList{"toggle"});
    }

    void aGoneCoordinatorReceivesNothing() {
        auto coordinator = std::make_unique<FakeCoordinator>();
        HotkeyManager manager(coordinator.get(), coordinator.get(), *m_shortcuts);
        manager.registerHotkeys();
        // The manager is still registered when its coordinator goes. press() waits for the marker,
        // so the shortcut's press has been handled before the test ends.
        coordinator.reset();
        press("ctrl+period"); // must not crash
    }

    void aKeyAnotherApplicationHoldsIsReportedAndTriedAgainLater() {
        QSignalSpy failed(m_shortcuts.get(), &GlobalShortcuts::registrationFailed);
        FakeCoordinator coordinator;
        HotkeyManager manager(&coordinator, &coordinator, *m_shortcuts);
        {
            // Holds Ctrl+Alt+5, the default of formatSlot5, for the length of this block. The grab
            // is released at the closing brace, after the registration has failed.
            const OtherClientGrab other(XK_5, ControlMask | Mod1Mask);
            manager.registerHotkeys();
        }
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed[0][0].toString(), QStringLiteral("formatSlot5"));
        QCOMPARE(failed[0][1].toString(),
                 QStringLiteral("Another application already uses this shortcut."));
        QCOMPARE(m_shortcuts->registrationError(HotkeyName::formatSlots()[4]),
                 HotkeyError::alreadyGrabbed);
        QVERIFY(!m_shortcuts->registrationError(HotkeyName::formatSlots()[3]));
        press("ctrl+alt+4"); // the others work
        QCOMPARE(coordinator.calls, QStringList{"slot3"});

        // Registering again retries the refused key and clears its error on success.
        manager.registerHotkeys(); // the other application has let go meanwhile
        QVERIFY(!m_shortcuts->registrationError(HotkeyName::formatSlots()[4]));
        press("ctrl+alt+5");
        QCOMPARE(coordinator.calls, (QStringList{"slot3", "slot4"}));
    }

    void escapeIsTakenFromTheFrontApplicationOnlyWhileInstalled() {
        // Kept alive for the whole test; the text window has to get the focus, since keys that are
        // not grabbed go to the focused window.
        const WindowManager windowManager;
        TextWindow window(QStringLiteral(MURVANE_TEST_TEXT_WINDOW),
                          {"--title", "Murvane Escape target"});
        QVERIFY(window.waitUntilFocused("Murvane Escape target"));
        EscHotkey escape(*m_grabber);
        int first = 0;
        int second = 0;
        escape.uninstall(); // idle: nothing changes
        escape.install([&] { ++first; });
        // Installing over an installed handler is ignored: the press below reaches the first
        // handler and not the second.
        escape.install([&] { ++second; });
        QVERIFY(escape.isInstalled());
        press("Escape");
        QCOMPARE(first, 1);
        QCOMPARE(second, 0);
        // The window reports Ctrl keys too, in the order they reach it.
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+F11")}));
        // Waiting for a key sent after Escape gives the next check its meaning: had Escape reached
        // the window, its line would be there by now.
        QVERIFY(window.waitForLineStartingWith("key:Ctrl+F11"));
        QVERIFY(!window.lines().contains(QStringLiteral("key:Escape")));

        escape.uninstall();
        QVERIFY(!escape.isInstalled());
        press("Escape");
        QCOMPARE(first, 1);
        QVERIFY(window.waitForLineStartingWith("key:Escape"));
    }

    void aRefusedEscapeIsLoggedAndLeavesItUninstalled() {
        const OtherClientGrab other(XK_Escape, 0);
        EscHotkey escape(*m_grabber);
        // The expected message has to be announced before install() logs it. The test also fails
        // if the message does not come.
        QTest::ignoreMessage(QtWarningMsg, "EscHotkey: RegisterEventHotKey failed (2)");
        escape.install([] {});
        QVERIFY(!escape.isInstalled());
    }

    // The status in brackets goes with the error. A missing session is also worded differently, as
    // a failure to install the handler and not to register the key.
    void aRefusalIsLoggedWithItsStatus_data() {
        QTest::addColumn<HotkeyError>("error");
        QTest::addColumn<QString>("line");
        QTest::newRow("no X11 session")
            << HotkeyError::noX11Session << "EscHotkey: InstallEventHandler failed (0)";
        QTest::newRow("unsupported key")
            << HotkeyError::unsupportedKey << "EscHotkey: RegisterEventHotKey failed (1)";
        QTest::newRow("taken") << HotkeyError::alreadyGrabbed
                               << "EscHotkey: RegisterEventHotKey failed (2)";
    }
    void aRefusalIsLoggedWithItsStatus() {
        QFETCH(HotkeyError, error);
        QFETCH(QString, line);
        // A fake that refuses with the given error stands in for the real grabber, since a missing
        // session cannot be produced in the session this test runs in.
        FakeHotkeyGrabber grabber;
        grabber.refusal = error;
        EscHotkey escape(grabber);
        QTest::ignoreMessage(QtWarningMsg, qPrintable(line));
        escape.install([] {});
        QVERIFY(!escape.isInstalled());
    }

private:
    // Presses keys in whatever window has the focus, then the marker key, and waits for the
    // marker: the server reports keys in order, so every key before it has been handled.
    void press(const QString& keys) {
        // A new spy for each call, made before the keys are sent, so a marker from an earlier
        // press cannot end the wait too soon.
        QSignalSpy activated(m_grabber.get(), &HotkeyGrabber::activated);
        QVERIFY(xdotool({QStringLiteral("key"), keys}));
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+alt+F12")}));
        QTRY_VERIFY(activated.contains(QVariantList{m_marker}));
    }

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<X11HotkeyGrabber> m_grabber;
    std::unique_ptr<GlobalShortcuts> m_shortcuts;
    int m_marker = 0;
};

// Creates a GUI application, unlike a guiless test, because the grabber and the text window need a
// display.
QTEST_MAIN(TestGlobalShortcuts)
#include "tst_GlobalShortcuts.moc"
