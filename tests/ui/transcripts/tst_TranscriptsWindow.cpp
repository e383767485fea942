/*
 * Drives a real transcripts window and checks what the user would see: one layer at a time, pages
 * destroyed after they close, a settings shortcut tied to the home, and the delete, import and
 * notice dialogs. Tests change the window's state or send row actions to it, then look at the
 * widgets, the store and the recorded callbacks. Whatever the window destroys is watched through a
 * QPointer, which turns null when the object is gone. The window borrows the services of the test
 * context and has to be deleted before them.
 */
#include "app/AppCoordinator.h"
#include "stores/RecordingsStore.h"
#include "support/TestWindowContext.h"
#include "ui/transcripts/TranscriptsViewState.h"
#include "ui/transcripts/TranscriptsWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The window over the real stores and coordinator: which layer shows, what its pages live
// for, the settings shortcut, and the dialogs it hosts.
class TestTranscriptsWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<TestWindowContext> m_services;
    // The window has no parent, so cleanup deletes it; if it were already gone, this would be null
    // and the delete harmless.
    QPointer<TranscriptsWindow> m_window;
    // Counts calls of the settings callback, so a shortcut that fires twice would show.
    int m_settingsOpened = 0;
    QList<QUrl> m_opened;

    StoredRecording add(const RecordingStatus& status) {
        const QString audio = QDir(m_services->home()).filePath(QStringLiteral("take.wav"));
        QFile file(audio);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write("RIFF audio");
        // Closed before ingest, while the QFile is still in scope, so the store finds the bytes on
        // disk.
        file.close();
        RecordingsStore& store = m_services->recordings();
        const auto recording = store.ingest(audio, RecordingSource::recorded, 2.0, true);
        store.update(recording->id, status);
        // Read back after the update, so the copy carries the final status; the newest recording
        // has to be first in the list.
        return store.recordings().first();
    }

    TranscriptsViewState& state() { return m_window->state(); }

    // The widgets of the stack that are shown.
    QList<QWidget*> shownLayers() {
        QList<QWidget*> shown;
        // A page that is not open may have no widget, hence the null check. The result follows
        // this fixed order, not the order of opening.
        for (QWidget* layer : {m_window->home(), m_window->detailPage(), m_window->statsPage(),
                               m_window->formatHistoryPage()})
            if (layer && layer->isVisible())
                shown << layer;
        return shown;
    }

    static QMessageBox* notice(TranscriptsWindow& window) {
        // The delete question is a message box too and is passed over. Hidden boxes are skipped,
        // since a closed one can remain a child until it is destroyed.
        for (QMessageBox* box : window.findChildren<QMessageBox*>())
            if (box->isVisible() && box != window.deleteDialog())
                return box;
        return nullptr;
    }

    static QAbstractButton* button(QMessageBox& box, const QString& text) {
        // Compares the whole label, so a mnemonic mark in it would prevent a match; the result is
        // null when no button fits.
        for (QAbstractButton* each : box.buttons())
            if (each->text() == text)
                return each;
        return nullptr;
    }

