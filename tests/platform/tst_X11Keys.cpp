#include "platform/HotkeyGrabber.h"
#include "platform/KeyMonitor.h"
#include "platform/X11HotkeyGrabber.h"
#include "platform/X11Session.h"
#include "support/OtherClientGrab.h"
#include "support/X11TestSession.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <algorithm>
#include <chrono>

using namespace X11TestSession;

namespace {

// Grabs a key of its own on the grabber and presses it: once it has arrived, every key pressed
// before it has been handled (the server reports a client's keys in order).
bool keysBeforeHandled(HotkeyGrabber& grabber) {
    const auto marker = grabber.grab(
        QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier, Qt::Key_F12));
    if (!std::holds_alternative<int>(marker))
        return false;
    QSignalSpy activated(&grabber, &HotkeyGrabber::activated);
    const QVariantList markerPress{std::get<int>(marker)};
    const bool arrived = xdotool({"key", "ctrl+shift+alt+F12"}) &&
                         QTest::qWaitFor([&] { return activated.contains(markerPress); }, 10000);
    grabber.ungrab(std::get<int>(marker));
    return arrived;
}

} // namespace

class TestX11Keys : public QObject {
    Q_OBJECT
private slots:
    void aGrabbedKeyIsReportedWhateverTheLocks_data() {
        QTest::addColumn<QString>("lockKey");
        QTest::newRow("no lock") << QString();
        QTest::newRow("Caps Lock") << QStringLiteral("Caps_Lock");
        QTest::newRow("Num Lock") << QStringLiteral("Num_Lock");
    }
    void aGrabbedKeyIsReportedWhateverTheLocks() {
        QFETCH(QString, lockKey);
        X11HotkeyGrabber grabber;
        QSignalSpy activated(&grabber, &HotkeyGrabber::activated);
        const auto id = grabber.grab(QKeyCombination(Qt::ControlModifier, Qt::Key_Period));
        QVERIFY(std::holds_alternative<int>(id));

        if (!lockKey.isEmpty())
            QVERIFY(xdotool({"key", lockKey}));
        QVERIFY(xdotool({"key", "ctrl+period"}));
        QVERIFY(xdotool({"key", "period"})); // not the shortcut
        if (!lockKey.isEmpty())
            QVERIFY(xdotool({"key", lockKey}));
        QTRY_COMPARE(activated.size(), 1);
        QCOMPARE(activated[0][0].toInt(), std::get<int>(id));
    }

    void aHeldKeyIsReportedOnce() {
        X11HotkeyGrabber grabber;
        QSignalSpy activated(&grabber, &HotkeyGrabber::activated);
        QVERIFY(std::holds_alternative<int>(
            grabber.grab(QKeyCombination(Qt::ControlModifier, Qt::Key_Period))));
        // Held past the auto-repeat delay, then pressed again.
        QVERIFY(xdotool({"keydown", "ctrl+period", "sleep", "1.5", "keyup", "ctrl+period"}));
        QVERIFY(xdotool({"key", "ctrl+period"}));
        QTRY_COMPARE(activated.size(), 2);
        QVERIFY(keysBeforeHandled(grabber));
        QCOMPARE(activated.size(), 3); // the two presses and the marker
    }

    // A held shortcut key auto-repeats as release and press pairs. When the GUI thread is held
    // up while it repeats and the finger lets go meanwhile, the waiting paste meets a whole
    // batch of releases at once: it must be told of the real release alone, once, and nothing
    // may reach its wait after the wait is over.
    void aHeldKeyIsWaitedForThroughAStallInItsRepeat() {
        X11HotkeyGrabber grabber;
        QSignalSpy activated(&grabber, &HotkeyGrabber::activated);
        QSignalSpy released(&grabber, &HotkeyGrabber::shortcutKeyReleased);
        QVERIFY(std::holds_alternative<int>(
            grabber.grab(QKeyCombination(Qt::ControlModifier, Qt::Key_Period))));

        // Held past the repeat delay (660 ms on Xvfb): let go 1.3 s after the press.
        QElapsedTimer sincePress;
        QProcess xdotool;
        xdotool.start(QStringLiteral("xdotool"), {"keydown", "ctrl+period", "sleep", "1.3", "keyup",
                                                  "period", "keyup", "ctrl"});
        QVERIFY(xdotool.waitForStarted());
        sincePress.start();
        QTRY_COMPARE(activated.size(), 1);
        QVERIFY(grabber.isShortcutKeyDown());

        bool up = false;
        {
            QCoro::Task<bool> waiting = grabber.untilShortcutKeysUp(std::chrono::seconds(5));
            // The stall starts while the key repeats and ends after the finger let go.
            QTimer::singleShot(std::max<qint64>(0, 1000 - sincePress.elapsed()),
                               [] { QThread::msleep(500); });
            up = QCoro::waitFor(waiting);
        } // the waiting coroutine is gone from here on
        QVERIFY(up);
        QVERIFY(!grabber.isShortcutKeyDown());
        QVERIFY2(sincePress.elapsed() >= 1300, "resumed before the key was up");
        QTRY_COMPARE_WITH_TIMEOUT(xdotool.state(), QProcess::NotRunning, 5000);

        // Whatever the batch still held was posted before this and is delivered first, to a
        // wait that has ended.
        bool delivered = false;
        QMetaObject::invokeMethod(
            &grabber, [&] { delivered = true; }, Qt::QueuedConnection);
        QTRY_VERIFY(delivered);
        QCOMPARE(released.size(), 1);
    }

