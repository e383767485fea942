/*
 * Checks when an armed PasteListener reports a paste, keeps waiting or gives up, using key events
 * sent through the X display. The usual path is to deliver text to the clipboard, arm the listener
 * with the change count read right afterwards, send keys, then look at the recorder and at
 * armedRecordingID(). That order matters, because a count taken before the delivery would make the
 * test's own write look like somebody else's copy. Most tests use the shared listener, so its
 * armed state carries over from one to the next; the exception builds its own to script what is in
 * front.
 */
#include "delivery/DeliveryCapture.h"
#include "delivery/OutputService.h"
#include "delivery/PasteListener.h"
#include "platform/ClipboardChangeCounter.h"
#include "platform/FrontWindow.h"
#include "platform/KeyMonitor.h"
#include "support/X11TestSession.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

using namespace X11TestSession;

namespace {

const QString kTitle = QStringLiteral("Murvane paste target");
const QString kWindowClass = QStringLiteral("murvane_test_text_window");

// The callback keeps a pointer to this object, so a Recorded must stay at the same address for as
// long as a listener may still call it.
struct Recorded {
    QList<QPair<QUuid, DeliveryDestination>> calls;

    PasteListener::SetDeliveredTo recorder() {
        return [this](const QUuid& id, const DeliveryDestination& destination) {
            calls.append({id, destination});
        };
    }
};

// Delivers a transcript in clipboard-only mode and returns the change count read right after.
int deliverToClipboard(const QString& text) {
    // Blocks until the delivery coroutine has finished, so the count read next already includes
    // this write.
    QCoro::waitFor(OutputService::deliver(text, OutputMode::clipboardOnly));
    return ClipboardChangeCounter::shared().changeCount();
}

} // namespace

