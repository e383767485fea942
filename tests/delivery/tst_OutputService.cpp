/*
 * Runs text delivery and selection capture against a real X session. A helper program in its own
 * process holds the target window and reports its field, the keys it received and the clipboard as
 * it sees it, so results are judged from the other application's side. A fake key synthesizer
 * takes the place of the real one where a keystroke must be withheld, refused or timed. Clipboard
 * and focus belong to the whole session, so a test puts its own content on the clipboard and waits
 * for its window before it relies on them.
 */
#include "delivery/OutputService.h"
#include "fakes/FakeKeySynthesizer.h"
#include "platform/X11HotkeyGrabber.h"
#include "support/X11TestSession.h"

#include <QClipboard>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

using namespace X11TestSession;

namespace {

// Blocks until the coroutine has finished, but keeps an event loop running meanwhile. That is
// needed here: this process owns the clipboard after a copy and has to answer the helper's
// requests while the delivery is still under way.
template <typename T> T run(QCoro::Task<T> task) {
    return QCoro::waitFor(std::move(task));
}

const QString kTitle = QStringLiteral("Murvane delivery target");

// Notes when the keystroke is sent, counted from its making.
class TimedKeys : public FakeKeySynthesizer {
public:
    // The clock starts with the object, so make it directly before the delivery: time spent in
    // between would count towards the delay and could hide a keystroke sent too early.
    TimedKeys() { m_made.start(); }
    bool send(QKeyCombination combination) override {
        // Taken before the fake records the keystroke, so that work is not counted.
        sentAfterNs = m_made.nsecsElapsed();
        return FakeKeySynthesizer::send(combination);
    }
    // Stays 0 when nothing is sent, which also falls short of any delay above zero.
    qint64 sentAfterNs = 0;

private:
    QElapsedTimer m_made;
};

} // namespace

