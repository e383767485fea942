/*
 * Checks the state behind the transcripts window without building a window: which page is on top,
 * what text the detail page has, and what the row actions, deletion, retry and import do. A test
 * puts recordings into the store with add, drives the state by direct calls or through handle, and
 * reads the result back from the state, the store or the recorders. The callbacks given to the
 * state answer from m_retryResult and m_importOutcome and write to m_opened and m_shown, so an
 * answer has to be set before the action that asks for it. The state refers to the store and is
 * released before it.
 */
#include "stores/RecordingsStore.h"
#include "ui/transcripts/TranscriptsViewState.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Test columns pass through Qt's meta-type system, so the types used as columns are declared to it
// here.
Q_DECLARE_METATYPE(RecordingStatus)
Q_DECLARE_METATYPE(TranscriptsViewState::Layer)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<RecordingStatus>)

using Layer = TranscriptsViewState::Layer;

// The transcripts window's state over a real store in a temporary folder, with the pipeline
// and the desktop replaced by recorders.
class TestTranscriptsViewState : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Declared between the folder and the state: members are destroyed in reverse, so the state
    // goes first and the folder with the files last.
    std::unique_ptr<RecordingsStore> m_store;
    std::unique_ptr<TranscriptsViewState> m_state;
    // What fakeRetry answers; none stands for a retry that was refused or failed.
    std::optional<QString> m_retryResult;
    std::optional<RecordingStatus> m_importOutcome; // none: the import is refused
    // URLs the state asked to open, and below them the paths it asked to show, in order of the
    // calls.
    QList<QUrl> m_opened;
    QStringList m_shown;

    // Ignores the recording and awaits nothing. A QCoro task starts at once, so the answer is
    // ready when the call returns and tests can check without running the event loop.
    QCoro::Task<std::optional<QString>> fakeRetry(StoredRecording) { co_return m_retryResult; }

    // Plays the pipeline's part in an import: the file goes into the store, then gets the outcome
    // the test chose. The value returned is the one ingest gave before that update, so the final
    // status has to be looked up in the store by id.
    QCoro::Task<std::optional<StoredRecording>> fakeImport(QString path) {
        // A refusal comes back before the store is touched, so no recording is left behind.
        if (!m_importOutcome)
            co_return std::nullopt;
        auto recording = m_store->ingest(path, RecordingSource::imported, 3.0, false);
        m_store->update(recording->id, *m_importOutcome);
        co_return recording;
    }

    // Writes a few fixed bytes that are not playable sound, since these tests look at names and
    // paths. An existing file of that name is overwritten, and the data is flushed when the QFile
    // goes out of scope on return.
    QString writeAudio(const QString& name) {
        const QString path = m_dir->filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("RIFF audio");
        return path;
    }

    // Returns the recording as the store has it after the update, not the value from ingest, which
    // predates the status. Taking the first entry relies on the store listing the newest recording
    // first.
    StoredRecording add(const RecordingStatus& status) {
        const auto recording = m_store->ingest(writeAudio(QStringLiteral("take.wav")),
                                               RecordingSource::recorded, 2.0, true);
        m_store->update(recording->id, status);
        return m_store->recordings().first();
    }

    // Replaces the current state, so a reference returned earlier must not be used after another
    // call. The two numbers are the navigation counters' starting values, against which later
    // requests are compared.
    TranscriptsViewState& makeState(std::optional<QString> language = std::nullopt, int stats = 0,
                                    int history = 0) {
        m_state = std::make_unique<TranscriptsViewState>(
            TranscriptsViewState::Services{
                .store = *m_store,
                .retryStored = [this](StoredRecording r) { return fakeRetry(r); },
                .importFile = [this](QString path) { return fakeImport(path); },
                .openUrl = [this](const QUrl& url) { m_opened << url; },
                .showItem = [this](const QString& path) { m_shown << path; },
            },
            language, stats, history);
        return *m_state;
    }

