/*
 * Builds the detail page of one recording over a store in a temporary folder and checks what it
 * offers and shows. A test stores a recording through add(), opens it in the view state and only
 * then constructs the page, which is given the state and not the recording. The checks walk the
 * page's child widgets, or click its buttons and look at the clipboard, a counter or a flag.
 * Folder, store, icon cache and state are made anew by init() for each test function and data row,
 * so no row sees another's recordings.
 */
#include "delivery/AppIconCache.h"
#include "stores/RecordingsStore.h"
#include "ui/kit/BackButton.h"
#include "ui/kit/CopyPillButton.h"
#include "ui/kit/LatestDocumentBuild.h"
#include "ui/kit/LongTextView.h"
#include "ui/kit/MRVIconButton.h"
#include "ui/kit/MRVPillButton.h"
#include "ui/kit/MetaChip.h"
#include "ui/transcripts/TranscriptDetailView.h"
#include "ui/transcripts/TranscriptsViewState.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

Q_DECLARE_METATYPE(RecordingStatus)

// The detail page over a real store: which controls it offers for each status, what it shows,
// and that it follows the store while open.
class TestTranscriptDetailView : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<RecordingsStore> m_store;
    // Built over *m_store, so it is declared after it, and cleanup() resets it first.
    std::unique_ptr<TranscriptsViewState> m_state;
    std::unique_ptr<AppIconCache> m_icons;
    int m_retries = 0;

    // Counts the call and moves the recording to processing, as a retry that has begun would.
    // There is no co_await in the body and a QCoro task starts at once, so both effects are in
    // place when the call returns; followsTheStoreWhileOpen() checks them right after the click
    // without waiting.
    QCoro::Task<std::optional<QString>> fakeRetry(StoredRecording recording) {
        ++m_retries;
        m_store->update(recording.id, RecordingStatus::processing(QStringLiteral("n1")));
        co_return std::nullopt;
    }

    // Stores one file of ten bytes ("RIFF audio"), which is where the "10 bytes" chip of
    // chipsRow() comes from. The record is read back from the store because the one ingest()
    // returned was made before the status was set; first() finds it since a test adds only one.
    StoredRecording add(const RecordingStatus& status) {
        const QString audio = m_dir->filePath(QStringLiteral("take.wav"));
        QFile file(audio);
        file.open(QIODevice::WriteOnly);
        file.write("RIFF audio");
        // Closed before ingest(), so that the buffered bytes are in the file by then.
        file.close();
        const auto recording = m_store->ingest(audio, RecordingSource::recorded, 2.0, true);
        m_store->update(recording->id, status);
        return m_store->recordings().first();
    }

    // The labels of the page's pill and icon buttons, in order.
    static QStringList controls(QWidget& page) {
        QStringList found;
        for (QAbstractButton* button : page.findChildren<QAbstractButton*>()) {
            // Most tests never show the page, and isVisible() would then be false for all its
            // children; isVisibleTo() asks only whether one is hidden within the page.
            if (!button->isVisibleTo(&page))
                continue;
            if (qobject_cast<MRVIconButton*>(button))
                found << button->toolTip();
            else if (!qobject_cast<BackButton*>(button))
                found << button->text();
        }
        return found;
    }

    // Gathers labels and text edits alike, so a test need not know which of the two carries the
    // body. Callers ask with contains(), not by position.
    static QStringList texts(QWidget& page) {
        QStringList found;
        for (QLabel* label : page.findChildren<QLabel*>())
            if (label->isVisibleTo(&page))
                found << label->text();
        for (QTextEdit* edit : page.findChildren<QTextEdit*>())
            if (edit->isVisibleTo(&page))
                found << edit->toPlainText();
        return found;
    }