class TestPasteListener : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        ClipboardChangeCounter::shared();
        m_windowManager = std::make_unique<WindowManager>();
        QVERIFY(m_windowManager->isRunning());
    }
    void cleanupTestCase() { m_windowManager.reset(); }

    void aPasteInAnotherApplicationRecordsItAsTheDestination_data() {
        QTest::addColumn<QString>("pasteKeys");
        QTest::newRow("Ctrl+V") << QStringLiteral("ctrl+v");
        QTest::newRow("Ctrl+Shift+V") << QStringLiteral("ctrl+shift+v");
        QTest::newRow("Shift+Insert") << QStringLiteral("shift+Insert");
    }
    void aPasteInAnotherApplicationRecordsItAsTheDestination() {
        QFETCH(QString, pasteKeys);
        TextWindow window(QStringLiteral(MURVANE_TEST_TEXT_WINDOW), {"--title", kTitle});
        QVERIFY(window.waitUntilFocused(kTitle));
        PasteListener& listener = PasteListener::shared();
        Recorded recorded;
        const QUuid id = QUuid::createUuid();

        // The count is kept in a variable here because it is used twice: to arm, and to show after
        // the sync that the write did not move it again.
        const int baseline = deliverToClipboard(QStringLiteral("dictated"));
        listener.arm(id, recorded.recorder(), baseline);
        QGuiApplication::sync(); // what the display says of our own write has arrived
        QCOMPARE(ClipboardChangeCounter::shared().changeCount(), baseline); // and is no change
        QVERIFY(pressWitnessed(QStringLiteral("v"), Qt::Key_V));
        QCOMPARE(listener.armedRecordingID(), id); // V alone is no paste
        QVERIFY(xdotool({"key", pasteKeys}));

        // The key travels through the X server and comes back as an event, so the result is polled
        // for and not checked at once.
        QTRY_COMPARE(recorded.calls.size(), 1);
        QCOMPARE(recorded.calls[0].first, id);
        QCOMPARE(recorded.calls[0].second, (DeliveryDestination{kWindowClass, kWindowClass}));
        QVERIFY(!listener.armedRecordingID());
        // The expected text is the lone "v" typed earlier followed by the pasted "dictated". The
        // Ctrl+Shift+V row skips this check and proves only what was recorded.
        if (pasteKeys != QLatin1String("ctrl+shift+v")) // the field pastes what was delivered
            QCOMPARE(window.fieldText(QStringLiteral("vdictated")), QStringLiteral("vdictated"));
    }

    // In a terminal Shift+Insert pastes the PRIMARY selection, not the delivered text: only its
    // clipboard paste keys count there.
    void inATerminalOnlyItsClipboardPasteCounts() {
        TextWindow window(QStringLiteral(MURVANE_TEST_TEXT_WINDOW),
                          {"--title", kTitle, "--terminal", "--class", "XTerm"});
        QVERIFY(window.waitUntilFocused(kTitle));
        PasteListener& listener = PasteListener::shared();
        Recorded recorded;
        const QUuid id = QUuid::createUuid();
        listener.arm(id, recorded.recorder(), deliverToClipboard(QStringLiteral("dictated")));
        QVERIFY(pressWitnessed(QStringLiteral("shift+Insert"), Qt::Key_Insert));
        // Waiting for the window's own report proves that the key arrived, so the check that the
        // ID is still armed cannot pass merely because the event was under way.
        QVERIFY(window.waitForLine(QStringLiteral("key:Shift+Ins")));
        QCOMPARE(listener.armedRecordingID(), id);
        QVERIFY(xdotool({"key", "ctrl+shift+v"}));
        QTRY_COMPARE(recorded.calls.size(), 1);
        QCOMPARE(recorded.calls[0].first, id);
    }

    // The window starts with "other" selected, so Ctrl+C puts new text on the clipboard and moves
    // the count past the baseline given to arm().
    void aCopyInAnyApplicationEndsTheWait() {
        TextWindow window(QStringLiteral(MURVANE_TEST_TEXT_WINDOW),
                          {"--title", kTitle, "--text", "other", "--select"});
        QVERIFY(window.waitUntilFocused(kTitle));
        PasteListener& listener = PasteListener::shared();
        Recorded recorded;
        listener.arm(QUuid::createUuid(), recorded.recorder(),
                     deliverToClipboard(QStringLiteral("dictated")));

        QVERIFY(xdotool({"key", "ctrl+c"}));
        // The wait must be over before Ctrl+V is sent. Otherwise the paste could overtake the
        // clipboard notice and be recorded.
        QTRY_VERIFY(!listener.armedRecordingID());
        QVERIFY(pressWitnessed(QStringLiteral("ctrl+v"), Qt::Key_V));
        QVERIFY(recorded.calls.isEmpty());
    }

    // Delivering "two" is itself a clipboard change while the first ID is armed. Whether that or
    // the second arm() ends the first wait, its recorder must stay empty.
    void aSecondArmReplacesTheFirst() {
        TextWindow window(QStringLiteral(MURVANE_TEST_TEXT_WINDOW), {"--title", kTitle});
        QVERIFY(window.waitUntilFocused(kTitle));
        PasteListener& listener = PasteListener::shared();
        Recorded first;
        Recorded second;
        const QUuid secondID = QUuid::createUuid();
        listener.arm(QUuid::createUuid(), first.recorder(),
                     deliverToClipboard(QStringLiteral("one")));
        listener.arm(secondID, second.recorder(), deliverToClipboard(QStringLiteral("two")));

        QVERIFY(xdotool({"key", "ctrl+v"}));
        QTRY_COMPARE(second.calls.size(), 1);
        QCOMPARE(second.calls[0].first, secondID);
        QVERIFY(first.calls.isEmpty());
    }

    void aPasteIntoMurvaneOrNowhereRecordsNothing_data() {
        QTest::addColumn<bool>("own");
        QTest::newRow("Murvane in front") << true;
        QTest::newRow("nothing in front") << false;
    }
    void aPasteIntoMurvaneOrNowhereRecordsNothing() {
        QFETCH(bool, own);
        // Stands in for the lookup of the application in front, so both cases run without opening
        // a window: one yields a destination naming Murvane, the other none at all.
        const auto snapshot = [own]() -> std::optional<DeliveryDestination> {
            if (!own)
                return std::nullopt;
            return DeliveryDestination{QStringLiteral("com.murvane.mac"), QStringLiteral("MRV")};
        };
        PasteListener listener(KeyMonitor::create(), ClipboardChangeCounter::shared(),
                               FrontWindow::system(), snapshot);
        Recorded recorded;
        listener.arm(QUuid::createUuid(), recorded.recorder(),
                     deliverToClipboard(QStringLiteral("dictated")));
        QVERIFY(xdotool({"key", "ctrl+v"}));
        // The paste still uses up the wait even though there is no destination to record, so both
        // conditions are needed.
        QTRY_VERIFY(!listener.armedRecordingID());
        QVERIFY(recorded.calls.isEmpty());
    }

    void disarmingEndsTheWait() {
        PasteListener& listener = PasteListener::shared();
        Recorded recorded;
        listener.arm(QUuid::createUuid(), recorded.recorder(),
                     deliverToClipboard(QStringLiteral("dictated")));
        listener.disarm(QStringLiteral("manual"));
        // Checked without polling, since disarm() has to take effect before it returns.
        QVERIFY(!listener.armedRecordingID());
        QVERIFY(pressWitnessed(QStringLiteral("ctrl+v"), Qt::Key_V));
        QVERIFY(recorded.calls.isEmpty());
    }

private:
    std::unique_ptr<WindowManager> m_windowManager;
};

QTEST_MAIN(TestPasteListener)
#include "tst_PasteListener.moc"