private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        m_store = std::make_unique<RecordingsStore>(m_dir->path());
        // The user is set before the state is built, so a test that switches to another user makes
        // a real change.
        m_store->switchUser(QStringLiteral("u1"));
        // The answers and recorders are members of one object that serves all the tests, so they
        // are emptied here.
        m_retryResult.reset();
        m_importOutcome.reset();
        m_opened.clear();
        m_shown.clear();
        makeState();
    }
    void cleanup() {
        // The state holds a reference to the store and must go first. The folder stays until the
        // next init replaces it.
        m_state.reset();
        m_store.reset();
    }

    // Steps: d opens the detail page, D closes it; s, S and f, F open and close the statistics
    // and format-history pages.
    void layersStackInPrecedence_data() {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<Layer>("top");
        // With no steps nothing is open, and home is what remains.
        QTest::newRow("nothing") << "" << Layer::home;
        QTest::newRow("detail") << "d" << Layer::detail;
        QTest::newRow("stats over detail") << "ds" << Layer::stats;
        // Opening statistics leaves the detail open beneath: d and s set both, S takes statistics
        // away, and the detail shows again.
        QTest::newRow("back from stats shows detail") << "dsS" << Layer::detail;
        QTest::newRow("back twice shows home") << "dsSD" << Layer::home;
        // Precedence is fixed, not by order of opening: statistics opens last here and format
        // history still shows. From the top it runs format history, statistics, detail, home.
        QTest::newRow("history wins over stats") << "fs" << Layer::formatHistory;
        QTest::newRow("back from history shows stats") << "sfF" << Layer::stats;
        QTest::newRow("detail opened under history") << "fd" << Layer::formatHistory;
        // Closing a page that is covered clears just that page and leaves the top one alone.
        QTest::newRow("stats closed under history") << "sfS" << Layer::formatHistory;
    }
    void layersStackInPrecedence() {
        QFETCH(QString, steps);
        QFETCH(Layer, top);
        // The detail page needs a recording to open with; its text plays no part in which layer is
        // on top.
        const StoredRecording recording = add(RecordingStatus::succeeded("hi"));
        for (QChar step : steps) {
            // A letter without a case is skipped silently, so a new step needs a case here as well
            // as a row above.
            switch (step.toLatin1()) {
            case 'd':
                m_state->openDetail(recording);
                break;
            case 'D':
                m_state->closeDetail();
                break;
            case 's':
                m_state->setShowingStats(true);
                break;
            case 'S':
                m_state->setShowingStats(false);
                break;
            case 'f':
                m_state->setShowingFormatHistory(true);
                break;
            case 'F':
                m_state->setShowingFormatHistory(false);
                break;
            }
        }
        QCOMPARE(m_state->topLayer(), top);
        // Home counts as visible exactly when nothing lies over it, so the two answers have to
        // agree in all rows.
        QCOMPARE(m_state->isHomeVisible(), top == Layer::home);
    }

    // A page is asked for by a counter that changes, not by a flag. The state remembers the last
    // value it saw, and a value equal to it opens nothing.
    void countersOpenPagesOnChangeOnly() {
        // The counters start at 3 and 7, as if requests had been made before this state existed;
        // those must not open a page now.
        TranscriptsViewState& state = makeState(std::nullopt, 3, 7);
        state.openDetail(add(RecordingStatus::awaiting()));
        state.statsNavRequestChanged(3);
        state.formatHistoryNavRequestChanged(7);
        QVERIFY(!state.showingStats());
        QVERIFY(!state.showingFormatHistory());
        // Going from 3 to 4 is a change, so statistics opens over the detail; 7 to 8 then puts
        // format history over both.
        state.statsNavRequestChanged(4);
        QCOMPARE(state.topLayer(), Layer::stats);
        state.formatHistoryNavRequestChanged(8);
        QCOMPARE(state.topLayer(), Layer::formatHistory);
        // The pages underneath are covered, not closed.
        QVERIFY(state.showingStats());
        QVERIFY(state.activeDetail());
        // Closing the page does not rewind the counter: it stands at 4, so 5 is again a change and
        // reopens statistics.
        state.setShowingStats(false);
        state.statsNavRequestChanged(5);
        QVERIFY(state.showingStats());
    }

    void detailTextByStatus_data() {
        QTest::addColumn<RecordingStatus>("status");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QString>("shownForHandedText");
        // A finished recording has words of its own, and these win over the text handed in.
        QTest::newRow("succeeded") << RecordingStatus::succeeded("the words") << "the words"
                                   << "the words";
        QTest::newRow("failed") << RecordingStatus::failed("No speech") << "No speech"
                                << "No speech";
        // Without a result there is nothing to show on opening, but text handed in by the caller
        // is used.
        QTest::newRow("awaiting") << RecordingStatus::awaiting() << ""
                                  << "handed";
        QTest::newRow("processing") << RecordingStatus::processing("note-1") << ""
                                    << "handed";
    }
    // Covers two ways to the text: openDetail with no text given, and the static shownText, which
    // is told what to fall back on.
    void detailTextByStatus() {
        QFETCH(RecordingStatus, status);
        QFETCH(QString, opened);
        QFETCH(QString, shownForHandedText);
        const StoredRecording recording = add(status);
        m_state->openDetail(recording);
        QCOMPARE(m_state->detailText(), opened);
        QCOMPARE(m_state->activeDetail()->id, recording.id);
        QCOMPARE(TranscriptsViewState::shownText(recording, "handed"), shownForHandedText);
    }

    // liveDetail looks the open recording up in the store, so a status that arrives later shows
    // without opening the page again.
    void detailFollowsTheStore() {
        const StoredRecording recording = add(RecordingStatus::awaiting());
        m_state->openDetail(recording);
        m_store->update(recording.id, RecordingStatus::succeeded("later"));
        QCOMPARE(m_state->liveDetail()->status, RecordingStatus::succeeded("later"));
        // Deleted straight from the store, so the page stays open. With no entry to find,
        // liveDetail falls back to the copy taken on opening, which still says awaiting.
        m_store->deleteRecording(recording);
        QCOMPARE(m_state->liveDetail()->status, RecordingStatus::awaiting());
    }

    // The action carries its own text. The second recording's transcript is "two", so finding
    // "given" shows that the text handed over is kept.
    void viewTranscriptSwitchesTheDetail() {
        const StoredRecording first = add(RecordingStatus::succeeded("one"));
        const StoredRecording second = add(RecordingStatus::succeeded("two"));
        m_state->openDetail(first);
        m_state->handle(TranscriptRowAction::viewTranscript("given"), second);
        QCOMPARE(m_state->activeDetail()->id, second.id);
        QCOMPARE(m_state->detailText(), QStringLiteral("given"));
    }

    void languageBadge_data() {
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<std::optional<QString>>("preferred");
        QTest::addColumn<std::optional<QString>>("badge");
        // A typed empty optional, so that the stream fills the column with the right type.
        const std::optional<QString> none;
        QTest::newRow("stored") << std::optional<QString>("en") << none
                                << std::optional<QString>("EN");
        QTest::newRow("preferred fallback")
            << none << std::optional<QString>("de") << std::optional<QString>("DE");
        QTest::newRow("neither") << none << none << none;
        // An empty language still counts as set: the preferred "de" is not consulted, and the
        // result is no badge at all.
        QTest::newRow("empty stored does not fall back")
            << std::optional<QString>("") << std::optional<QString>("de") << none;
        QTest::newRow("region") << std::optional<QString>("pt-BR") << none
                                << std::optional<QString>("PT");
        // What stands before the first dash is kept and put in capitals, so script and region both
        // drop out and "zh" becomes "ZH".
        QTest::newRow("script and region")
            << std::optional<QString>("zh-Hant-TW") << none << std::optional<QString>("ZH");
        // Nothing stands before this dash, and the value is expected back unchanged instead of as
        // an empty badge.
        QTest::newRow("dash only")
            << std::optional<QString>("-") << none << std::optional<QString>("-");
    }
    void languageBadge() {
        QFETCH(std::optional<QString>, stored);
        QFETCH(std::optional<QString>, preferred);
        QFETCH(std::optional<QString>, badge);
        StoredRecording recording;
        recording.language = stored;
        // The preferred language is given on construction, so a new state is made for the row. The
        // recording never enters the store; its language field is enough.
        QCOMPARE(makeState(preferred).languageBadge(recording), badge);
    }

    void deleteWarningMessage_data() {
        QTest::addColumn<RecordingStatus>("status");
        QTest::addColumn<QString>("message");
        const QString shortForm =
            "This will permanently remove the recording. You can't undo this.";
        QTest::newRow("succeeded") << RecordingStatus::succeeded("one two three")
                                   << "This will permanently remove the recording and its "
                                      "3-word transcript. You can't undo this.";
        // Three spaces are not an empty transcript, so the long form is used, with a count of 0.
        QTest::newRow("spaces only count 0")
            << RecordingStatus::succeeded("   ")
            << "This will permanently remove the recording and its 0-word transcript. You "
               "can't undo this.";
        // "w " repeated 1250 times gives 1250 words; the trailing space adds none, and the number
        // has no thousands separator.
        QTest::newRow("no grouping") << RecordingStatus::succeeded(QString("w ").repeated(1250))
                                     << "This will permanently remove the recording and its "
                                        "1250-word transcript. You can't undo this.";
        // A truly empty transcript gets the short form, like a recording that has no transcript.
        QTest::newRow("empty transcript") << RecordingStatus::succeeded("") << shortForm;
        QTest::newRow("failed") << RecordingStatus::failed("x") << shortForm;
        QTest::newRow("awaiting") << RecordingStatus::awaiting() << shortForm;
        QTest::newRow("processing") << RecordingStatus::processing("n") << shortForm;
    }
    void deleteWarningMessage() {
        QFETCH(RecordingStatus, status);
        QFETCH(QString, message);
        // The message is built from the status alone, so a recording outside the store will do.
        StoredRecording recording;
        recording.status = status;
        QCOMPARE(TranscriptsViewState::deleteWarningMessage(recording), message);
    }

    void performPendingDelete_data() {
        QTest::addColumn<bool>("shown");
        QTest::newRow("the shown recording") << true;
        QTest::newRow("another recording") << false;
    }
    // Runs once with the doomed recording open and once with another one open, which must stay
    // open.
    void performPendingDelete() {
        QFETCH(bool, shown);
        const StoredRecording other = add(RecordingStatus::succeeded("other"));
        const StoredRecording doomed = add(RecordingStatus::succeeded("doomed"));
        // The path is taken while the recording is still in the store, to check the file
        // afterwards.
        const QString audio = *m_store->audioFilePath(doomed);
        m_state->openDetail(shown ? doomed : other);
        // The page closes before the recording leaves the store.
        bool closedFirst = false;
        // Connected after both add calls, so it hears the deletion and not the additions. With the
        // state as context, the connection ends when cleanup drops the state, before the captured
        // local could be written to again.
        connect(m_store.get(), &RecordingsStore::recordingsChanged, m_state.get(),
                [&] { closedFirst = !m_state->activeDetail(); });
        m_state->handle(TranscriptRowAction::deleteRecording(), doomed);
        // The row action just marks the recording; the store is untouched until
        // performPendingDelete.
        QCOMPARE(m_state->pendingDelete()->id, doomed.id);
        m_state->performPendingDelete();
        QVERIFY(!m_state->pendingDelete());
        // The audio file may go later than the store's entry, so its removal is polled.
        QTRY_VERIFY(!QFile::exists(audio));
        QCOMPARE(m_store->recordings().size(), 1);
        QCOMPARE(closedFirst, shown);
        QCOMPARE(m_state->activeDetail().has_value(), !shown);
        // With nothing pending a second call does nothing, and the other recording survives.
        m_state->performPendingDelete();
        QCOMPARE(m_store->recordings().size(), 1);
    }

    void cancelKeepsTheRecording() {
        const StoredRecording recording = add(RecordingStatus::awaiting());
        m_state->handle(TranscriptRowAction::deleteRecording(), recording);
        // Cancelling drops the mark and leaves the store as it was.
        m_state->cancelPendingDelete();
        QVERIFY(!m_state->pendingDelete());
        QCOMPARE(m_store->recordings().size(), 1);
    }

    void anotherUserClearsDetailAndPendingDelete() {
        const StoredRecording recording = add(RecordingStatus::succeeded("mine"));
        m_state->openDetail(recording);
        m_state->handle(TranscriptRowAction::deleteRecording(), recording);
        // Both the open page and the pending question belong to the former user's recording, so
        // both must be gone as soon as the switch returns.
        m_store->switchUser(QStringLiteral("u2"));
        QVERIFY(!m_state->pendingDelete());
        QVERIFY(!m_state->activeDetail());
        QCOMPARE(m_state->detailText(), QString());
    }

    void copyLeavesExactlyTheText() {
        // An image is put on the clipboard first, so a copy that left older formats in place would
        // be noticed. The clipboard takes ownership of the object, hence no delete.
        auto* prior = new QMimeData;
        prior->setImageData(QImage(4, 4, QImage::Format_RGB32));
        QGuiApplication::clipboard()->setMimeData(prior);
        m_state->handle(TranscriptRowAction::copyTranscript("just this"),
                        add(RecordingStatus::succeeded("x")));
        const QMimeData* now = QGuiApplication::clipboard()->mimeData();
        QCOMPARE(now->text(), QStringLiteral("just this"));
        QVERIFY(!now->hasImage());
    }

    // Listen opens and Reveal shows only an audio file that exists in the recordings folder.
    void listenAndRevealNeedTheFile_data() {
        // Names what is done to the file or to the recording before the two actions run; an empty
        // value leaves both intact.
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("opens");
        QTest::newRow("present") << "" << true;
        QTest::newRow("removed after load") << "remove" << false;
        QTest::newRow("no file name") << "unnamed" << false;
        QTest::newRow("link out of the folder") << "link" << false;
        QTest::newRow("not an audio extension") << "text" << false;
    }
    void listenAndRevealNeedTheFile() {
        QFETCH(QString, damage);
        QFETCH(bool, opens);
        // A copy, not const: the cases below change its file name without changing the store's
        // entry.
        StoredRecording recording = add(RecordingStatus::succeeded("x"));
        // Read before the file name is altered, because the path is worked out from the recording.
        const QString audio = *m_store->audioFilePath(recording);
        if (damage == "remove")
            QFile::remove(audio);
        if (damage == "unnamed")
            recording.fileName.clear();
        if (damage == "link") {
            // A link cannot be made over an existing file, so the audio is removed first. The name
            // is then right and the file can be read, but it leads elsewhere.
            QFile::remove(audio);
            QFile::link(writeAudio("outside.wav"), audio);
        }
        if (damage == "text") {
            // The bytes are copied to the new name, so the file does exist and the extension alone
            // is the ground for refusal.
            recording.fileName = recording.id.toString(QUuid::WithoutBraces) + ".txt";
            QFile::copy(audio, *m_store->audioFilePath(recording));
        }
        QSignalSpy notices(m_state.get(), &TranscriptsViewState::notice);
        m_state->handle(TranscriptRowAction::listen(), recording);
        m_state->handle(TranscriptRowAction::reveal(), recording);
        if (opens) {
            // Listen passes a file URL and Reveal a plain path, both for the same file.
            QCOMPARE(m_opened, QList<QUrl>{QUrl::fromLocalFile(audio)});
            QCOMPARE(m_shown, QStringList{audio});
            QCOMPARE(notices.size(), 0);
        } else {
            QVERIFY(m_opened.isEmpty());
            QVERIFY(m_shown.isEmpty());
            // One notice for Listen and one for Reveal; neither fails silently.
            QCOMPARE(notices.size(), 2);
            QCOMPARE(notices.first().first().toString(), TranscriptsViewState::audioMissingMessage);
        }
    }

    void retryOpensTheDetailOnText_data() {
        QTest::addColumn<std::optional<QString>>("result");
        QTest::addColumn<bool>("statsOpen");
        QTest::newRow("text") << std::optional<QString>("again") << false;
        // The detail opens beneath the statistics page, which the user does not lose.
        QTest::newRow("text under the statistics page") << std::optional<QString>("again") << true;
        QTest::newRow("refused or failed") << std::optional<QString>() << false;
    }
    void retryOpensTheDetailOnText() {
        QFETCH(std::optional<QString>, result);
        QFETCH(bool, statsOpen);
        const StoredRecording recording = add(RecordingStatus::awaiting());
        // Set before the action, because the fake retry reads it during the call and finishes at
        // once.
        m_retryResult = result;
        m_state->setShowingStats(statsOpen);
        m_state->handle(TranscriptRowAction::retry(), recording);
        QCOMPARE(m_state->activeDetail().has_value(), result.has_value());
        if (result)
            QCOMPARE(m_state->detailText(), *result);
        // Statistics stays on top if it was open; otherwise the detail shows when text came back,
        // and home when none did.
        QCOMPARE(m_state->topLayer(),
                 statsOpen ? Layer::stats : (result ? Layer::detail : Layer::home));
    }

    void importByOutcome_data() {
        QTest::addColumn<bool>("chosen");
        QTest::addColumn<std::optional<RecordingStatus>>("outcome");
        QTest::addColumn<bool>("opensDetail");
        // Cancelled means that no path was chosen; refused means that a path was given and the
        // pipeline returned no recording.
        QTest::newRow("cancelled") << false << std::optional<RecordingStatus>() << false;
        QTest::newRow("refused") << true << std::optional<RecordingStatus>() << false;
        QTest::newRow("succeeded")
            << true << std::optional<RecordingStatus>(RecordingStatus::succeeded("imported"))
            << true;
        // The recording is stored with its failure, but the page does not open for it.
        QTest::newRow("failed") << true
                                << std::optional<RecordingStatus>(RecordingStatus::failed("no"))
                                << false;
    }
    void importByOutcome() {
        QFETCH(bool, chosen);
        QFETCH(std::optional<RecordingStatus>, outcome);
        QFETCH(bool, opensDetail);
        m_importOutcome = outcome;
        // An import begins when the file is asked for, not when one is chosen, so importing is
        // already true while the question is open.
        m_state->beginImport();
        QVERIFY(m_state->importing());
        // No path ends the import at once. The chosen name is in capitals, so the extension's case
        // must not matter.
        m_state->finishImport(chosen ? std::optional(writeAudio("TALK.WAV")) : std::nullopt);
        QVERIFY(!m_state->importing());
        QCOMPARE(m_state->activeDetail().has_value(), opensDetail);
        if (opensDetail)
            QCOMPARE(m_state->detailText(), QStringLiteral("imported"));
    }
};

// The clipboard test needs a GUI application, which this macro sets up.
QTEST_MAIN(TestTranscriptsViewState)
#include "tst_TranscriptsViewState.moc"
