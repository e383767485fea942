/*
 * Runs the format shortcut on a live X11 session: xdotool presses the keys, a separate text window
 * holds the selection, and a fake service returns kResult. LiveDictation is started once and
 * shared by all the tests, so the history and the service's requests carry over from one to the
 * next, and each test compares with a count taken at its start or clears the requests. The window
 * reports its text and the keys it received as lines, which the tests read to learn what happened
 * outside this process.
 */
#include "app/AppCoordinator.h"
#include "app/AppSettings.h"
#include "fakes/LiveDictation.h"
#include "stores/FormatHistoryStore.h"
#include "support/X11TestSession.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

using namespace X11TestSession;

namespace {

// The upper limit for each polled check, not a fixed pause: a check goes on as soon as its
// condition holds.
constexpr int waitMs = 15000;
const QString kUser = QStringLiteral("user-1");
const QString kPromptId = QStringLiteral("p-tidy");
const QString kSelection = QStringLiteral("pls send the report by friday thx");
const QString kResult = QStringLiteral("Please send the report by Friday. Thank you.");

// Ctrl and Alt go down first, then the digit, as fingers press a shortcut.
QStringList press(const QString& digitHeld, const QString& release) {
    // Builds one xdotool command line. With "0.08" and "keyup 1 sleep 0.05 keyup alt keyup ctrl"
    // it presses Ctrl, Alt and 1, holds the digit for 80 ms, then lets the digit go first. The
    // release text is split at spaces because xdotool wants each word as its own argument.
    QStringList chain{"keydown", "ctrl", "sleep",   "0.03", "keydown", "alt",
                      "sleep",   "0.03", "keydown", "1",    "sleep",   digitHeld};
    return chain + release.split(QLatin1Char(' '));
}

} // namespace

// A format shortcut as a user presses it on a desktop: text selected in another application,
// Ctrl+Alt+1 held with a finger's timing under the real key grab, the selection read and the
// format's result pasted over it, the run kept in the format history.
class TestFormatShortcutEndToEnd : public QObject {
    Q_OBJECT

    std::unique_ptr<LiveDictation> m_live;
    // The window's text as it last reported it, kept up to date by the onLine handler.
    QString m_fieldText;

private slots:
    void initTestCase() {
        m_live = std::make_unique<LiveDictation>(QStringLiteral(MURVANE_TEST_TEXT_WINDOW));
        QString error;
        QVERIFY2(m_live->start(&error), qPrintable(error));
        m_live->settings().switchFormatUser(kUser);
        // Index 0 is the slot behind Ctrl+Alt+1, the shortcut that press types.
        m_live->settings().setFormatSlot(0, kPromptId);
        m_live->history().switchUser(kUser);
        m_live->service().setPrompts(QJsonArray{QJsonObject{{"_id", kPromptId},
                                                            {"title", "Tidy up"},
                                                            {"emoji", "✨"},
                                                            {"isFavourite", false},
                                                            {"isCustom", false}}});
        m_live->service().setApplyResult(kResult);
        // Called last, when the slot, the history user and the service's answer are in place, so
        // the first shortcut finds a complete setup.
        m_live->coordinator().attachHotkeys();
    }
    void cleanupTestCase() { m_live.reset(); }

