/*
 * Runs a Python reference script once, then feeds its saved inputs to the engine's stages and
 * compares each stage's output with the saved result. The mel, encoder and decoder tests each
 * start from reference data instead of the previous stage's output, so an error in one stage does
 * not spread to the next test. Later tests go through the window decoder and the whole recognizer,
 * where the decoding options decide the outcome. The model, thread pool and reference vectors are
 * shared members filled by initTestCase, which Qt Test calls first. The test functions then run in
 * the order they are declared, and this matters because one of them creates the recognizer that
 * later ones use.
 */
#include "support/TestSupport.h"
#include "whisper/GgmlModelFile.h"
#include "whisper/GgmlWhisperRecognizerFactory.h"
#include "whisper/WhisperDecoder.h"
#include "whisper/WhisperEncoder.h"
#include "whisper/WhisperMelFeatures.h"
#include "whisper/WhisperModel.h"
#include "whisper/WhisperThreadPool.h"
#include "whisper/WhisperTokenizer.h"
#include "whisper/WhisperWindowDecoder.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <fcntl.h>
#include <limits>
#include <unistd.h>

// Compares the engine with an independent NumPy forward pass over a random-weight model in the
// tiny layout whose tensors use every supported type (f32, f16, q8_0, q5_0, q5_1), then checks
// the decoding rules (fallback, silence, language choice, cancellation) on the same model.
class TestWhisperEngine : public QObject {
    Q_OBJECT

    static constexpr int GreedyTokens = 12;

    // A file that cannot be opened gives an empty vector, which the size checks in initTestCase
    // then report. The bytes are taken as f32 in the machine's own byte order.
    static std::vector<float> readFloats(const QString& path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QByteArray bytes = file.readAll();
        // The division drops bytes past the last whole float: 10 bytes give 2 values.
        std::vector<float> values(static_cast<size_t>(bytes.size()) / sizeof(float));
        std::memcpy(values.data(), bytes.constData(), values.size() * sizeof(float));
        return values;
    }

    // Largest absolute difference, relative to the largest reference magnitude.
    static double relativeError(const std::vector<float>& actual,
                                const std::vector<float>& expected) {
        // `actual` must hold at least as many values as `expected`, since only the length of
        // `expected` bounds the loop. For {2.1, -4} against {2, -4} the difference is 0.1 and the
        // scale 4, so the result is 0.025. An all-zero reference divides by zero, and the callers'
        // `<` checks then fail.
        double difference = 0.0;
        double scale = 0.0;
        for (size_t i = 0; i < expected.size(); ++i) {
            difference =
                std::max(difference, std::fabs(static_cast<double>(actual[i]) - expected[i]));
            scale = std::max(scale, std::fabs(static_cast<double>(expected[i])));
        }
        return difference / scale;
    }

