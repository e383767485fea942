/*
 * Drives a TranscriptsWindow with xdotool keys and clicks and checks the outcome from inside the
 * process, through the window's state, its pages and the test services. One window manager serves
 * the whole run, while init() builds new services and a new window for each test. A typical test
 * seeds a recording with add(), opens it with state().openDetail(), waits for the new layer and
 * the end of the fade, then clicks a button found by shown(). Input reaches the window through the
 * X server some time after xdotool sent it, so effects are polled with the QTRY macros.
 */
#include "app/AppCoordinator.h"
#include "fakes/FakeFileManager.h"
#include "fakes/FakeMurvaneService.h"
#include "fakes/RecordingNotificationPoster.h"
#include "stores/RecordingsStore.h"
#include "support/TestSupport.h"
#include "support/TestWindowContext.h"
#include "support/X11TestSession.h"
#include "ui/kit/BackButton.h"
#include "ui/kit/CopyPillButton.h"
#include "ui/kit/MRVIconButton.h"
#include "ui/kit/MRVPillButton.h"
#include "ui/transcripts/TranscriptsViewState.h"
#include "ui/transcripts/TranscriptsWindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>

#include <memory>

using namespace X11TestSession;

namespace {

// The helper window is started with this title and then waited for by it, so both uses must share
// one string.
const QString kTitle = QStringLiteral("Murvane paste target");

// Finds the first visible button of one class below the page by its exact label or tooltip; an
// empty text accepts any visible one. isVisible() is also false when a parent is hidden, so
// buttons on hidden parts are passed over. A null page or no match gives null.
template <typename Button> Button* shown(QWidget* page, const QString& text = {}) {
    if (!page)
        return nullptr;
    for (Button* button : page->findChildren<Button*>())
        if (button->isVisible() &&
            (text.isEmpty() || button->text() == text || button->toolTip() == text))
            return button;
    return nullptr;
}

} // namespace

// The window on the real X server, driven by the real pointer and keyboard (xdotool) over the
// real stores and the fake cloud service.
class TestTranscriptsX11 : public QObject {
    Q_OBJECT

    std::unique_ptr<WindowManager> m_windowManager;
    // The window is built from this object's context, which is why cleanup() deletes the window
    // before it resets the services.
    std::unique_ptr<TestWindowContext> m_services;
    // Turns null by itself when cleanup() deletes the window, so no stale pointer is left between
    // tests.
    QPointer<TranscriptsWindow> m_window;
    // Filled, like m_opened, by the callbacks given to the window in init(): a test can count the
    // calls without a settings window or a browser appearing.
    int m_settingsOpened = 0;
    QList<QUrl> m_opened;

    TranscriptsViewState& state() { return m_window->state(); }

    // Ingests the 11-second sample, then sets the wanted status. The result is read back from the
    // store because the value returned by ingest() predates the update. No test calls this more
    // than once, so first() does not depend on how several recordings would be sorted.
    StoredRecording add(const RecordingStatus& status) {
        RecordingsStore& store = m_services->recordings();
        const auto recording =
            store.ingest(TestSupport::testData(QStringLiteral("speech-en-11s.wav")),
                         RecordingSource::recorded, 11.0, false);
        store.update(recording->id, status);
        return store.recordings().first();
    }

    // Brings the window to the front as a pager would (the window manager does not let an
    // application steal the focus).
    bool activate() {
        // Two waits are needed: --sync lasts until the X side has activated the window, the second
        // until Qt has processed that too. If xdotool fails, the second is skipped.
        return xdotool({"windowactivate", "--sync", QString::number(m_window->winId())}) &&
               QTest::qWaitForWindowActive(m_window);
    }