    void theSlotShortcutReplacesTheSelectionInPlace_data() {
        QTest::addColumn<QStringList>("window");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<bool>("copyKeystroke"); // Ctrl+C must reach the window
        const QStringList copied{"--select"};
        const QStringList primary{"--select", "--primary"};
        // The two release orders differ in what is still held when the digit goes up. Modifiers
        // that are still down could mix with the keystrokes the run sends itself.
        const QString modifiersLast = QStringLiteral("keyup 1 sleep 0.05 keyup alt keyup ctrl");
        const QString digitLast = QStringLiteral("keyup alt sleep 0.02 keyup ctrl sleep 0.05 "
                                                 "keyup 1");
        QTest::newRow("copied, digit up before the modifiers")
            << copied << press("0.08", modifiersLast) << true;
        QTest::newRow("copied, digit up after the modifiers")
            << copied << press("0.08", digitLast) << true;
        // Held for 1.2 s, the digit starts to repeat. The repeats must neither start a second run
        // nor type a 1 into the text.
        QTest::newRow("copied, digit held past the key repeat")
            << copied << press("1.2", modifiersLast) << true;
        QTest::newRow("offered as PRIMARY too, digit held 80 ms")
            << primary << press("0.08", modifiersLast) << true;
        // In a terminal Ctrl+C interrupts the running program, so it must not be sent there. The
        // selection comes from PRIMARY instead, which both terminal rows offer.
        QTest::newRow("terminal pasting with Ctrl+Shift+V")
            << (primary + QStringList{"--terminal", "--class", "Alacritty"})
            << press("0.08", modifiersLast) << false;
        QTest::newRow("xterm pasting with Shift+Insert")
            << (primary + QStringList{"--terminal", "--class", "XTerm"}) << press("0.08", digitLast)
            << false;
    }
    void theSlotShortcutReplacesTheSelectionInPlace() {
        QFETCH(QStringList, window);
        QFETCH(QStringList, keys);
        QFETCH(bool, copyKeystroke);
        QVERIFY(m_live->openTextWindow(window + QStringList{"--text", kSelection}, kSelection));
        // The row before ended with kResult in this member; without the reset the wait below would
        // succeed at once.
        m_fieldText = kSelection;
        m_live->window().onLine([this](const QString& line) {
            if (line.startsWith(QStringLiteral("text:")))
                m_fieldText = line.mid(5);
        });
        QGuiApplication::clipboard()->setText(QStringLiteral("earlier clipboard"));
        // Entries from earlier rows stay in the shared history, so only the difference counts.
        const qsizetype runsBefore = m_live->history().entries().size();

        // The keys are pressed while this process goes on answering the X server.
        QProcess xdotool;
        xdotool.start(QStringLiteral("xdotool"), keys);
        QVERIFY(xdotool.waitForStarted());
        QTRY_COMPARE_WITH_TIMEOUT(m_fieldText, kResult, waitMs);
        // The result can appear while xdotool is still releasing keys, and its exit code means
        // something only once it has finished.
        QTRY_COMPARE_WITH_TIMEOUT(xdotool.state(), QProcess::NotRunning, waitMs);
        QCOMPARE(xdotool.exitCode(), 0);

        // The paste can show up in the window before the run is recorded, so the entry is waited
        // for as well.
        QTRY_COMPARE_WITH_TIMEOUT(m_live->history().entries().size(), runsBefore + 1, waitMs);
        const FormatHistoryEntry& run = m_live->history().entries().constFirst();
        QCOMPARE(run.originalText, kSelection);
        QCOMPARE(run.resultText, kResult);
        // The history counts slots from 1, so index 0 is stored as 1.
        QCOMPARE(run.slot, 1);
        QCOMPARE(run.outcome, FormatOutcome::pastedInPlace);
        QCOMPARE(run.formatTitle, QStringLiteral("Tidy up"));
        // The delivered text stays on the clipboard.
        QCOMPARE(m_live->window().clipboardAsSeen().first, kResult);

        const QStringList lines = m_live->window().lines();
        QCOMPARE(lines.contains(QStringLiteral("key:Ctrl+C")), copyKeystroke);
        QVERIFY(!lines.contains(QStringLiteral("key:interrupt")));
        QCOMPARE(m_fieldText, kResult); // nothing typed after the paste, no repeated digit
    }

    // A selection the user has since cleared is still offered as PRIMARY by its application:
    // it is never reformatted. The run finds nothing selected, sends nothing to the service,
    // types nothing and leaves the clipboard as it was.
    void aClearedSelectionIsNeverReformatted() {
        QVERIFY(
            m_live->openTextWindow({"--select", "--primary", "--text", kSelection}, kSelection));
        // End moves the cursor and so clears the selection in the field, while the window goes on
        // offering the old text as PRIMARY.
        QVERIFY(xdotool({"key", "End"}));
        QGuiApplication::clipboard()->setText(QStringLiteral("earlier clipboard"));
        // The shared service still remembers the calls of the earlier rows, which would spoil the
        // count of 0 below.
        m_live->service().clearRequests();
        const qsizetype runsBefore = m_live->history().entries().size();
        RecordingActivityState& pill = m_live->coordinator().activityState();
        QStringList messages;
        const QMetaObject::Connection watch =
            connect(&pill, &RecordingActivityState::phaseChanged, this,
                    [&] { messages.append(pill.phase().message()); });

        QVERIFY(xdotool(press("0.08", QStringLiteral("keyup 1 sleep 0.05 keyup alt keyup ctrl"))));
        QTRY_VERIFY_WITH_TIMEOUT(
            messages.contains(QStringLiteral("Select some text first, then press Ctrl+Alt+1 "
                                             "again.")),
            waitMs);
        // The handler refers to local variables of this test, while the pill lives on until
        // cleanupTestCase, so the connection has to end here.
        disconnect(watch);
        QCOMPARE(
            m_live->service().requestCount(QStringLiteral("POST"), QStringLiteral("prompt/apply")),
            0);
        QCOMPARE(m_live->history().entries().size(), runsBefore);
        // Read through the window, so this is the clipboard as another application finds it after
        // the run.
        QCOMPARE(m_live->window().clipboardAsSeen().first, QStringLiteral("earlier clipboard"));
        QCOMPARE(m_live->window().fieldText(kSelection), kSelection);
        // The run did try to copy. It stopped because the copy brought nothing, not because the
        // shortcut went unnoticed.
        QVERIFY(m_live->window().lines().contains(QStringLiteral("key:Ctrl+C")));
    }
};

QTEST_MAIN(TestFormatShortcutEndToEnd)
#include "tst_FormatShortcutEndToEnd.moc"
