// Shows the detail page of the transcripts window for one recording in each of its states.
// With --screenshots <folder>, writes <folder>/<state>.png for each state, then exits.

#include "ScreenshotDemo.h"
#include "stores/RecordingsStore.h"
#include "ui/MRVDesign.h"
#include "ui/kit/CopyPillButton.h"
#include "ui/transcripts/TranscriptDetailView.h"
#include "ui/transcripts/TranscriptsViewState.h"

#include <QApplication>
#include <QElapsedTimer>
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
    AppIconCache icons(demo.home() + QStringLiteral("/app-icons"));
    auto* page = new TranscriptDetailView(state, icons, [] {});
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
    window.show();
    return demo.writing() ? demo.exitCode() : QApplication::exec();
}