class TestOutputService : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // Checked before anything else, because the tests with real keystrokes cannot work without
        // XTEST, and the message says what the machine lacks.
        QVERIFY2(KeySynthesizer::system().isAvailable(), "needs an X server with XTEST");
        m_windowManager = std::make_unique<WindowManager>();
        QVERIFY(m_windowManager->isRunning());
    }
    void cleanupTestCase() { m_windowManager.reset(); }

    void pastesAtTheCursorOfTheFrontApplication() {
        TextWindow window(QStringLiteral(MURVANE_TEST_TEXT_WINDOW), {"--title", kTitle});
        QVERIFY(window.waitUntilFocused(kTitle));

        // No synthesizer is passed, so the real one sends the keystroke. The blanks around the
        // text must survive in the field and on the clipboard: only the check for empty text
        // disregards them.
        const auto outcome = run(
            OutputService::deliver(QStringLiteral("  hello world "), OutputMode::pasteAtCursor));
        // The outcome holds either a result or an error. Asking for the result when it is an error
        // throws, so this line also checks that the delivery was not refused.
        QCOMPARE(std::get<OutputDeliveryResult>(outcome).kind,
                 OutputDeliveryResult::Kind::pastedAtCursor);
        QCOMPARE(window.fieldText(QStringLiteral("  hello world ")),
                 QStringLiteral("  hello world "));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("  hello world "));
    }

    void clipboardOnlyLeavesTheTextOnTheClipboardAndTypesNothing() {
        TextWindow window(QStringLiteral(MURVANE_TEST_TEXT_WINDOW), {"--title", kTitle});
        QVERIFY(window.waitUntilFocused(kTitle));
        // The fake records keystrokes instead of sending them. The window has the focus all the
        // same, as it would in a real delivery.
        FakeKeySynthesizer keys;

        const auto outcome = run(
            OutputService::deliver(QStringLiteral("for later"), OutputMode::clipboardOnly, keys));
        QCOMPARE(std::get<OutputDeliveryResult>(outcome).kind,
                 OutputDeliveryResult::Kind::copiedToClipboard);
        QVERIFY(keys.sent.isEmpty());
        // Read by the helper, which shows that another application can fetch the text, not just
        // that this process remembers it.
        QCOMPARE(window.clipboardAsSeen().first, QStringLiteral("for later"));
    }

    void whitespaceIsRefusedAndTheClipboardKept() {
        // A known text goes on the clipboard first, so a refusal that came after the copy would
        // show as a changed clipboard.
        QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
        FakeKeySynthesizer keys;
        const auto outcome =
            run(OutputService::deliver(QStringLiteral(" \n\t "), OutputMode::pasteAtCursor, keys));
        QCOMPARE(std::get<OutputServiceError>(outcome), OutputServiceError::empty);
        QCOMPARE(message(OutputServiceError::empty), QStringLiteral("Nothing to output."));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
        QVERIFY(keys.sent.isEmpty());
    }

    void aPasteThatCannotBeSentIsReportedAsTheClipboardFallback_data() {
        QTest::addColumn<bool>("available");
        QTest::addColumn<bool>("sendSucceeds");
        // Each row breaks one thing and leaves the other in order, so the two causes are tested
        // apart: no means of sending at all, and a keystroke that is refused when sent.
        QTest::newRow("no XTEST") << false << true;
        QTest::newRow("keystroke refused") << true << false;
    }
    void aPasteThatCannotBeSentIsReportedAsTheClipboardFallback() {
        QFETCH(bool, available);
        QFETCH(bool, sendSucceeds);
        FakeKeySynthesizer keys;
        keys.available = available;
        keys.sendSucceeds = sendSucceeds;
        const auto outcome = run(
            OutputService::deliver(QStringLiteral("transcript"), OutputMode::pasteAtCursor, keys));
        const auto result = std::get<OutputDeliveryResult>(outcome);
        // Both causes give the same result and message. The text was copied before the paste
        // failed, so the user can still paste it by hand.
        QCOMPARE(result.kind, OutputDeliveryResult::Kind::accessibilityFallback);
        QCOMPARE(result.message,
                 QStringLiteral("Paste at the cursor is not available in this session. The "
                                "transcript was copied to your clipboard instead — paste it with "
                                "Ctrl+V."));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("transcript"));
    }

    // The other application needs the whole paste delay to take the clipboard: the keystroke
    // must never come sooner, on any of several pastes.
    void thePasteKeystrokeNeverComesBeforeThePasteDelay() {
        // The delay is converted to nanoseconds, the unit of the elapsed timer, so the comparison
        // loses nothing to rounding.
        const qint64 delayNs = std::chrono::nanoseconds(OutputService::pasteDelay).count();
        // Timers may fire a little early, so a single good run would prove little.
        for (int i = 0; i < 12; ++i) {
            TimedKeys keys;
            const auto outcome = run(OutputService::deliver(QStringLiteral("transcript"),
                                                            OutputMode::pasteAtCursor, keys));
            QCOMPARE(std::get<OutputDeliveryResult>(outcome).kind,
                     OutputDeliveryResult::Kind::pastedAtCursor);
            // The message gives the time in milliseconds: 48500000 ns divided by 1e6 prints as
            // 48.5.
            QVERIFY2(keys.sentAfterNs >= delayNs,
                     qPrintable(QStringLiteral("paste %1 sent after %2 ms")
                                    .arg(i)
                                    .arg(static_cast<double>(keys.sentAfterNs) / 1e6)));
        }
    }

    // While a grabbed shortcut key is down every key event goes to the grab: the paste after a
    // quick dictation must wait for the key, and a key held for long gets no keystroke at all.
    void aPasteWaitsUntilTheShortcutKeyIsUp_data() {
        // Seconds the shortcut is held down, passed as they are to the sleep of xdotool.
        QTest::addColumn<QString>("held");
        QTest::addColumn<QString>("field");
        QTest::newRow("released after 300 ms") << QStringLiteral("0.3") << QStringLiteral("typed");
        // An empty field stands for a paste that was given up. The test also takes the expected
        // kind of result from it.
        QTest::newRow("held past the bound") << QStringLiteral("2.6") << QString();
    }
    void aPasteWaitsUntilTheShortcutKeyIsUp() {
        QFETCH(QString, held);
        QFETCH(QString, field);
        TextWindow window(QStringLiteral(MURVANE_TEST_TEXT_WINDOW), {"--title", kTitle});
        QVERIFY(window.waitUntilFocused(kTitle));
        X11HotkeyGrabber grabber;
        QSignalSpy activated(&grabber, &HotkeyGrabber::activated);
        // A successful grab yields an int; anything else means that the shortcut was not grabbed,
        // and the test would prove nothing.
        QVERIFY(std::holds_alternative<int>(
            grabber.grab(QKeyCombination(Qt::ControlModifier, Qt::Key_Period))));

        // This name hides the helper function of the same name, which is why the call further down
        // is qualified.
        QProcess xdotool;
        // Started without waiting, because the delivery has to begin while the keys are down. The
        // one process presses, sleeps and releases.
        xdotool.start(QStringLiteral("xdotool"), {"keydown", "ctrl", "keydown", "period", "sleep",
                                                  held, "keyup", "period", "keyup", "ctrl"});
        // The activation proves that the key is down. Without this wait the delivery could start
        // before the press and paste at once.
        QTRY_COMPARE(activated.size(), 1);
        const auto outcome = run(OutputService::deliver(
            QStringLiteral("typed"), OutputMode::pasteAtCursor, KeySynthesizer::system(), grabber));
        // The keys must be up before the next one is typed: with Ctrl still held, Z would arrive
        // as a shortcut and not as a letter.
        QTRY_COMPARE_WITH_TIMEOUT(xdotool.state(), QProcess::NotRunning, 10000);
        // Past the bound the text is only copied, and the result says so instead of claiming a
        // paste.
        QCOMPARE(std::get<OutputDeliveryResult>(outcome).kind,
                 field.isEmpty() ? OutputDeliveryResult::Kind::copiedToClipboard
                                 : OutputDeliveryResult::Kind::pastedAtCursor);
        // A key typed now lands after anything that was sent to the window before it.
        QVERIFY(X11TestSession::xdotool({"type", "Z"}));
        // The released row ends as "typedZ", the other as just "Z". A paste that came late would
        // show as "typedZ" in the second row too.
        QCOMPARE(window.fieldText(field + QLatin1Char('Z')), field + QLatin1Char('Z'));
        QCOMPARE(window.clipboardAsSeen().first, QStringLiteral("typed"));
    }

    void terminalsAreGivenTheirOwnPasteKeys_data() {
        QTest::addColumn<QString>("windowClass");
        QTest::addColumn<QString>("keys");
        // The window class decides the keys: the helper is started with this class, and the
        // expected keys are written as it prints them.
        QTest::newRow("Alacritty") << QStringLiteral("Alacritty") << QStringLiteral("Ctrl+Shift+V");
        QTest::newRow("xterm") << QStringLiteral("XTerm") << QStringLiteral("Shift+Ins");
    }
    void terminalsAreGivenTheirOwnPasteKeys() {
        QFETCH(QString, windowClass);
        QFETCH(QString, keys);
        TextWindow window(QStringLiteral(MURVANE_TEST_TEXT_WINDOW),
                          {"--title", kTitle, "--terminal", "--class", windowClass});
        QVERIFY(window.waitUntilFocused(kTitle));
        const auto outcome =
            run(OutputService::deliver(QStringLiteral("git status"), OutputMode::pasteAtCursor));
        QCOMPARE(std::get<OutputDeliveryResult>(outcome).kind,
                 OutputDeliveryResult::Kind::pastedAtCursor);
        QCOMPARE(window.fieldText(QStringLiteral("git status")), QStringLiteral("git status"));
        // The whole list of key lines is compared, so a plain Ctrl+V sent in addition would fail.
        QCOMPARE(window.lines().filter(QStringLiteral("key:")), QStringList{"key:" + keys});
        QCOMPARE(window.clipboardAsSeen().first, QStringLiteral("git status"));
    }

    // Applications keep owning PRIMARY after the user deselects: an ordinary application is
    // always copied from with Ctrl+C. A terminal never gets Ctrl+C, which would interrupt its
    // running job: one with a copy key gets that key, xterm is read through PRIMARY.
    void captureCopiesWithTheKeysOfTheFrontApplication_data() {
        QTest::addColumn<QStringList>("other"); // a window behind, or none
        QTest::addColumn<QStringList>("front");
        QTest::addColumn<bool>("deselect"); // End pressed in the front window first
        QTest::addColumn<int>("kind");      // SelectionCaptureResult::Kind
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("keys"); // the key lines the front window printed
        // Makes the helper select its text and also offer it as PRIMARY. Rows without it leave out
        // one or both.
        const QStringList offered{"--select", "--primary"};
        QTest::newRow("selection of the front application")
            << QStringList{} << QStringList{"--text", "from primary"} + offered << false
            << int(SelectionCaptureResult::Kind::captured) << QStringLiteral("from primary")
            << QStringLiteral("key:Ctrl+C");
        // End drops the selection, but PRIMARY still offers "old words". Reading PRIMARY here
        // would capture text that is no longer selected.
        QTest::newRow("stale PRIMARY of the front application")
            << QStringList{} << QStringList{"--text", "old words"} + offered << true
            << int(SelectionCaptureResult::Kind::nothingSelected) << QString()
            << QStringLiteral("key:Ctrl+C");
        // The window behind offers "not this" as PRIMARY while the front one has "copied" selected
        // without offering it, so the answer shows which source was used.
        QTest::newRow("another application owns PRIMARY")
            << QStringList{"--text", "not this"} + offered
            << QStringList{"--text", "copied", "--select"} << false
            << int(SelectionCaptureResult::Kind::captured) << QStringLiteral("copied")
            << QStringLiteral("key:Ctrl+C");
        QTest::newRow("terminal with a copy key")
            << QStringList{}
            << QStringList{"--terminal", "--class", "Gnome-terminal", "--text", "ls -la"} + offered
            << false << int(SelectionCaptureResult::Kind::captured) << QStringLiteral("ls -la")
            << QStringLiteral("key:Ctrl+Shift+C");
        // The copy key is expected even though nothing is selected: that is found out only by
        // trying.
        QTest::newRow("terminal with a copy key, nothing selected")
            << QStringList{} << QStringList{"--terminal", "--class", "kitty", "--text", "top"}
            << false << int(SelectionCaptureResult::Kind::nothingSelected) << QString()
            << QStringLiteral("key:Ctrl+Shift+C");
        // The empty last column means no keystroke may reach the window, although its text is
        // captured.
        QTest::newRow("xterm, read through PRIMARY")
            << QStringList{}
            << QStringList{"--terminal", "--class", "XTerm", "--text", "make -j2"} + offered
            << false << int(SelectionCaptureResult::Kind::captured) << QStringLiteral("make -j2")
            << QString();
        QTest::newRow("xterm, nothing selected")
            << QStringList{} << QStringList{"--terminal", "--class", "XTerm", "--text", "top"}
            << false << int(SelectionCaptureResult::Kind::nothingSelected) << QString()
            << QString();
    }
    void captureCopiesWithTheKeysOfTheFrontApplication() {
        QFETCH(QStringList, other);
        QFETCH(QStringList, front);
        QFETCH(bool, deselect);
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(QString, keys);
        const QString otherTitle = QStringLiteral("Murvane window behind");
        // Declared out here so that the window behind stays open for the whole test. It is opened
        // before the front one, which then takes the focus from it.
        std::unique_ptr<TextWindow> behind;
        if (!other.isEmpty()) {
            behind = std::make_unique<TextWindow>(QStringLiteral(MURVANE_TEST_TEXT_WINDOW),
                                                  QStringList{"--title", otherTitle} + other);
            QVERIFY(behind->waitUntilFocused(otherTitle));
        }
        TextWindow window(QStringLiteral(MURVANE_TEST_TEXT_WINDOW),
                          QStringList{"--title", kTitle} + front);
        QVERIFY(window.waitUntilFocused(kTitle));
        if (deselect)
            QVERIFY(xdotool({"key", "End"}));
        // A known text to find again afterwards. The helper must see it before the capture starts,
        // so that what is restored later is certain to have been there.
        QGuiApplication::clipboard()->setText(QStringLiteral("earlier"));
        QCOMPARE(window.clipboardAsSeen().first, QStringLiteral("earlier")); // others see it

        const SelectionCaptureResult result = run(OutputService::captureSelection());
        QCOMPARE(int(result.kind), kind);
        QCOMPARE(result.text, text);
        // The capture may use the clipboard on its way, but the earlier text must be back when it
        // returns.
        QCOMPARE(window.clipboardAsSeen().first, QStringLiteral("earlier"));
        // No keys must become an empty list. A list holding one empty string would ask for a key
        // line that is blank.
        QCOMPARE(window.lines().filter(QStringLiteral("key:")),
                 keys.isEmpty() ? QStringList{} : QStringList{keys});
    }

    void captureReadsTheSelectionAndRestoresEveryClipboardFormat_data() {
        QTest::addColumn<QString>("heldKeys");
        QTest::addColumn<bool>("ownedElsewhere");
        QTest::newRow("no key held") << QString() << false;
        // Keys still held add themselves to the keystroke: a copy sent as Ctrl+C could reach the
        // window as Ctrl+Alt+C, which copies nothing.
        QTest::newRow("Ctrl+Alt still held from the slot shortcut")
            << QStringLiteral("ctrl+alt") << false;
        QTest::newRow("clipboard of another application") << QString() << true;
    }
    void captureReadsTheSelectionAndRestoresEveryClipboardFormat() {
        QFETCH(QString, heldKeys);
        QFETCH(bool, ownedElsewhere);
        TextWindow window(QStringLiteral(MURVANE_TEST_TEXT_WINDOW),
                          {"--title", kTitle, "--text", " selected words ", "--select"},
                          QStringLiteral(" selected words "));
        QVERIFY(window.waitUntilFocused(kTitle));
        // An odd size serves as a mark: 7x5 can be told from the 9x4 image of the helper.
        QImage image(7, 5, QImage::Format_ARGB32);
        image.fill(Qt::red);
        auto* earlier = new QMimeData;
        earlier->setText(QStringLiteral("earlier clipboard"));
        earlier->setImageData(image);
        // The clipboard takes ownership of the data, so it is not deleted here.
        QGuiApplication::clipboard()->setMimeData(earlier);
        QString earlierText = QStringLiteral("earlier clipboard");
        QString earlierImage = QStringLiteral("7x5");
        if (ownedElsewhere) {
            QVERIFY(window.ownClipboard());
            // The change of owner reaches this process through its event loop, so text and image
            // are waited for. Only then does the capture have the other application's content to
            // save.
            QTRY_COMPARE(QGuiApplication::clipboard()->text(),
                         QStringLiteral("held by another application"));
            earlierText = QStringLiteral("held by another application");
            QTRY_VERIFY(QGuiApplication::clipboard()->mimeData()->hasImage());
            earlierImage = QStringLiteral("9x4");
        }

        if (!heldKeys.isEmpty())
            QVERIFY(xdotool({"keydown", heldKeys}));
        const SelectionCaptureResult result = run(OutputService::captureSelection());
        // Released before the first comparison: a failed one leaves the test at once, and the keys
        // would stay down for the tests that follow.
        if (!heldKeys.isEmpty())
            QVERIFY(xdotool({"keyup", heldKeys}));
        QCOMPARE(result.kind, SelectionCaptureResult::Kind::captured);
        QCOMPARE(result.text, QStringLiteral(" selected words "));
        // Text and image are both checked through the helper, because restoring the text alone
        // would lose the picture.
        const auto [text, imageSize] = window.clipboardAsSeen();
        QCOMPARE(text, earlierText);
        QCOMPARE(imageSize, earlierImage);
    }

    void captureWithoutSelectionFindsNothingAndRestoresTheClipboard_data() {
        QTest::addColumn<QString>("fieldText");
        QTest::newRow("empty field") << QString();
        // Here something is selected and copied, yet text of blanks alone counts as nothing
        // selected.
        QTest::newRow("only blanks selected") << QStringLiteral("   ");
    }
    void captureWithoutSelectionFindsNothingAndRestoresTheClipboard() {
        QFETCH(QString, fieldText);
        QStringList arguments{"--title", kTitle, "--text", fieldText};
        // An empty field has nothing to select, so the helper is asked to select only when there
        // is text.
        if (!fieldText.isEmpty())
            arguments << "--select";
        TextWindow window(QStringLiteral(MURVANE_TEST_TEXT_WINDOW), arguments, fieldText);
        QVERIFY(window.waitUntilFocused(kTitle));
        QGuiApplication::clipboard()->setText(QStringLiteral("earlier"));

        const SelectionCaptureResult result = run(OutputService::captureSelection());
        QCOMPARE(result.kind, SelectionCaptureResult::Kind::nothingSelected);
        QCOMPARE(window.clipboardAsSeen().first, QStringLiteral("earlier"));
    }

    void captureWithoutKeystrokesLeavesTheClipboardUntouched() {
        QGuiApplication::clipboard()->setText(QStringLiteral("untouched"));
        ClipboardChangeCounter& counter = ClipboardChangeCounter::shared();
        // The count reveals what the text cannot: a clipboard overwritten and then restored reads
        // the same but has changed in between.
        const int before = counter.changeCount();
        FakeKeySynthesizer keys;
        keys.available = false;

        const SelectionCaptureResult result = run(OutputService::captureSelection(keys, counter));
        // Without a way to send keys the capture stops before it touches the clipboard, and it
        // says so with a kind of its own, distinct from an empty selection.
        QCOMPARE(result.kind, SelectionCaptureResult::Kind::accessibilityNotTrusted);
        QCOMPARE(counter.changeCount(), before);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("untouched"));
        QVERIFY(keys.sent.isEmpty());
    }

private:
    // Held by pointer so that it starts with the test run and not when the test object is made.
    std::unique_ptr<WindowManager> m_windowManager;
};

QTEST_MAIN(TestOutputService)
#include "tst_OutputService.moc"
