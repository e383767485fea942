#include "whisper/GgmlWhisperRecognizerFactory.h"

#include "whisper/GgmlModelFile.h"
#include "whisper/GgmlWhisperRecognizer.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QThread>

Q_LOGGING_CATEGORY(lcWhisperFactory, "com.murvane.mac.GgmlWhisperRecognizerFactory")

GgmlWhisperRecognizerFactory::GgmlWhisperRecognizerFactory(int threads)
    : m_threads(threads > 0 ? threads : std::max(1, QThread::idealThreadCount())) {}

namespace {

// Whisper's windows are 30 s: 3000 mel frames, 1500 encoder positions.
constexpr int WindowPositions = 1500;

WhisperRecognizerFactory::Created failure(GgmlModelFileError error, const QString& detail) {
    return {nullptr,
            GgmlModelFile::message(error) + QStringLiteral(" (") + detail + QLatin1Char(')')};
}

} // namespace

WhisperRecognizerFactory::Created
GgmlWhisperRecognizerFactory::create(const QString& modelFilePath) {
    QElapsedTimer timer;
    timer.start();
    auto opened = GgmlModelFile::open(modelFilePath);
    if (!opened.file)
        return failure(*opened.error, opened.detail);
    const std::shared_ptr<const GgmlModelFile> shared = std::move(opened.file);
    const GgmlModelFile& file = *shared;
    const WhisperHyperParameters& h = file.hyperParameters();
    if (h.audioContext != WindowPositions)
        return failure(GgmlModelFileError::invalidHeader, QStringLiteral("audio context"));
    WhisperTokenizer tokenizer(file.vocabulary(), h.vocabularySize);
    if (tokenizer.timestampBegin() >= tokenizer.vocabularySize() ||
        std::ssize(file.vocabulary()) > tokenizer.endOfText() + 1)
        return failure(GgmlModelFileError::invalidVocabulary, QStringLiteral("special tokens"));
    try {
        // Weights are read from the mapping as they are used: read them in now, so that the
        // first transcription after a load (the launch prewarm's) runs like any other. Before
        // the model is built, which gives back the pages of the weights it copies.
        file.prefault();
        auto loaded = WhisperModel::load(shared);
        if (!loaded.model)
            return failure(GgmlModelFileError::invalidTensor, loaded.error);
        auto recognizer = std::make_unique<GgmlWhisperRecognizer>(
            std::move(loaded.model), std::move(tokenizer), file.melFilters(), m_threads);
        qCInfo(lcWhisperFactory) << "loaded Whisper model," << h.audioLayers << "layers of"
                                 << h.audioState << "," << file.tensorCount() << "tensors in"
                                 << timer.elapsed() << "ms," << m_threads << "threads";
        return {std::move(recognizer), {}};
    } catch (const std::exception& error) {
        return {nullptr, QStringLiteral("Could not set up the model: ") +
                             QString::fromLocal8Bit(error.what())};
    }
}