    // Whole pages of [data, data + size), and how many of them are in this process's page tables
    // (/proc/self/pagemap, bit 63).
    static std::pair<size_t, size_t> residentPages(const std::byte* data, size_t size) {
        const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
        // The start is rounded up and the end down, because a page shared with a neighbouring
        // tensor says nothing about this one. With 4096-byte pages, data at 4352 of 12032 bytes
        // gives first = 2 and end = 4: pages 2 and 3 count, and the partly covered page 1 does
        // not.
        const uintptr_t first = (reinterpret_cast<uintptr_t>(data) + page - 1) / page;
        const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + size) / page;
        // A range without one whole page would make the subtraction wrap around when `end` is
        // below `first`, so it becomes zero entries.
        std::vector<uint64_t> entries(end > first ? end - first : 0);
        const int pagemap = open("/proc/self/pagemap", O_RDONLY);
        const auto bytes = static_cast<ssize_t>(entries.size() * sizeof(uint64_t));
        // The pagemap file holds one 64-bit entry for each virtual page, so the entry of page
        // `first` is at byte first * 8. A short read counts as a failure.
        const bool read =
            pagemap >= 0 && pread(pagemap, entries.data(), bytes,
                                  static_cast<off_t>(first * sizeof(uint64_t))) == bytes;
        if (pagemap >= 0)
            close(pagemap);
        // Zero pages stand for a failed read too; the caller requires more than zero, so this
        // cannot pass as "nothing resident".
        if (!read)
            return {0, 0};
        const auto present = static_cast<size_t>(std::count_if(
            entries.begin(), entries.end(), [](uint64_t entry) { return (entry >> 63) != 0; }));
        return {entries.size(), present};
    }

    static WhisperDecodingOptions exactGreedyOptions() {
        WhisperDecodingOptions options;
        options.language = QStringLiteral("en");
        options.sampleLength = GreedyTokens;
        // Infinite limits that no finite score can cross: the first greedy result stands, whatever
        // its quality, and can be compared token by token with the reference. Tests that want a
        // fallback lower or raise one of these again.
        options.compressionRatioThreshold = std::numeric_limits<double>::infinity();
        options.logProbThreshold = -std::numeric_limits<double>::infinity();
        options.firstTokenLogProbThreshold = -std::numeric_limits<double>::infinity();
        return options;
    }

    // Receives the files written by the reference script and is deleted together with the test
    // object.
    QTemporaryDir m_dir;
    std::shared_ptr<const GgmlModelFile> m_file;
    WhisperThreadPool m_pool{2};
    std::unique_ptr<WhisperModel> m_model;
    std::vector<float> m_audio;
    std::vector<float> m_mel;
    std::vector<float> m_encoded;
    std::vector<float> m_logits;
    // Only the tokens that follow the prompt; the prompt itself is built by prompt().
    std::vector<int> m_tokens;

    // Created by recognizerTranscribesLikeReference and dereferenced by the tests after it, so
    // that test has to run, and succeed, before them.
    std::unique_ptr<WhisperRecognizer> m_recognizer;

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // The four tokens that precede the text, in the order the model expects them.
    // decoderLogitsMatchReference relies on there being exactly four.
    std::vector<int> prompt() const {
        const WhisperTokenizer tokenizer(m_file->vocabulary(), m_model->hparams.vocabularySize);
        return {tokenizer.startOfTranscript(), *tokenizer.languageToken(QStringLiteral("en")),
                tokenizer.transcribe(), tokenizer.noTimestamps()};
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        QProcess python;
        auto environment = QProcessEnvironment::systemEnvironment();
        // Limits the threads of NumPy's OpenBLAS; the rest of the environment is passed on
        // unchanged.
        environment.insert(QStringLiteral("OPENBLAS_NUM_THREADS"), QStringLiteral("2"));
        python.setProcessEnvironment(environment);
        python.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral(MURVANE_SOURCE_DIR "/tests/whisper/whisper_reference.py"),
                      TestSupport::testData(QStringLiteral("ggml-tiny-vocab-only.bin")),
                      TestSupport::testData(QStringLiteral("speech-en-11s.wav")), m_dir.path(),
                      QStringLiteral("3"), QString::number(GreedyTokens)});
        // Waits up to five minutes; a script that could not be started fails here as well.
        QVERIFY(python.waitForFinished(300000));
        QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());

        auto opened = GgmlModelFile::open(path(QStringLiteral("model.bin")));
        QVERIFY(opened.file);
        m_file = std::move(opened.file);
        auto loaded = WhisperModel::load(m_file);
        QVERIFY2(loaded.model, qPrintable(loaded.error));
        m_model = std::move(loaded.model);

        m_audio = readFloats(path(QStringLiteral("audio.f32")));
        m_mel = readFloats(path(QStringLiteral("mel.f32")));
        m_encoded = readFloats(path(QStringLiteral("encoder.f32")));
        m_logits = readFloats(path(QStringLiteral("logits.f32")));
        QFile tokens(path(QStringLiteral("tokens.txt")));
        QVERIFY(tokens.open(QIODevice::ReadOnly));
        for (const QByteArray& token : tokens.readAll().split(' '))
            m_tokens.push_back(token.toInt());
        // The sizes catch missing or truncated files before a test indexes into them: 3 s at 16
        // kHz, 80 mel bands by 3000 frames, 1500 encoder positions of 384 values, and one logit
        // for each of 51865 tokens.
        QCOMPARE(m_audio.size(), size_t{3 * 16000});
        QCOMPARE(m_mel.size(), size_t{80 * 3000});
        QCOMPARE(m_encoded.size(), size_t{1500 * 384});
        QCOMPARE(m_logits.size(), size_t{51865});
        QVERIFY(!m_tokens.empty());
    }

    void melMatchesReference() {
        const WhisperMelFeatures mel(m_file->melFilters(), 80);
        // Asks for 3000 frames, a full 30 s window, although the audio lasts only 3 s, so the
        // padding is compared too.
        const auto computed = mel.compute(m_audio.data(), m_audio.size(), 3000);
        QCOMPARE(computed.size(), m_mel.size());
        QVERIFY2(relativeError(computed, m_mel) < 1e-4,
                 qPrintable(QString::number(relativeError(computed, m_mel))));
    }

    // A loaded model keeps f32 copies of the vectors, the f32 matrices and the convolutions'
    // kernels: the pages of the file that held them are given back. Matrices multiplied where
    // they lie in the file stay.
    void loadGivesBackTheCopiedTensors_data() {
        QTest::addColumn<QString>("tensor");
        QTest::addColumn<bool>("kept");
        QTest::newRow("encoder positions, f32") << "encoder.positional_embedding" << false;
        QTest::newRow("decoder positions, f32") << "decoder.positional_embedding" << false;
        QTest::newRow("second convolution, f16") << "encoder.conv2.weight" << false;
        QTest::newRow("encoder matrix, f16") << "encoder.blocks.0.mlp.0.weight" << true;
        QTest::newRow("encoder matrix, q5_0") << "encoder.blocks.2.mlp.0.weight" << true;
    }

    void loadGivesBackTheCopiedTensors() {
        QFETCH(QString, tensor);
        QFETCH(bool, kept);
        // Uses a file object of its own instead of m_file, which initTestCase has already loaded a
        // model from.
        auto opened = GgmlModelFile::open(path(QStringLiteral("model.bin")));
        QVERIFY(opened.file);
        const std::shared_ptr<const GgmlModelFile> file = std::move(opened.file);
        // Brings the pages in first. Otherwise a page missing after the load could simply be one
        // that was never touched.
        file->prefault();
        const auto loaded = WhisperModel::load(file);
        QVERIFY(loaded.model);
        const GgmlTensor* found = file->tensor(tensor.toStdString());
        QVERIFY(found);
        const auto [pages, present] = residentPages(found->data, found->byteSize);
        QVERIFY(pages > 0);
        // All or nothing: a kept tensor must have each whole page present, a copied one none.
        QCOMPARE(present, kept ? pages : size_t{0});
    }

    void encoderMatchesReference() {
        WhisperEncoder encoder(*m_model, m_pool);
        // Takes the reference mel, not the computed one, so that only the encoder's own error is
        // measured.
        const auto encoded = encoder.encode(m_mel);
        QCOMPARE(encoded.size(), m_encoded.size());
        QVERIFY2(relativeError(encoded, m_encoded) < 1e-3,
                 qPrintable(QString::number(relativeError(encoded, m_encoded))));
        // The next window on the same encoder, whose buffers were given back, ends the same.
        QVERIFY(encoder.encode(m_mel) == encoded);
    }

    void decoderLogitsMatchReference() {
        WhisperDecoder decoder(*m_model, m_pool);
        decoder.setAudio(m_encoded);
        const auto tokens = prompt();
        std::vector<float> hidden;
        QVERIFY(decoder.forward(tokens.data(), static_cast<int>(tokens.size()), hidden));
        std::vector<float> logits;
        // `hidden` has one row of 384 values for each token passed in; row 3 belongs to the last
        // of the four prompt tokens, the one that predicts the first text token.
        decoder.logits(hidden.data() + 3 * 384, logits);
        QVERIFY2(relativeError(logits, m_logits) < 1e-3,
                 qPrintable(QString::number(relativeError(logits, m_logits))));

        // The same logits when the prompt goes through the cache one token at a time.
        decoder.reset();
        for (const int token : tokens)
            QVERIFY(decoder.forward(&token, 1, hidden));
        // Each call passed a single token, so the last token's row is now at the start of
        // `hidden`.
        decoder.logits(hidden.data(), logits);
        QVERIFY(relativeError(logits, m_logits) < 1e-3);

        // A longer sequence in one pass (the matrix-product attention with its causal mask)
        // ends in the same state as the cached steps.
        auto sequence = tokens;
        sequence.insert(sequence.end(), m_tokens.begin(), m_tokens.end());
        // The cache still holds the prompt from the loop above, so these steps continue it and end
        // at the same position as `sequence`.
        for (const int token : m_tokens)
            QVERIFY(decoder.forward(&token, 1, hidden));
        const std::vector<float> stepwise = hidden;
        decoder.reset();
        QVERIFY(decoder.forward(sequence.data(), static_cast<int>(sequence.size()), hidden));
        // The single pass returns rows for the whole sequence; only the last one corresponds to
        // the final cached step.
        const std::vector<float> last(hidden.end() - 384, hidden.end());
        QVERIFY(relativeError(last, stepwise) < 1e-4);
    }

    void greedyTokensMatchReference() {
        WhisperDecoder decoder(*m_model, m_pool);
        decoder.setAudio(m_encoded);
        const WhisperTokenizer tokenizer(m_file->vocabulary(), m_model->hparams.vocabularySize);
        WhisperWindowDecoder windowDecoder(decoder, tokenizer);
        // Temperature 0.0 means greedy choice, without sampling, so the tokens must be equal and
        // not merely close.
        const auto attempt = windowDecoder.attempt(tokenizer.languageToken(QStringLiteral("en")),
                                                   0.0, exactGreedyOptions(), CancellationToken());
        QVERIFY(attempt);
        QCOMPARE(attempt->tokens, m_tokens);
    }

    void recognizerTranscribesLikeReference() {
        GgmlWhisperRecognizerFactory factory(2);
        auto created = factory.create(path(QStringLiteral("model.bin")));
        QVERIFY2(created.recognizer, qPrintable(created.error));
        m_recognizer = std::move(created.recognizer);
        const auto result =
            m_recognizer->transcribe(m_audio, exactGreedyOptions(), CancellationToken());
        QVERIFY(!result.error);
        QVERIFY(result.transcription);
        const WhisperTokenizer tokenizer(m_file->vocabulary(), m_model->hparams.vocabularySize);
        QCOMPARE(result.transcription->language, QStringLiteral("en"));
        // Three seconds fit in one window, hence exactly one segment, holding the decoded text of
        // all the tokens.
        QCOMPARE(result.transcription->segments, std::vector<QString>{tokenizer.decode(m_tokens)});
    }

    // A greedy result below the log-probability threshold is decoded again by sampling at a
    // higher temperature; one above it is kept. A window taken for silence is not retried and
    // gives no text.
    void fallbackAndSilence() {
        WhisperDecoder decoder(*m_model, m_pool);
        decoder.setAudio(m_encoded);
        const WhisperTokenizer tokenizer(m_file->vocabulary(), m_model->hparams.vocabularySize);
        WhisperWindowDecoder windowDecoder(decoder, tokenizer);
        const auto english = tokenizer.languageToken(QStringLiteral("en"));
        auto options = exactGreedyOptions();
        // The average log-probability of this attempt serves as the pivot for the thresholds
        // below. If it were -2.0, a threshold of -2.5 would keep the result and one of -1.5 would
        // reject it.
        const auto greedy = windowDecoder.attempt(english, 0.0, options, CancellationToken());
        QVERIFY(greedy);

        options.logProbThreshold = greedy->averageLogProb - 0.5;
        const auto kept = windowDecoder.decode(english, options, CancellationToken());
        QVERIFY(kept);
        QCOMPARE(kept->attempt.temperature, 0.0);
        QCOMPARE(kept->attempt.tokens, greedy->tokens);

        options.logProbThreshold = greedy->averageLogProb + 0.5;
        const auto fallback = windowDecoder.decode(english, options, CancellationToken());
        QVERIFY(fallback);
        // Only the range of the temperature is checked, since the one that ends the fallback
        // depends on the sampled tokens.
        QVERIFY(fallback->attempt.temperature > 0.0);
        QVERIFY(fallback->attempt.temperature <= 1.0);
        QVERIFY(!fallback->noSpeech);

        // With a threshold of zero the window counts as silence. logProbThreshold still lies above
        // the greedy average, which caused a retry just before, so a temperature of 0.0 shows that
        // silence prevented it.
        options.noSpeechThreshold = 0.0;
        const auto silence = windowDecoder.decode(english, options, CancellationToken());
        QVERIFY(silence);
        QCOMPARE(silence->attempt.temperature, 0.0);
        QVERIFY(silence->noSpeech);

        options.language = QStringLiteral("en");
        // The same options through the whole recognizer: a silent window yields a successful
        // transcription without segments, not an error.
        const auto result = m_recognizer->transcribe(m_audio, options, CancellationToken());
        QVERIFY(result.transcription);
        QVERIFY(result.transcription->segments.empty());
    }

    void compressionRatio() {
        // Empty text has a defined ratio of zero instead of a division by zero.
        QCOMPARE(WhisperWindowDecoder::compressionRatio({}), 0.0);
        QVERIFY(WhisperWindowDecoder::compressionRatio(
                    " The quick brown fox jumps over the lazy dog.") < 2.4);
        std::string repeated;
        for (int i = 0; i < 40; ++i)
            repeated += " thank you";
        // The text is 40 times 10 bytes, so a ratio above 2.4 means that the 400 bytes shrink to
        // fewer than 167.
        QVERIFY(WhisperWindowDecoder::compressionRatio(repeated) > 2.4);
    }

    void languageDetection_data() {
        QTest::addColumn<QString>("language");
        QTest::newRow("none given") << QString();
        QTest::newRow("not a Whisper language") << QStringLiteral("ga");
    }
    void languageDetection() {
        QFETCH(QString, language);
        auto options = exactGreedyOptions();
        // The empty row becomes an absent option, while "ga" is passed on as given; both must end
        // in a language chosen by the engine.
        options.language = language.isEmpty() ? std::nullopt : std::optional(language);
        const auto result = m_recognizer->transcribe(m_audio, options, CancellationToken());
        QVERIFY(result.transcription);
        const WhisperTokenizer tokenizer(m_file->vocabulary(), m_model->hparams.vocabularySize);
        // Checks only that the tokenizer knows the reported language, because which one random
        // weights favour has no meaning.
        QVERIFY(tokenizer.languageToken(result.transcription->language));
    }

    void cancellation() {
        CancellationToken cancel;
        // Cancelled before the call, so the outcome does not depend on timing.
        cancel.cancel();
        const auto result = m_recognizer->transcribe(m_audio, exactGreedyOptions(), cancel);
        QCOMPARE(result.error, std::optional(WhisperRecognizerError::cancelled));
        QVERIFY(!result.transcription);

        WhisperDecoder decoder(*m_model, m_pool);
        decoder.setAudio(m_encoded);
        const WhisperTokenizer tokenizer(m_file->vocabulary(), m_model->hparams.vocabularySize);
        WhisperWindowDecoder windowDecoder(decoder, tokenizer);
        // Below the recognizer there is no error code: a cancelled decode returns an empty
        // optional.
        QVERIFY(!windowDecoder.decode(std::nullopt, exactGreedyOptions(), cancel));
    }

    // Audio over 30 s is decoded window by window, each giving its own segment.
    void longAudio() {
        std::vector<float> samples;
        // Each pass adds 48000 samples until there are at least 640000, so 14 copies make 672000,
        // or 42 s: one full 30 s window and one of 12 s. The loop ends only because initTestCase
        // has checked that m_audio is not empty.
        while (samples.size() < 40 * 16000)
            samples.insert(samples.end(), m_audio.begin(), m_audio.end());
        auto options = exactGreedyOptions();
        // Three tokens a window are enough to count segments and keep the run short.
        options.sampleLength = 3;
        const auto result = m_recognizer->transcribe(samples, options, CancellationToken());
        QVERIFY(result.transcription);
        QCOMPARE(result.transcription->segments.size(), size_t{2});
    }

    void emptyAudio() {
        // No samples is a valid input that gives an empty transcription, not an error.
        const auto result = m_recognizer->transcribe({}, exactGreedyOptions(), CancellationToken());
        QVERIFY(result.transcription);
        QVERIFY(result.transcription->segments.empty());
    }
};

// Creates a QCoreApplication, so the test needs no display. The moc output is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestWhisperEngine)
#include "tst_WhisperEngine.moc"