private slots:
    void init() {
        m_services = std::make_unique<TestWindowContext>();
        // A failed check in init makes Qt Test skip the test function, so no window is built on
        // services that are not ready.
        QVERIFY(m_services->ready());
        m_settingsOpened = 0;
        m_opened.clear();
        m_window = new TranscriptsWindow(m_services->context(),
                                         {.openSettings = [this] { ++m_settingsOpened; },
                                          .manageFormats = [] {},
                                          .openUrl = [this](const QUrl& url) { m_opened << url; }});
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }

    void cleanup() {
        // The window goes first, because it uses the services until its end.
        delete m_window;
        m_services.reset();
    }

    // Pages opened one over another: only the top one shows; going back reveals the next and
    // destroys the page left.
    void onlyTheTopLayerShowsAndClosedPagesGo() {
        const StoredRecording recording = add(RecordingStatus::succeeded(QStringLiteral("Hi.")));
        QCOMPARE(shownLayers(), QList<QWidget*>{m_window->home()});

        state().openDetail(recording);
        QCOMPARE(shownLayers(), QList<QWidget*>{m_window->detailPage()});
        // Asked for through the coordinator, not the state, so this also covers the way a request
        // from outside takes to the window.
        m_services->coordinator().requestStatsPage();
        QCOMPARE(shownLayers(), QList<QWidget*>{m_window->statsPage()});
        state().setShowingFormatHistory(true);
        QCOMPARE(shownLayers(), QList<QWidget*>{m_window->formatHistoryPage()});
        QCOMPARE(m_window->topLayer(), m_window->formatHistoryPage());

        // Taken while the pages are open; afterwards the window's accessors could no longer be
        // used to follow them.
        QPointer<QWidget> history = m_window->formatHistoryPage();
        QPointer<QWidget> stats = m_window->statsPage();
        QPointer<QWidget> detail = m_window->detailPage();
        state().setShowingFormatHistory(false);
        // The same widget as before shows again: a covered page is kept, not built anew.
        QCOMPARE(shownLayers(), QList<QWidget*>{stats.data()});
        state().setShowingStats(false);
        QCOMPARE(shownLayers(), QList<QWidget*>{detail.data()});
        state().closeDetail();
        QCOMPARE(shownLayers(), QList<QWidget*>{m_window->home()});
        // Destruction may wait for the event loop, so it is polled for the three pages together.
        QTRY_VERIFY(!history && !stats && !detail);
    }

    void settingsShortcutWorksOnlyOnTheHome() {
        // A keyboard shortcut works in an active window, so the key is sent after activation.
        QApplication::setActiveWindow(m_window);
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        QTest::keyClick(m_window, Qt::Key_Comma, Qt::ControlModifier);
        QCOMPARE(m_settingsOpened, 1);

        state().setShowingStats(true);
        QTest::keyClick(m_window, Qt::Key_Comma, Qt::ControlModifier);
        // Still 1: the key press on the statistics page did not reach the callback.
        QCOMPARE(m_settingsOpened, 1);

        state().setShowingStats(false);
        QTest::keyClick(m_window, Qt::Key_Comma, Qt::ControlModifier);
        QCOMPARE(m_settingsOpened, 2);
    }

    // Cancel is the default and Escape answer; only "Delete" deletes, and deleting the shown
    // recording closes its page.
    void deleteAsksFirstAndCancelKeepsTheRecording() {
        const StoredRecording recording = add(RecordingStatus::succeeded(QStringLiteral("Hi.")));
        RecordingsStore& store = m_services->recordings();
        state().openDetail(recording);

        state().handle(TranscriptRowAction::deleteRecording(), recording);
        // Held in a QPointer, so the test can see the dialog being destroyed and not just hidden.
        QPointer<QMessageBox> box = m_window->deleteDialog();
        QVERIFY(box);
        QTRY_VERIFY(box->isVisible());
        QCOMPARE(box->windowModality(), Qt::WindowModal);
        QCOMPARE(box->text(), QStringLiteral("Delete this recording?"));
        QCOMPARE(box->defaultButton()->text(), QStringLiteral("Cancel"));
        QCOMPARE(box->escapeButton()->text(), QStringLiteral("Cancel"));
        // Escape must take the Cancel path: the mark is dropped, the recording stays, and so does
        // its page.
        QTest::keyClick(box, Qt::Key_Escape);
        QTRY_VERIFY(!box);
        QVERIFY(!state().pendingDelete());
        QCOMPARE(store.recordings().size(), 1);
        QCOMPARE(m_window->topLayer(), m_window->detailPage());

        state().handle(TranscriptRowAction::deleteRecording(), recording);
        // The first dialog was destroyed, so the new one has to be fetched.
        box = m_window->deleteDialog();
        QVERIFY(box);
        QTRY_VERIFY(box->isVisible());
        // The path is read while the store still has the recording; the check that the file exists
        // gives its later absence a meaning.
        const QString audio = *store.audioFilePath(recording);
        QVERIFY(QFile::exists(audio));
        button(*box, QStringLiteral("Delete"))->click();
        QTRY_VERIFY(!box);
        QVERIFY(store.recordings().isEmpty());
        // The entry is gone by the time the dialog is, but the file may follow later.
        QTRY_VERIFY(!QFile::exists(audio));
        QCOMPARE(m_window->topLayer(), m_window->home());
    }

    // The dialog lists audio files by extension in any case; cancelling it ends the import
    // at once.
    void importDialogListsAudioAndCancelEndsTheImport() {
        QVERIFY(QDir().mkpath(QDir::homePath())); // a test's home exists once written to
        QTemporaryDir folder;
        // One name with its extension in capitals, one in small letters, and one that is not audio
        // and must not be listed.
        for (const char* name : {"TALK.MP3", "memo.m4a", "notes.txt"}) {
            QFile file(folder.filePath(QLatin1String(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        m_window->importAudioFile();
        // The import counts as running from the moment the dialog is asked for.
        QVERIFY(state().importing());
        QPointer<QFileDialog> dialog = m_window->importDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Choose an audio file to transcribe."));
        QCOMPARE(dialog->labelText(QFileDialog::Accept), QStringLiteral("Transcribe"));
        // It opens in the home folder, never the process's working folder, and wide enough
        // for its columns.
        QCOMPARE(dialog->directory().absolutePath(), QDir::home().absolutePath());
        QVERIFY(dialog->width() >= 800 && dialog->height() >= 500);
        dialog->setDirectory(folder.path());
        // This model belongs to Qt's own file dialog; a native one would have none to find.
        auto* model = dialog->findChild<QFileSystemModel*>();
        QVERIFY(model);
        // What the dialog lists: the rows of the folder (asking for a file by its path would
        // list it whatever the filter).
        const auto listed = [&] {
            QStringList names;
            const QModelIndex root = model->index(folder.path());
            for (int row = 0; row < model->rowCount(root); ++row)
                names << model->fileName(model->index(row, 0, root));
            // Sorting makes the result independent of the view's order. It goes by character code,
            // so "TALK.MP3" comes before "memo.m4a": T is 84 and m is 109.
            names.sort();
            return names;
        };
        // The model reads a folder in the background, so the rows appear some time after
        // setDirectory.
        QTRY_COMPARE(listed(),
                     (QStringList{QStringLiteral("TALK.MP3"), QStringLiteral("memo.m4a")}));

        m_window->importAudioFile(); // a second ask raises the open dialog
        QCOMPARE(m_window->importDialog(), dialog.data());
        dialog->reject();
        // Checked without waiting: rejecting ends the import during the call, while the dialog
        // itself may be destroyed later.
        QVERIFY(!state().importing());
        QTRY_VERIFY(!dialog);
    }

    // Listen on a recording whose audio went away after it was listed: a notice, nothing opens.
    void listenToMissingAudioSaysSo() {
        const StoredRecording recording = add(RecordingStatus::succeeded(QStringLiteral("Hi.")));
        // Removed behind the store's back, so the entry is still listed when Listen is chosen.
        QVERIFY(QFile::remove(*m_services->recordings().audioFilePath(recording)));
        state().handle(TranscriptRowAction::listen(), recording);
        QMessageBox* box = nullptr;
        // The assignment is part of the polled expression, so box holds the notice once the wait
        // succeeds.
        QTRY_VERIFY((box = notice(*m_window)) != nullptr);
        QCOMPARE(box->text(), QStringLiteral("The audio file of this recording is missing."));
        QCOMPARE(box->windowModality(), Qt::WindowModal);
        QVERIFY(m_opened.isEmpty());
        box->accept();

        // The counterpart: with its file present a recording opens, even one still awaiting its
        // transcript, and the count of 1 shows that the earlier attempt added nothing.
        state().handle(TranscriptRowAction::listen(), add(RecordingStatus::awaiting()));
        QCOMPARE(m_opened.size(), 1);
    }
};

QTEST_MAIN(TestTranscriptsWindow)
#include "tst_TranscriptsWindow.moc"
