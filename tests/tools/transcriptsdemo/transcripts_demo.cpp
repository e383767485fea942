// Shows the detail page of the transcripts window for one recording in each of its states.
// With --screenshots <folder>, writes <folder>/<state>.png for each state, then exits.

#include "ScreenshotDemo.h"
#include "stores/RecordingsStore.h"
#include "ui/MRVDesign.h"
#include "ui/kit/CopyPillButton.h"
#include "ui/transcripts/TranscriptDetailView.h"
#include "ui/transcripts/TranscriptsViewState.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QVBoxLayout>

#include <functional>

namespace {

const QString transcript = QStringLiteral(
    "Let's move the design review to Thursday afternoon so that the research team can join. "
    "Before then, please collect the notes from the last three interviews and share the "
    "prototype link in the channel.\n\nAlso remind Priya about the budget sheet.");

// One recording of the fixture store, made from a small audio file.
StoredRecording addRecording(RecordingsStore& store, const QString& folder,
                             const RecordingStatus& status, double seconds) {
    const QString audio = QDir(folder).filePath(QStringLiteral("take.m4a"));
    QFile file(audio);
    file.open(QIODevice::WriteOnly);
    file.write(QByteArray(48'213, 'a'));
    file.close();
    const auto recording = store.ingest(audio, RecordingSource::recorded, seconds, true);
    store.update(recording->id, status);
    store.setLanguage(recording->id, QStringLiteral("en"));
    return store.recordings().first();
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
        std::function<void(StoredRecording&)> prepare;
    };
    const auto none = [](StoredRecording&) {};
    const QList<State> states{
        {QStringLiteral("detail-succeeded"), RecordingStatus::succeeded(transcript), none},
        {QStringLiteral("detail-awaiting"), RecordingStatus::awaiting(), none},
        {QStringLiteral("detail-processing"), RecordingStatus::processing(QStringLiteral("n1")),
         none},
        {QStringLiteral("detail-failed"),
         RecordingStatus::failed(QStringLiteral("The server could not transcribe this recording.")),
         none},
        {QStringLiteral("detail-no-audio"), RecordingStatus::awaiting(),
         [&store](StoredRecording& recording) {
             store.deleteRecording(recording); // the page keeps the copy it was opened with
             recording.fileName.clear();
         }},
        {QStringLiteral("detail-copied"), RecordingStatus::succeeded(transcript), none},
    };
    for (const State& each : states) {
        StoredRecording recording = addRecording(store, demo.home(), each.status, 65.9);
        each.prepare(recording);
        state.openDetail(recording);
        if (each.name == QStringLiteral("detail-copied"))
            page->findChild<CopyPillButton*>()->click();
        QApplication::processEvents();
        demo.save(window, each.name);
    }
    window.show();
    return demo.writing() ? demo.exitCode() : QApplication::exec();
}
