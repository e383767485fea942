/*
 * Copies a recorded run's result with the page's button and pastes it with a real Ctrl+V into a
 * window of another process. It therefore covers the clipboard between X clients, which a check
 * within one process cannot.
 */
#include "support/DictationFixture.h"
#include "support/X11TestSession.h"
#include "ui/formathistory/FormatHistoryDetail.h"
#include "ui/formathistory/FormatHistoryView.h"
#include "ui/formathistory/RectPillButton.h"

#include <QApplication>

using namespace X11TestSession;

namespace {

const QDateTime kNow(QDate(2026, 3, 3), QTime(14, 5), Qt::UTC);
// Given to the window and then used to recognise it when waiting for focus, so both must be the
// same text.
const QString kTitle = QStringLiteral("Murvane paste target");

} // namespace

// The copied result, as another application pastes it on the real X server.
class TestFormatHistoryX11 : public DictationFixture {
    Q_OBJECT

    std::unique_ptr<WindowManager> m_windowManager;

private slots:
    void initTestCase() {
        // One window manager serves all tests here; without one, the new window might never get
        // the focus.
        m_windowManager = std::make_unique<WindowManager>();
        QVERIFY(m_windowManager->isRunning());
    }
    void cleanupTestCase() { m_windowManager.reset(); }
    void init() {
        m_historyClock = [] { return kNow; };
        setUpCoordinator();
        m_history->switchUser(kUser);
    }
    void cleanup() { tearDownCoordinator(); }

    void copiedResultPastesElsewhere() {
        FormatHistoryEntry entry;
        entry.id = QUuid::createUuid();
        entry.createdAt = kNow;
        entry.formatTitle = QStringLiteral("Polish");
        entry.originalText = QStringLiteral("rough words");
        entry.resultText = QStringLiteral("Polished words, **kept** as written.");
        m_history->record(entry);
        // On X11 the clipboard's owner hands over the text when asked, so this process must stay
        // alive until the paste is done.
        FormatHistoryView page(*m_history, m_coordinator->formats(), [] {}, {});
        page.setClock([] { return kNow; }, QTimeZone::utc());
        page.detail()->copyButton()->click();

        TextWindow window(QStringLiteral(MURVANE_TEST_TEXT_WINDOW), {"--title", kTitle});
        // The keys go to whichever window has the focus, so they must wait for it.
        QVERIFY(window.waitUntilFocused(kTitle));
        QVERIFY(xdotool({"key", "--clearmodifiers", "ctrl+v"}));
        QCOMPARE(window.fieldText(entry.resultText), entry.resultText);
    }
};

QTEST_MAIN(TestFormatHistoryX11)
#include "tst_FormatHistoryX11.moc"
