#include "app/AppCoordinator.h"
#include "app/AppSettings.h"
#include "delivery/TerminalKeys.h"
#include "fakes/LiveDictation.h"
#include "platform/FrontWindow.h"
#include "stores/FormatHistoryStore.h"
#include "support/X11TestSession.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace X11TestSession;

namespace {

constexpr int waitMs = 20000;
const QString kUser = QStringLiteral("user-1");
const QString kPromptId = QStringLiteral("p-tidy");
const QString kSelection = QStringLiteral("pls send the report by friday thx");
const QString kResult = QStringLiteral("Please send the report by Friday. Thank you.");
const QString kTranscript = QStringLiteral("Meet me at noon.");
const QString kTitle = QStringLiteral("Murvane terminal");
const QString kJob = QStringLiteral(MURVANE_SOURCE_DIR "/tests/support/terminal-job.py");

// Ctrl, Alt, then the digit, held 80 ms, let go digit first: a finger on Ctrl+Alt+1.
const QStringList formatShortcut{
    "keydown", "ctrl", "sleep", "0.03", "keydown", "alt",  "sleep", "0.03", "keydown", "1",
    "sleep",   "0.08", "keyup", "1",    "sleep",   "0.05", "keyup", "alt",  "keyup",   "ctrl"};
const QStringList dictationShortcut{"keydown", "ctrl", "sleep", "0.03",   "keydown", "period",
                                    "sleep",   "0.08", "keyup", "period", "keyup",   "ctrl"};

// A terminal emulator of the system, in front, running terminal-job.py: every byte the
// terminal sends the job, and "<SIGINT>" for every interrupt, lands in the log.
class RealTerminal {
public:
    RealTerminal(const QString& terminal, const QString& logFile)
        : m_logFile(logFile) {
        const QStringList job{QStringLiteral("/usr/bin/python3"), kJob, logFile, kSelection};
        QStringList arguments;
        QString program = terminal;
        if (terminal == QStringLiteral("xterm")) {
            arguments = QStringList{"-title", kTitle, "-geometry", "60x12", "-e"} + job;
        } else if (terminal == QStringLiteral("unknown")) {
            // xterm under a class no table knows: a terminal only by what its process holds.
            program = QStringLiteral("xterm");
            arguments = QStringList{"-class", "Murvaneterm", "-name", "murvaneterm", "-title",
                                    kTitle,   "-geometry",   "60x12", "-e"} +
                        job;
        } else if (terminal == QStringLiteral("lxterminal")) {
            QStringList quoted;
            for (const QString& word : job)
                quoted << QLatin1Char('\'') + word + QLatin1Char('\'');
            arguments = QStringList{"--no-remote", "--title=" + kTitle, "--geometry=60x12", "-e",
                                    quoted.join(QLatin1Char(' '))};
        } else {
            arguments =
                QStringList{"--disable-server", "--title", kTitle, "--geometry", "60x12", "-x"} +
                job;
        }
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.start(program, arguments);
    }
    ~RealTerminal() {
        m_process.terminate();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }

    // Waits until the job runs and the terminal window has the focus.
    bool waitUntilReady() {
        if (!QTest::qWaitFor([&] { return log().startsWith("<ready>"); }, waitMs))
            return false;
        return QTest::qWaitFor(
            [&] {
                m_window = xdotoolOutput({"search", "--onlyvisible", "--name", "^" + kTitle + "$"})
                               .section(QLatin1Char('\n'), 0, 0);
                if (m_window.isEmpty())
                    return false;
                xdotool({"windowactivate", "--sync", m_window});
                return xdotoolOutput({"getactivewindow"}) == m_window;
            },
            waitMs);
    }

    // Selects a line of the job's text with a triple click, as a user does.
    bool selectALine() {
        return xdotool({"mousemove", "--window", m_window, "60", "50", "click", "--repeat", "3",
                        "--delay", "80", "1"});
    }

    // What the job received, after "<ready>".
    QByteArray received() const { return log().mid(7); }

private:
    QByteArray log() const {
        QFile file(m_logFile);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QProcess m_process;
    QString m_logFile;
    QString m_window;
};

} // namespace

// Format runs and dictations into the terminal emulators people use, each running a job that
// logs what it receives: the result lands at the prompt, and nothing ever interrupts the job or
// types a control character into it.
class TestRealTerminals : public QObject {
    Q_OBJECT

