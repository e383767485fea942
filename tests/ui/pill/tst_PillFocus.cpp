// The pill never takes keyboard focus: a text field that has it keeps it while the pill shows,
// is clicked and hides, and typing still lands there. Runs on the X server with a window
// manager, like a desktop.

#include "audio/AudioLevels.h"
#include "platform/CompositingManager.h"
#include "ui/pill/RecordingActivityWindow.h"
#include "ui/pill/StopButton.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QProcess>
#include <QTest>

using DisplayPhase = RecordingActivityState::DisplayPhase;

namespace {

QString xdotool(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForFinished(5000))
        return {};
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

QString activeWindow() {
    return xdotool({QStringLiteral("getactivewindow")});
}

} // namespace

class TestPillFocus : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        // A window manager keeps the active window as desktops do; when one already runs,
        // this one gives up at once and that one serves.
        m_windowManager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        QVERIFY(m_windowManager.waitForStarted());
    }

    void cleanupTestCase() {
        if (m_windowManager.state() != QProcess::NotRunning) {
            m_windowManager.terminate();
            m_windowManager.waitForFinished(3000);
        }
    }

    void focusedFieldKeepsFocus() {
        QLineEdit field;
        field.setWindowTitle(QStringLiteral("Focused field"));
        field.resize(300, 40);
        field.show();
        const QString fieldWindow = QString::number(field.winId());
        // The window manager may still be starting up (a busy machine): ask again until both
        // it and the application agree that the field is active.
        const auto fieldIsActive = [&] {
            return QApplication::activeWindow() == &field && activeWindow() == fieldWindow;
        };
        for (QDeadlineTimer deadline(10'000); !fieldIsActive() && !deadline.hasExpired();) {
            field.activateWindow();
            if (QTest::qWaitFor(fieldIsActive, 200))
                break;
        }
        QCOMPARE(activeWindow(), fieldWindow);
        QCOMPARE(QApplication::activeWindow(), &field);
        field.setFocus();

        RecordingActivityState state;
        int stops = 0;
        state.setOnStop([&] { ++stops; });
        state.setPhase(DisplayPhase::recording());
        AudioLevels levels;
        RecordingActivityWindow pill(state, levels);
        pill.showIfNeeded();
        QVERIFY(QTest::qWaitForWindowExposed(pill.panel()));  // the window manager mapped it
        QTRY_VERIFY_WITH_TIMEOUT(!pill.isAnimating(), 10000); // and it has slid in
        QGuiApplication::sync();
        QCOMPARE(activeWindow(), fieldWindow);
        QCOMPARE(QApplication::activeWindow(), &field);
        QCOMPARE(QApplication::focusWidget(), &field);

        // Xvfb has no compositor: the panel is cut to the capsule instead of drawing black
        // where it should be transparent.
        QVERIFY(!CompositingManager::isRunning());
        QVERIFY(!pill.panel()->testAttribute(Qt::WA_TranslucentBackground));
        QCOMPARE(pill.panel()->mask().boundingRect(), pill.view()->capsuleGeometry());

        xdotool({"type", "--delay", "10", "hello"});
        QTRY_COMPARE(field.text(), QStringLiteral("hello"));

        auto* stop = pill.panel()->findChild<StopButton*>();
        QVERIFY(stop);
        const QPoint centre = stop->mapToGlobal(stop->rect().center());
        xdotool({"mousemove", "--sync", QString::number(centre.x()), QString::number(centre.y())});
        xdotool({"click", "1"});
        QTRY_COMPARE(stops, 1); // the click has been handled
        QGuiApplication::sync();
        QCOMPARE(activeWindow(), fieldWindow);
        QCOMPARE(QApplication::activeWindow(), &field);

        state.setPhase(DisplayPhase::done(QStringLiteral("Pasted")));
        QTRY_VERIFY_WITH_TIMEOUT(!pill.isAnimating(), 10000); // fitted to the message
        pill.hide();
        QTRY_VERIFY_WITH_TIMEOUT(!pill.panel(), 10000);
        QCOMPARE(activeWindow(), fieldWindow);
        xdotool({"type", "--delay", "10", " world"});
        QTRY_COMPARE(field.text(), QStringLiteral("hello world"));
    }

private:
    QProcess m_windowManager;
};

QTEST_MAIN(TestPillFocus)
#include "tst_PillFocus.moc"
