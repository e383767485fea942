/*
 * Asks each desktop service for its work on a platform without X11 and expects a plain refusal: an
 * error value, false, or an empty result.
 */
#include "platform/FrontWindow.h"
#include "platform/HotkeyGrabber.h"
#include "platform/KeyMonitor.h"
#include "platform/KeySynthesizer.h"
#include "platform/X11Session.h"

#include <QGuiApplication>
#include <QTest>

// Outside an X11 session (here Qt's offscreen platform, as under Wayland) every desktop service
// says it is unavailable, and nothing crashes.
class TestWithoutX11 : public QObject {
    Q_OBJECT
private slots:
    void everyServiceReportsItselfUnavailable() {
        QVERIFY(!X11Session::isAvailable());
        // The grab yields either an id or an error. std::get throws if it holds the other one, so
        // a grab that succeeded fails the test as well.
        const auto grab =
            HotkeyGrabber::system().grab(QKeyCombination(Qt::ControlModifier, Qt::Key_Period));
        QCOMPARE(std::get<HotkeyError>(grab), HotkeyError::noX11Session);
        QCOMPARE(message(HotkeyError::noX11Session), X11Session::unavailableMessage());
        QVERIFY(X11Session::unavailableMessage().contains(QLatin1String("X11 session")));

        QVERIFY(!KeySynthesizer::system().isAvailable());
        QVERIFY(!KeySynthesizer::system().send(QKeyCombination(Qt::ControlModifier, Qt::Key_V)));

        // The unique_ptr takes over the monitor that create() returns, and deletes it even when a
        // check below ends the test early.
        std::unique_ptr<KeyMonitor> monitor(KeyMonitor::create());
        QVERIFY(!monitor->start());
        QVERIFY(!monitor->isActive());

        QVERIFY(!FrontWindow::system().active());
        FrontWindowInfo window;
        window.window = 1;
        QVERIFY(FrontWindow::system().icon(window).isNull());
    }
};

QTEST_MAIN(TestWithoutX11)
#include "tst_WithoutX11.moc"
