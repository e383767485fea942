/*
 * Transcribes audio window by window: each window becomes mel features, the encoder's output is
 * handed to the decoder, and the decoded tokens become one text segment. The language is settled
 * before the loop or detected inside it, and then stays for the remaining windows. Cancellation or
 * lack of memory discards the segments gathered so far, so a caller gets a whole transcription or
 * an error.
 */
#include "whisper/GgmlWhisperRecognizer.h"

#include "whisper/WhisperAudioWindows.h"
#include "whisper/WhisperWindowDecoder.h"

#include <QElapsedTimer>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcGgmlWhisper, "com.murvane.mac.GgmlWhisperRecognizer")

namespace {

WhisperRecognizer::Result cancelled() {
    return {std::nullopt, WhisperRecognizerError::cancelled, QStringLiteral("cancelled")};
}

} // namespace

// The initialisers follow the order of the members in the class: the mel features, encoder and
// decoder read m_model, and the last two also take m_pool, so both must be declared before them.
// `model` is already empty by then, which is why they go through m_model.
GgmlWhisperRecognizer::GgmlWhisperRecognizer(std::unique_ptr<WhisperModel> model,
                                             WhisperTokenizer tokenizer,
                                             std::vector<float> melFilters, int threads)
    : m_model(std::move(model))
    , m_tokenizer(std::move(tokenizer))
    , m_pool(threads)
    , m_mel(std::move(melFilters), m_model->hparams.melCount)
    , m_encoder(*m_model, m_pool)
    , m_decoder(*m_model, m_pool) {}

WhisperRecognizer::Result GgmlWhisperRecognizer::transcribe(const std::vector<float>& samples,
                                                            const WhisperDecodingOptions& options,
                                                            const CancellationToken& cancel) {
    QElapsedTimer timer;
    timer.start();
    WhisperTranscription transcription;
    std::optional<int> languageToken;
    if (!m_tokenizer.isMultilingual()) {
        transcription.language = QStringLiteral("en");
        if (options.language && *options.language != transcription.language)
            qCInfo(lcGgmlWhisper) << "English-only model: transcribing as English, not"
                                  << *options.language;
    } else if (options.language) {
        // An unknown language leaves the token empty, and that is what starts detection in the
        // loop.
        languageToken = m_tokenizer.languageToken(*options.language);
        if (languageToken)
            transcription.language = *options.language;
        else
            qCInfo(lcGgmlWhisper) << "the model has no language" << *options.language
                                  << "- detecting the language instead";
    }

    WhisperWindowDecoder windowDecoder(m_decoder, m_tokenizer);
    const int frames = 2 * m_model->hparams.audioContext;
    try {
        for (const auto& window : WhisperAudioWindows::split(samples.data(), samples.size())) {
            if (cancel.isCancelled())
                return cancelled();
            const std::vector<float> mel =
                m_mel.compute(samples.data() + window.start, window.length, frames);
            // Lets go of the previous window's audio before encode() produces the next.
            m_decoder.releaseAudio();
            m_decoder.setAudio(m_encoder.encode(mel));
            if (cancel.isCancelled())
                return cancelled();
            // Needs the audio set above. If detection finds nothing, this window is decoded
            // without a language token and the next one tries again.
            if (m_tokenizer.isMultilingual() && !languageToken) {
                languageToken = windowDecoder.detectLanguage();
                if (languageToken)
                    transcription.language =
                        m_tokenizer.languageCode(*languageToken).value_or(QString());
            }
            const auto outcome = windowDecoder.decode(languageToken, options, cancel);
            if (!outcome)
                return cancelled();
            // A window without speech adds no segment, but a language detected from it is kept.
            if (outcome->noSpeech)
                continue;
            const QString text = m_tokenizer.decode(outcome->attempt.tokens);
            if (!text.isEmpty())
                transcription.segments.push_back(text);
        }
    } catch (const std::bad_alloc&) {
        return {std::nullopt, WhisperRecognizerError::decodeFailed,
                QStringLiteral("not enough memory")};
    }
    // Dividing by 16 gives milliseconds at 16 kHz: 32000 samples are 2000 ms. Logged before the
    // return, which moves the transcription away.
    qCInfo(lcGgmlWhisper) << "transcribed" << samples.size() / 16 << "ms of audio in"
                          << timer.elapsed() << "ms," << transcription.segments.size()
                          << "segments, language" << transcription.language;
    return {std::move(transcription), std::nullopt, {}};
}
