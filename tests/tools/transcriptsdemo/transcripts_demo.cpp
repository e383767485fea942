// Shows the detail page of the transcripts window for one recording in each of its states,
// then the whole window with pages and dialogs over one another. With --screenshots <folder>,
// writes <folder>/<state>.png for each state, then exits.

#include "ScreenshotDemo.h"
#include "app/AppCoordinator.h"
#include "fakes/StatsSeed.h"
#include "stores/RecordingsStore.h"
#include "support/TestSupport.h"
#include "support/TestWindowContext.h"
#include "ui/MRVDesign.h"
#include "ui/kit/CopyPillButton.h"
#include "ui/transcripts/TranscriptDetailView.h"
#include "ui/transcripts/TranscriptsViewState.h"
#include "ui/transcripts/TranscriptsWindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QVBoxLayout>

#include <functional>

namespace {

const QString transcript = QStringLiteral(
    "Let's move the design review to Thursday afternoon so that the research team can join. "
    "Before then, please collect the notes from the last three interviews and share the "
    "prototype link in the channel.\n\nAlso remind Priya about the budget sheet.");

// A recording as the page is opened with; the store holds none, so the page shows this copy.
StoredRecording recording(const RecordingStatus& status, bool audio) {
    StoredRecording recording;
    recording.id = QUuid::createUuid();
    recording.createdAt = ScreenshotDemo::fixedNow;
    recording.duration = 65.9;
    recording.status = status;
    recording.language = QStringLiteral("en");
    if (audio) {
        recording.fileName = recording.id.toString(QUuid::WithoutBraces).toUpper() + ".m4a";
        recording.fileSize = 48'213;
    }
    return recording;
}

// Lets animations, fades and file listings run for a while.
void settle(int ms = 300) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Puts a window-modal dialog where a window manager would: over the middle of its window.
void centreOver(QWidget& dialog, const QWidget& window) {
    QRect frame = dialog.frameGeometry();
    frame.moveCenter(window.frameGeometry().center());
    dialog.move(frame.topLeft());
    settle(100);
}

// The window over a year of dictation and one recording with its audio, with its pages and
// dialogs over one another.
void windowStates(ScreenshotDemo& demo) {
    TestWindowContext services({.user = std::nullopt});
    const QString user = TestWindowContext::defaultUser;
    StoredRecording shown = recording(RecordingStatus::succeeded(transcript), true);
    QList<StoredRecording> recordings =
        StatsSeed::seededYear(QDateTime::currentDateTimeUtc(), QTimeZone::utc());
    recordings.append(shown);
    StatsSeed::writeIndex(services.home(), user, recordings);
    // The audio goes in first: the store forgets file names whose file it does not find.
    QFile::copy(TestSupport::testData(QStringLiteral("speech-en-11s.wav")),
                QDir(services.home())
                    .filePath(QStringLiteral("users/%1/recordings/%2").arg(user, shown.fileName)));
    services.switchUser(user);
    const QString audioFolder = QDir(services.home()).filePath(QStringLiteral("Audio"));
    QDir().mkpath(audioFolder);
    for (const char* name : {"Interview.m4a", "Standup 3 March.wav", "voice-memo.MP3"})
        QFile::copy(TestSupport::testData(QStringLiteral("speech-en-11s.wav")),
                    QDir(audioFolder).filePath(QLatin1String(name)));

    TranscriptsWindow window(services.context(),
                             {.openSettings = [] {}, .manageFormats = [] {}, .openUrl = {}});
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.show();
    TranscriptsViewState& state = window.state();
    state.openDetail(shown);
    state.handle(TranscriptRowAction::deleteRecording(), shown);
    settle();
    if (QMessageBox* box = window.deleteDialog()) {
        centreOver(*box, window);
        demo.saveScreen(window, QStringLiteral("delete-over-detail"));
        box->reject();
    }
    settle();

    window.importAudioFile();
    if (QFileDialog* dialog = window.importDialog()) {
        dialog->setDirectory(audioFolder);
        settle(600);
        centreOver(*dialog, window);
        demo.saveScreen(window, QStringLiteral("import-dialog"));
        dialog->reject();
    }

    services.coordinator().requestStatsPage();
    settle();
    demo.save(window, QStringLiteral("stats-over-detail"));
    services.coordinator().requestFormatHistoryPage();
    settle();
    demo.save(window, QStringLiteral("history-over-stats"));

    state.setShowingFormatHistory(false);
    state.setShowingStats(false);
    window.resize(window.minimumSize());
    settle();
    demo.save(window, QStringLiteral("window-760x500"));
}

} // namespace

int main(int argc, char** argv) {
    ScreenshotDemo demo;
    QApplication app(argc, argv);
    demo.start(app);

    RecordingsStore store(demo.home());
    store.switchUser(QStringLiteral("demo"));
    TranscriptsViewState state(
        {
            .store = store,
            .retryStored = [](StoredRecording) -> QCoro::Task<std::optional<QString>> {
                co_return std::nullopt;
            },
            .importFile = [](QString) -> QCoro::Task<std::optional<StoredRecording>> {
                co_return std::nullopt;
            },
            .openUrl = [](const QUrl&) {},
            .showItem = [](const QString&) {},
        },
        QStringLiteral("en"), 0, 0);

    QWidget window;
    window.resize(900, 640);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, MRVDesign::cream);
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* page = new TranscriptDetailView(state, [] {});
    layout->addWidget(page);

    struct State {
        QString name;
        RecordingStatus status;
        bool audio = true;
    };
    const QList<State> states{
        {QStringLiteral("detail-succeeded"), RecordingStatus::succeeded(transcript)},
        {QStringLiteral("detail-awaiting"), RecordingStatus::awaiting()},
        {QStringLiteral("detail-processing"), RecordingStatus::processing(QStringLiteral("n1"))},
        {QStringLiteral("detail-failed"), RecordingStatus::failed(QStringLiteral(
                                              "The server could not transcribe this recording."))},
        {QStringLiteral("detail-no-audio"), RecordingStatus::awaiting(), false},
        {QStringLiteral("detail-copied"), RecordingStatus::succeeded(transcript)},
    };
    for (const State& each : states) {
        state.openDetail(recording(each.status, each.audio));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the last page's
        if (each.name == QStringLiteral("detail-copied")) {
            page->findChild<CopyPillButton*>()->click();
            QElapsedTimer settling; // the confirmation's animation runs to its end
            settling.start();
            while (settling.elapsed() < 300)
                QApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        QApplication::processEvents();
        demo.save(window, each.name);
    }
    if (demo.writing()) {
        windowStates(demo);
        return demo.exitCode();
    }
    window.show();
    return QApplication::exec();
}