    // Whether a change of page still fades the page before it out: a picture of it covers the
    // window until the fade ends.
    bool fading() const {
        // Only direct children count: the covering picture is a label right under the window, and
        // a label with an effect deeper inside a page must not be mistaken for it. Tests wait for
        // false here before they click on a page.
        for (const QLabel* label : m_window->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
            if (label->graphicsEffect())
                return true;
        return false;
    }

    // What the detail page shows as the transcript.
    QString detailText() {
        // Gives an empty string while there is no detail page or no text field on it, so callers
        // can poll this before the page is built.
        auto* text =
            m_window->detailPage() ? m_window->detailPage()->findChild<QTextEdit*>() : nullptr;
        return text ? text->toPlainText() : QString();
    }

private slots:
    void initTestCase() {
        // Must run before the first init(): activate() relies on a window manager to carry out the
        // activation request.
        m_windowManager = std::make_unique<WindowManager>();
        QVERIFY(m_windowManager->isRunning());
    }
    void cleanupTestCase() { m_windowManager.reset(); }

    void init() {
        m_services = std::make_unique<TestWindowContext>();
        QVERIFY(m_services->ready());
        // The same test object runs all the tests, so what the callbacks recorded must be cleared
        // by hand.
        m_settingsOpened = 0;
        m_opened.clear();
        m_window = new TranscriptsWindow(m_services->context(),
                                         {.openSettings = [this] { ++m_settingsOpened; },
                                          .manageFormats = [] {},
                                          .openUrl = [this](const QUrl& url) { m_opened << url; }});
        m_window->show();
        // xdotool sends its keys to whichever window has the focus, so no test may start before
        // this one has it.
        QVERIFY(activate());
    }
    void cleanup() {
        delete m_window;
        m_services.reset();
    }

    void escapeAndTheBackButtonLeavePages() {
        state().openDetail(add(RecordingStatus::succeeded(QStringLiteral("Hello there."))));
        QTRY_COMPARE(m_window->topLayer(), m_window->detailPage());
        // No wait for the fade here: a key goes to the focused window, whatever covers the page.
        // The click further down does need that wait.
        QVERIFY(xdotool({"key", "Escape"}));
        QTRY_COMPARE(m_window->topLayer(), m_window->home());

        m_services->coordinator().requestStatsPage();
        QTRY_COMPARE(m_window->topLayer(), m_window->statsPage());
        QTRY_VERIFY(!fading());
        QVERIFY(clickOn(shown<BackButton>(m_window->statsPage())));
        QTRY_COMPARE(m_window->topLayer(), m_window->home());
    }

    void settingsShortcutOnlyOnTheHome() {
        QVERIFY(xdotool({"key", "ctrl+comma"}));
        QTRY_COMPARE(m_settingsOpened, 1);
        state().openDetail(add(RecordingStatus::succeeded(QStringLiteral("Hi."))));
        // The count goes 1, 1, 2 through this test: the press on the detail page adds nothing, and
        // the last one shows that the shortcut works again after the return to the home.
        QVERIFY(xdotool({"key", "ctrl+comma"}));
        QVERIFY(xdotool({"key", "Escape"}));
        QTRY_COMPARE(m_window->topLayer(), m_window->home());
        QCOMPARE(m_settingsOpened, 1); // the keys came in order: the shortcut did nothing
        QVERIFY(xdotool({"key", "ctrl+comma"}));
        QTRY_COMPARE(m_settingsOpened, 2);
    }

    // Another application sees only the text: the image that was on the clipboard is gone.
    void copyLeavesExactlyTheTextOnTheClipboard() {
        const QString transcript = QStringLiteral("Send the notes to Priya.");
        state().openDetail(add(RecordingStatus::succeeded(transcript)));
        TextWindow window(QStringLiteral(MURVANE_TEST_TEXT_WINDOW), {"--title", kTitle});
        QVERIFY(window.waitUntilFocused(kTitle));
        // The helper takes the clipboard first, so that the copy has to replace contents owned by
        // another application.
        QVERIFY(window.ownClipboard());
        // The helper took the focus when it opened; the window must be in front again before the
        // pointer can reach its button.
        QVERIFY(activate());
        QTRY_VERIFY(!fading());
        CopyPillButton* copy = shown<CopyPillButton>(m_window->detailPage());
        QVERIFY(clickOn(copy));
        // Waits until the button reports the copy as done; reading the clipboard right after the
        // click could still find the helper's own contents.
        QTRY_VERIFY(copy->justCopied());
        const auto [text, image] = window.clipboardAsSeen();
        QCOMPARE(text, transcript);
        QCOMPARE(image, QStringLiteral("0x0"));
    }

    void retranscribeReachesTheServiceAndShowsTheText() {
        // Starts without a transcript, so the text awaited below can only come from the new run.
        const StoredRecording recording = add(RecordingStatus::awaiting());
        state().openDetail(recording);
        QTRY_COMPARE(m_window->topLayer(), m_window->detailPage());
        QTRY_VERIFY(!fading());
        QVERIFY(
            clickOn(shown<MRVPillButton>(m_window->detailPage(), QStringLiteral("Re-transcribe"))));
        // Transcription runs in the background and may outlast the default five seconds of
        // QTRY_VERIFY. Only the start of the text is compared.
        QTRY_VERIFY_WITH_TIMEOUT(detailText().startsWith(QStringLiteral("Transcript of ")), 30000);
        QVERIFY(!m_services->service()->requests().isEmpty());
        QCOMPARE(m_window->topLayer(), m_window->detailPage());
    }

    // A path typed into the dialog: an audio file comes back as a transcript on its page, a
    // text file as a notification; either way Import is free again, at once after a cancel.
    void importByTypedPath() {
        QTemporaryDir folder;
        // The upper-case extension checks that an audio file is recognised whatever the case of
        // its suffix.
        const QString audio = folder.filePath(QStringLiteral("Meeting.WAV"));
        QVERIFY(QFile::copy(TestSupport::testData(QStringLiteral("speech-en-11s.wav")), audio));
        m_window->importAudioFile();
        QVERIFY(m_window->importDialog());
        // The typed path goes to the active window, so typing must wait until the dialog has taken
        // over from the main window.
        QTRY_VERIFY(m_window->importDialog()->isActiveWindow());
        QVERIFY(xdotool({"type", "--delay", "20", audio}));
        QVERIFY(xdotool({"key", "Return"}));
        QTRY_VERIFY_WITH_TIMEOUT(detailText().startsWith(QStringLiteral("Transcript of ")), 60000);
        QVERIFY(!state().importing());

        const QString notes = folder.filePath(QStringLiteral("notes.txt"));
        // An empty file is enough, since the expected message depends on the .txt suffix.
        QFile file(notes);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        m_window->importAudioFile();
        QTRY_VERIFY(m_window->importDialog() && m_window->importDialog()->isActiveWindow());
        QVERIFY(xdotool({"type", "--delay", "20", notes}));
        QVERIFY(xdotool({"key", "Return"}));
        // Looks at the newest notification only, as the successful import before may have posted
        // one as well. The check for an empty list comes first because constLast() needs at least
        // one element.
        const auto told = [this] {
            const QList<LocalNotification>& posted = m_services->notifications().posted;
            return !posted.isEmpty() && posted.constLast().body.startsWith(
                                            QStringLiteral("Unsupported file type .txt."));
        };
        QTRY_VERIFY(told());
        QVERIFY(!state().importing());

        m_window->importAudioFile();
        QTRY_VERIFY(m_window->importDialog() && m_window->importDialog()->isActiveWindow());
        QVERIFY(xdotool({"key", "Escape"}));
        QTRY_VERIFY(!m_window->importDialog());
        QVERIFY(!state().importing());
    }

    // Listen opens the file, Reveal asks the file manager on the session bus to show it; once
    // the audio is gone, neither does anything but say so.
    void listenAndRevealReachTheDesktop() {
        FakeFileManager files;
        QVERIFY(files.start());
        const StoredRecording recording = add(RecordingStatus::succeeded(QStringLiteral("Hi.")));
        // Looked up while the file exists; the same path later serves for the comparisons and for
        // removing the file.
        const QString audio = *m_services->recordings().audioFilePath(recording);
        state().openDetail(recording);
        QTRY_COMPARE(m_window->topLayer(), m_window->detailPage());
        QTRY_VERIFY(!fading());
        QVERIFY(clickOn(shown<MRVIconButton>(m_window->detailPage(), QStringLiteral("Listen"))));
        // Comparing the whole list also proves that the file was opened just once.
        QTRY_COMPARE(m_opened, QList<QUrl>{QUrl::fromLocalFile(audio)});
        QVERIFY(clickOn(
            shown<MRVIconButton>(m_window->detailPage(), QStringLiteral("Show in File Manager"))));
        QTRY_COMPARE(files.shownItems(), QStringList{QUrl::fromLocalFile(audio).toString()});

        // Removes the file without telling the store, so the recording stays listed and its page
        // stays open.
        QVERIFY(QFile::remove(audio));
        QVERIFY(clickOn(shown<MRVIconButton>(m_window->detailPage(), QStringLiteral("Listen"))));
        // Becomes null when the box is destroyed. Waiting for that after the first accept() keeps
        // the second search from finding the old box again.
        QPointer<QMessageBox> notice;
        QTRY_VERIFY((notice = m_window->findChild<QMessageBox*>()) && notice->isVisible());
        QCOMPARE(notice->text(), QStringLiteral("The audio file of this recording is missing."));
        notice->accept();
        QTRY_VERIFY(!notice);
        QVERIFY(clickOn(
            shown<MRVIconButton>(m_window->detailPage(), QStringLiteral("Show in File Manager"))));
        QTRY_VERIFY((notice = m_window->findChild<QMessageBox*>()) && notice->isVisible());
        QCOMPARE(notice->text(), QStringLiteral("The audio file of this recording is missing."));
        notice->accept();
        // Both counts are still 1 from the first round, so the clicks after the removal opened and
        // revealed nothing.
        QCOMPARE(m_opened.size(), 1);
        QCOMPARE(files.shownItems().size(), 1);
    }

    void deleteFromTheDetailPage() {
        RecordingsStore& store = m_services->recordings();
        const StoredRecording recording = add(RecordingStatus::succeeded(QStringLiteral("Bye.")));
        const QString audio = *store.audioFilePath(recording);
        state().openDetail(recording);
        QTRY_COMPARE(m_window->topLayer(), m_window->detailPage());
        QTRY_VERIFY(!fading());
        QVERIFY(clickOn(shown<MRVIconButton>(m_window->detailPage(), QStringLiteral("Delete"))));
        QPointer<QMessageBox> box;
        QTRY_VERIFY((box = m_window->deleteDialog()) && box->isActiveWindow());
        // Asks the window manager's side as well: Qt may consider the box active before the X
        // server reports it, and the click comes from the real pointer.
        QTRY_COMPARE(xdotoolOutput({"getactivewindow"}), QString::number(box->winId()));
        // Searched inside the box, because the detail page has a Delete button of its own.
        QVERIFY(clickOn(shown<QPushButton>(box, QStringLiteral("Delete"))));
        QTRY_VERIFY(!box);
        QTRY_COMPARE(m_window->topLayer(), m_window->home());
        QVERIFY(store.recordings().isEmpty());
        QTRY_VERIFY(!QFile::exists(audio));
        // Brings the index on disk up to date; without this the file read next could still be the
        // one from before the deletion.
        store.flush();
        QFile index(QDir(store.rootURL()).filePath(QStringLiteral("index.json")));
        QVERIFY(index.open(QIODevice::ReadOnly));
        // QUuid writes lower-case digits. The search is for the upper-case form, since a search in
        // the wrong case would find nothing and pass even with the entry still there.
        QVERIFY(!index.readAll().contains(
            recording.id.toString(QUuid::WithoutBraces).toUpper().toLatin1()));
    }
};

// The class is declared in a .cpp file, so the moc file for its Q_OBJECT has to be included after
// it.
QTEST_MAIN(TestTranscriptsX11)
#include "tst_TranscriptsX11.moc"