    void anUngrabbedKeyIsNoLongerReported() {
        X11HotkeyGrabber grabber;
        QSignalSpy activated(&grabber, &HotkeyGrabber::activated);
        const auto id =
            grabber.grab(QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_3));
        QVERIFY(std::holds_alternative<int>(id));
        grabber.ungrab(std::get<int>(id));
        QVERIFY(xdotool({"key", "ctrl+alt+3"}));
        QVERIFY(keysBeforeHandled(grabber));
        QCOMPARE(activated.size(), 1); // the marker only
        // Given back to the server: another client can take it now.
        const auto again =
            grabber.grab(QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_3));
        QVERIFY(std::holds_alternative<int>(again));
    }

    void aKeyThatIsTakenAlreadyIsRefused() {
        const OtherClientGrab other(XK_comma, ControlMask);
        X11HotkeyGrabber grabber;
        auto result = grabber.grab(QKeyCombination(Qt::ControlModifier, Qt::Key_Comma));
        QCOMPARE(std::get<HotkeyError>(result), HotkeyError::alreadyGrabbed);
        QCOMPARE(message(HotkeyError::alreadyGrabbed),
                 QStringLiteral("Another application already uses this shortcut."));

        // Within the process too: one key serves one registration.
        const auto first = grabber.grab(QKeyCombination(Qt::ControlModifier, Qt::Key_F5));
        QVERIFY(std::holds_alternative<int>(first));
        result = grabber.grab(QKeyCombination(Qt::ControlModifier, Qt::Key_F5));
        QCOMPARE(std::get<HotkeyError>(result), HotkeyError::alreadyGrabbed);
    }

    void aKeyWithoutX11SymbolIsRefused() {
        X11HotkeyGrabber grabber;
        const auto result = grabber.grab(QKeyCombination(Qt::ControlModifier, Qt::Key_VolumeDown));
        QCOMPARE(std::get<HotkeyError>(result), HotkeyError::unsupportedKey);
    }

    void theMonitorSeesKeysWithTheirModifiersWithoutTakingThem() {
        std::unique_ptr<KeyMonitor> monitor(KeyMonitor::create());
        QSignalSpy pressed(monitor.get(), &KeyMonitor::keyPressed);
        QVERIFY(monitor->start());
        QVERIFY(monitor->isActive());

        QVERIFY(xdotool({"key", "ctrl+shift+v", "v", "Escape"}));
        QTRY_COMPARE(pressed.size(), 3);
        QCOMPARE(pressed[0][0].toInt(), int(Qt::Key_V));
        QCOMPARE(pressed[0][1].value<Qt::KeyboardModifiers>(),
                 Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(pressed[1][0].toInt(), int(Qt::Key_V));
        QCOMPARE(pressed[1][1].value<Qt::KeyboardModifiers>(), Qt::NoModifier);
        QCOMPARE(pressed[2][0].toInt(), int(Qt::Key_Escape));

        monitor->stop();
        QVERIFY(!monitor->isActive());
        // A second monitor sees the key: it has been pressed and reported by then.
        std::unique_ptr<KeyMonitor> witness(KeyMonitor::create());
        QSignalSpy witnessed(witness.get(), &KeyMonitor::keyPressed);
        QVERIFY(witness->start());
        QVERIFY(xdotool({"key", "v"}));
        QTRY_COMPARE(witnessed.size(), 1);
        QCOMPARE(pressed.size(), 3);
    }

    void theMonitorFollowsANewModifierMap() {
        Display* display = X11Session::display();
        const KeyCode menu = XKeysymToKeycode(display, XK_Menu);
        QVERIFY(menu != 0);
        std::unique_ptr<KeyMonitor> monitor(KeyMonitor::create());
        QSignalSpy pressed(monitor.get(), &KeyMonitor::keyPressed);
        QVERIFY(monitor->start());

        // The Menu key becomes a Control key after the monitor started.
        const auto setMenuControl = [&](bool control) {
            XModifierKeymap* map = XGetModifierMapping(display);
            map = control ? XInsertModifiermapEntry(map, menu, ControlMapIndex)
                          : XDeleteModifiermapEntry(map, menu, ControlMapIndex);
            const int status = XSetModifierMapping(display, map);
            XFreeModifiermap(map);
            XSync(display, 0);
            return status == MappingSuccess;
        };
        QVERIFY(setMenuControl(true));
        const auto restore = qScopeGuard([&] { setMenuControl(false); });
        // The monitor's connection gets the mapping's notification before the keys below: the
        // server has made the change (XSync) before they are pressed.

        QVERIFY(xdotool({"key", "Menu+v"}));
        QTRY_VERIFY(!pressed.isEmpty() && pressed.last()[0].toInt() == int(Qt::Key_V));
        QCOMPARE(pressed.size(), 1);
        QCOMPARE(pressed.last()[1].value<Qt::KeyboardModifiers>(), Qt::ControlModifier);
    }
};

QTEST_MAIN(TestX11Keys)
#include "tst_X11Keys.moc"