private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        m_store = std::make_unique<RecordingsStore>(m_dir->path());
        m_store->switchUser(QStringLiteral("u1"));
        // One test object runs all functions and rows, so the count has to be set back here.
        m_retries = 0;
        m_icons = std::make_unique<AppIconCache>(m_dir->filePath(QStringLiteral("app-icons")));
        m_state = std::make_unique<TranscriptsViewState>(
            TranscriptsViewState::Services{
                .store = *m_store,
                .retryStored = [this](StoredRecording r) { return fakeRetry(r); },
                .importFile = [](QString) -> QCoro::Task<std::optional<StoredRecording>> {
                    co_return std::nullopt;
                },
                .openUrl = [](const QUrl&) {},
                .showItem = [](const QString&) {},
            },
            std::nullopt, 0, 0);
    }
    void cleanup() {
        m_state.reset();
        m_store.reset();
    }

    void controlsAndTextByStatus_data() {
        QTest::addColumn<RecordingStatus>("status");
        QTest::addColumn<bool>("audio");
        QTest::addColumn<QStringList>("controls");
        QTest::addColumn<QString>("text");
        const QStringList audioActions{"Re-transcribe", "Show in File Manager", "Listen"};
        // The tags are part of the expected text: an edit that took the transcript for HTML would
        // give back "plain" alone.
        QTest::newRow("succeeded")
            << RecordingStatus::succeeded("<b>plain</b>") << true
            << (QStringList{"Copy"} + audioActions + QStringList{"Delete"}) << "<b>plain</b>";
        QTest::newRow("succeeded, empty")
            << RecordingStatus::succeeded("") << true
            << (QStringList{"Copy"} + audioActions + QStringList{"Delete"}) << "";
        QTest::newRow("awaiting") << RecordingStatus::awaiting() << true
                                  << (audioActions + QStringList{"Delete", "Transcribe now"})
                                  << TranscriptDetailView::awaitingText;
        QTest::newRow("processing")
            << RecordingStatus::processing("n") << true << (audioActions + QStringList{"Delete"})
            << TranscriptDetailView::processingText;
        QTest::newRow("failed") << RecordingStatus::failed("It broke") << true
                                << (audioActions + QStringList{"Delete", "Retry"}) << "It broke";
        QTest::newRow("failed, audio gone")
            << RecordingStatus::failed("It broke") << false << QStringList{"Delete"} << "It broke";
        QTest::newRow("awaiting, audio gone")
            << RecordingStatus::awaiting() << false << QStringList{"Delete"}
            << TranscriptDetailView::awaitingText;
    }
    void controlsAndTextByStatus() {
        QFETCH(RecordingStatus, status);
        QFETCH(bool, audio);
        QFETCH(QStringList, controls);
        QFETCH(QString, text);
        StoredRecording recording = add(status);
        if (!audio) {
            // The store drops the whole record, not just its audio, so the page is opened on the
            // local copy. Clearing the file name makes that copy a recording whose audio is gone.
            m_store->deleteRecording(recording);
            recording.fileName.clear();
        }
        m_state->openDetail(recording);
        TranscriptDetailView page(*m_state, *m_icons, [] {});
        // The fetched column hides the static function of the same name, hence this->.
        QCOMPARE(this->controls(page), controls);
        QVERIFY2(texts(page).contains(text), qPrintable(texts(page).join('|')));
    }

    void chipsRow_data() {
        QTest::addColumn<RecordingStatus>("status");
        QTest::addColumn<bool>("audio");
        QTest::addColumn<bool>("delivered");
        QTest::addColumn<QStringList>("chips");
        // The double space must not add an empty word: three words, not four. The language "de-AT"
        // is shown as "DE" and the 2.0 s given by add() as 0:02.
        QTest::newRow("succeeded, delivered")
            << RecordingStatus::succeeded("one two  three") << true << true
            << QStringList{"Kate", "DE", "⏱ 0:02", "10 bytes", "3 words"};
        QTest::newRow("succeeded, no words") << RecordingStatus::succeeded(" ") << true << false
                                             << QStringList{"DE", "⏱ 0:02", "10 bytes"};
        QTest::newRow("failed, audio gone") << RecordingStatus::failed("It broke") << false << false
                                            << QStringList{"DE", "⏱ 0:02", "Failed"};
        QTest::newRow("awaiting") << RecordingStatus::awaiting() << true << false
                                  << QStringList{"DE", "⏱ 0:02", "10 bytes"};
    }
    void chipsRow() {
        QFETCH(RecordingStatus, status);
        QFETCH(bool, audio);
        QFETCH(bool, delivered);
        QFETCH(QStringList, chips);
        StoredRecording recording = add(status);
        m_store->setLanguage(recording.id, QStringLiteral("de-AT"));
        if (delivered)
            m_store->setDeliveredTo(
                recording.id,
                DeliveryDestination{QStringLiteral("org.kde.kate"), QStringLiteral("Kate")});
        // Read again, as the copy from add() knows neither the language nor the destination set
        // since.
        recording = m_store->recordings().first();
        if (!audio) {
            m_store->deleteRecording(recording);
            recording.fileName.clear();
        }
        m_state->openDetail(recording);
        TranscriptDetailView page(*m_state, *m_icons, [] {});
        QStringList shown;
        for (const MetaChip* chip : page.findChildren<MetaChip*>())
            shown << MetaChip::text(chip->kind());
        QCOMPARE(shown, chips);
    }

    void followsTheStoreWhileOpen() {
        const StoredRecording recording = add(RecordingStatus::awaiting());
        m_state->openDetail(recording);
        TranscriptDetailView page(*m_state, *m_icons, [] {});
        for (MRVPillButton* pill : page.findChildren<MRVPillButton*>())
            if (pill->text() == QStringLiteral("Transcribe now"))
                pill->click();
        QCOMPARE(m_retries, 1);
        QVERIFY(texts(page).contains(TranscriptDetailView::processingText));
        // This change comes from outside the page, which must show it without being opened again;
        // the Copy button must then take the new text too.
        m_store->update(recording.id, RecordingStatus::succeeded(QStringLiteral("done now")));
        QVERIFY(texts(page).contains(QStringLiteral("done now")));
        page.findChild<CopyPillButton*>()->click();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("done now"));
    }

    // A text laid out whole makes the page as tall as the text: past `growLimit` the card shows
    // it in a view that lays out only what is in sight, fills the page and scrolls, and the
    // whole text is still there to select and copy.
    void longTextScrollsInsideThePage_data() {
        QTest::addColumn<bool>("failed");
        QTest::addColumn<qsizetype>("length");
        for (const bool failed : {false, true}) {
            const char* status = failed ? "failed" : "succeeded";
            QTest::addRow("%s, at the limit", status) << failed << LongTextView::growLimit;
            QTest::addRow("%s, one past", status) << failed << LongTextView::growLimit + 1;
            QTest::addRow("%s, a megabyte", status) << failed << qsizetype(1 << 20);
        }
    }
    void longTextScrollsInsideThePage() {
        QFETCH(bool, failed);
        QFETCH(qsizetype, length);
        // The phrase is 19 characters long, so length / 19 + 1 copies are always enough: for 40
        // that is 3 copies, 57 characters, cut back to 40.
        QString text = QStringLiteral("words spoken aloud ").repeated(length / 19 + 1);
        text.truncate(length);
        m_state->openDetail(
            add(failed ? RecordingStatus::failed(text) : RecordingStatus::succeeded(text)));
        TranscriptDetailView page(*m_state, *m_icons, [] {});
        page.resize(900, 640);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        auto* scroll = page.findChild<QScrollArea*>();
        auto* view = page.findChild<LongTextView*>();
        QCOMPARE(view != nullptr, length > LongTextView::growLimit);
        if (!view) {
            QVERIFY(texts(page).contains(text));
            return;
        }
        // The text and the scroll range are read only after the builds have ended and the view
        // says it is complete, since both could still be partial before.
        QVERIFY(LatestDocumentBuild::waitForAll(10000));
        QTRY_VERIFY(view->isComplete());
        QCOMPARE(view->text(), text);
        QVERIFY(view->textInteractionFlags() & Qt::TextSelectableByMouse);
        // The outer area must have nothing to scroll, so that the view's own bar, checked below,
        // is the only one that moves the text.
        QVERIFY(scroll->widget()->height() <= scroll->viewport()->height());
        QVERIFY(view->height() >= 160);
        QVERIFY(view->verticalScrollBar()->maximum() > 0);
        // An error message has no Copy button, only a transcript does.
        if (!failed) {
            page.findChild<CopyPillButton*>()->click();
            QCOMPARE(QApplication::clipboard()->text(), text);
        }
    }

    void backRunsTheCallback() {
        bool back = false;
        m_state->openDetail(add(RecordingStatus::awaiting()));
        TranscriptDetailView page(*m_state, *m_icons, [&back] { back = true; });
        page.findChild<BackButton*>()->click();
        QVERIFY(back);
    }
};

QTEST_MAIN(TestTranscriptDetailView)
#include "tst_TranscriptDetailView.moc"
