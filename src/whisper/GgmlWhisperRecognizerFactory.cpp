#include "whisper/GgmlWhisperRecognizerFactory.h"

#include "whisper/GgmlModelFile.h"
#include "whisper/GgmlWhisperRecognizer.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QThread>

Q_LOGGING_CATEGORY(lcWhisperFactory, "com.murvane.mac.GgmlWhisperRecognizerFactory")

GgmlWhisperRecognizerFactory::GgmlWhisperRecognizerFactory(int threads)
    : m_threads(threads > 0 ? threads : std::max(1, QThread::idealThreadCount())) {}

WhisperRecognizerFactory::Created
GgmlWhisperRecognizerFactory::create(const QString& modelFilePath) {
    QElapsedTimer timer;
    timer.start();
    auto opened = GgmlModelFile::open(modelFilePath);
    if (!opened.file)
        return {nullptr, GgmlModelFile::message(*opened.error) + QStringLiteral(" (") +
                             opened.detail + QLatin1Char(')')};
    const std::shared_ptr<const GgmlModelFile> shared = std::move(opened.file);
    const GgmlModelFile& file = *shared;
    WhisperTokenizer tokenizer(file.vocabulary(), file.hyperParameters().vocabularySize);
    if (tokenizer.timestampBegin() >= tokenizer.vocabularySize() ||
        std::ssize(file.vocabulary()) > tokenizer.endOfText() + 1)
        return {nullptr,
                QStringLiteral("The model file has an invalid vocabulary. (special tokens)")};
    auto loaded = WhisperModel::load(shared);
    if (!loaded.model)
        return {nullptr, QStringLiteral("The model file has an invalid tensor. (") + loaded.error +
                             QLatin1Char(')')};
    auto recognizer = std::make_unique<GgmlWhisperRecognizer>(
        std::move(loaded.model), std::move(tokenizer), file.melFilters(), m_threads);
    qCInfo(lcWhisperFactory) << "loaded Whisper model" << file.hyperParameters().audioLayers
                             << "layers," << file.hyperParameters().audioState << "wide,"
                             << file.tensorCount() << "tensors in" << timer.elapsed() << "ms,"
                             << m_threads << "threads";
    return {std::move(recognizer), {}};
}