    std::unique_ptr<LiveDictation> m_live;
    QTemporaryDir m_logs;

private slots:
    void initTestCase() {
        m_live = std::make_unique<LiveDictation>(QStringLiteral(MURVANE_TEST_TEXT_WINDOW));
        QString error;
        QVERIFY2(m_live->start(&error), qPrintable(error));
        m_live->settings().setShowNotificationOnComplete(false);
        m_live->settings().switchFormatUser(kUser);
        m_live->settings().setFormatSlot(0, kPromptId);
        m_live->settings().setRefineWithLLM(true);
        m_live->history().switchUser(kUser);
        m_live->service().setPrompts(QJsonArray{QJsonObject{{"_id", kPromptId},
                                                            {"title", "Tidy up"},
                                                            {"emoji", "✨"},
                                                            {"isFavourite", false},
                                                            {"isCustom", false}}});
        m_live->service().setApplyResult(kResult);
        m_live->service().setRefineResult(kTranscript);
        m_live->coordinator().attachHotkeys();
    }
    void cleanupTestCase() { m_live.reset(); }

    void formatRunsAndDictationsLandInTheTerminal_data() {
        QTest::addColumn<QString>("terminal");
        QTest::addColumn<bool>("known"); // in the table of terminals by WM_CLASS
        QTest::newRow("xterm") << QStringLiteral("xterm") << true;
        QTest::newRow("LXTerminal") << QStringLiteral("lxterminal") << true;
        QTest::newRow("Xfce Terminal (VTE)") << QStringLiteral("xfce4-terminal") << true;
        QTest::newRow("a terminal no table knows") << QStringLiteral("unknown") << false;
    }
    void formatRunsAndDictationsLandInTheTerminal() {
        QFETCH(QString, terminal);
        QFETCH(bool, known);
        RealTerminal window(terminal, m_logs.filePath(terminal + QStringLiteral(".log")));
        QVERIFY(window.waitUntilReady());
        const std::optional<FrontWindowInfo> front = FrontWindow::system().active();
        QVERIFY(front);
        QVERIFY(front->holdsPseudoTerminal);
        FrontWindowInfo byClassAlone = *front;
        byClassAlone.holdsPseudoTerminal = false;
        QCOMPARE(TerminalKeys::of(byClassAlone).has_value(), known);

        AppCoordinator& coordinator = m_live->coordinator();
        RecordingActivityState& pill = coordinator.activityState();
        // The pill of the run before has gone: it would keep the notice from showing.
        QTRY_COMPARE_WITH_TIMEOUT(pill.phase().kind(),
                                  RecordingActivityState::DisplayPhase::Kind::hidden, waitMs);
        QStringList messages;
        const QMetaObject::Connection watch =
            connect(&pill, &RecordingActivityState::phaseChanged, this,
                    [&] { messages.append(pill.phase().message()); });
        m_live->service().clearRequests();
        const qsizetype runsBefore = m_live->history().entries().size();

        // Nothing selected: the run says so and sends the job nothing, no interrupt included.
        QGuiApplication::clipboard()->setText(QStringLiteral("earlier clipboard"));
        QVERIFY(xdotool(formatShortcut));
        QTRY_VERIFY_WITH_TIMEOUT(
            messages.contains(QStringLiteral("Select some text first, then press Ctrl+Alt+1 "
                                             "again.")),
            waitMs);
        // A key typed now reaches the job after anything sent to it before.
        QVERIFY(xdotool({"type", "|"}));
        QTRY_COMPARE(window.received(), QByteArray("|"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("earlier clipboard"));
        QCOMPARE(m_live->history().entries().size(), runsBefore);

        // A selected line: its result lands at the prompt.
        QVERIFY(window.selectALine());
        QTRY_VERIFY(FrontWindow::system().active()->ownsPrimarySelection);
        QVERIFY(xdotool(formatShortcut));
        QTRY_COMPARE_WITH_TIMEOUT(window.received(), "|" + kResult.toUtf8(), waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(m_live->history().entries().size(), runsBefore + 1, waitMs);
        const FormatHistoryEntry& run = m_live->history().entries().constFirst();
        QCOMPARE(run.originalText.trimmed(), kSelection);
        QCOMPARE(run.outcome, FormatOutcome::pastedInPlace);

        // A dictation lands after it.
        m_live->service().setNextUpload(
            {QStringLiteral("completed"), {QStringLiteral(" raw ")}, 0});
        QVERIFY(xdotool(dictationShortcut));
        QTRY_COMPARE_WITH_TIMEOUT(coordinator.phase(), AppPhase::recording(), waitMs);
        QVERIFY(m_live->speak(1.5));
        QVERIFY(xdotool(dictationShortcut));
        QTRY_COMPARE_WITH_TIMEOUT(window.received(), "|" + (kResult + kTranscript).toUtf8(),
                                  waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(coordinator.phase(), AppPhase::idle(), waitMs);
        disconnect(watch);
        QVERIFY(xdotool({"type", "|"}));
        QTRY_COMPARE(window.received(), "|" + (kResult + kTranscript).toUtf8() + "|");
    }
};

QTEST_MAIN(TestRealTerminals)
#include "tst_RealTerminals.moc"
