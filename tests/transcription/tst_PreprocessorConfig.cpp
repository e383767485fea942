/*
 * Pins down how a preprocessor configuration is read from JSON, written back and handed to the
 * filter bank extractor. One complete, valid object is the base: it must decode to the expected
 * numbers and survive a round trip, while the refusal rows change a single member of it, or
 * replace the whole input, and compare the error text. decode returns a variant, so a test checks
 * which alternative it holds before reading it.
 */
#include "transcription/MelFilterbankExtractor.h"
#include "transcription/PreprocessorConfig.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

// Twelve of these thirteen members belong to the configuration; model_name is extra, to show that
// an unknown member does not make decoding fail. The lists are far shorter than win_length and
// n_fft_bins suggest (3 values against 400, 2 against 257), so these tests rely on decode
// accepting lists whose lengths differ from the counts.
QJsonObject validJson() {
    return QJsonObject{{"n_fft", 512},
                       {"hop_length", 160},
                       {"win_length", 400},
                       {"n_mels", 2},
                       {"n_fft_bins", 257},
                       {"sample_rate", 16000},
                       {"preemphasis", 0.97},
                       {"reflect_pad", 1},
                       {"log_epsilon", 5.96e-8},
                       {"std_epsilon", 1e-5},
                       {"window", QJsonArray{0.0, 0.5, 1.0}},
                       {"mel_filterbank", QJsonArray{QJsonArray{0.25, 0.75}, QJsonArray{1.0, 0.0}}},
                       {"model_name", "ignored"}};
}

QByteArray bytesOf(const QJsonObject& object) {
    return QJsonDocument(object).toJson();
}

} // namespace

// Qt Test calls a slot ending in _data first, then runs the slot of the same name once for each
// row it added.
class TestPreprocessorConfig : public QObject {
    Q_OBJECT
private slots:
    void decodesEveryMemberAndWritesThemBack() {
        const auto decoded = PreprocessorConfig::decode(bytesOf(validJson()));
        QVERIFY(std::holds_alternative<PreprocessorConfig>(decoded));
        const PreprocessorConfig config = std::get<PreprocessorConfig>(decoded);
        QCOMPARE(config.nFft, 512);
        QCOMPARE(config.hopLength, 160);
        QCOMPARE(config.winLength, 400);
        QCOMPARE(config.nMels, 2);
        QCOMPARE(config.nFftBins, 257);
        QCOMPARE(config.sampleRate, 16000);
        QCOMPARE(config.preemphasis, 0.97f);
        QCOMPARE(config.reflectPad, 1);
        QCOMPARE(config.logEpsilon, 5.96e-8f);
        QCOMPARE(config.stdEpsilon, 1e-5f);
        QCOMPARE(config.window, (QList<float>{0.0f, 0.5f, 1.0f}));
        QCOMPARE(config.melFilterbank, (QList<QList<float>>{{0.25f, 0.75f}, {1.0f, 0.0f}}));

        const QJsonObject written = QJsonDocument::fromJson(config.encode()).object();
        // Thirteen members went in and twelve come out, because encode writes what the
        // configuration holds and model_name was dropped on decoding.
        QCOMPARE(written.size(), 12);
        QVERIFY(!written.contains("model_name"));
        // Comparing whole configurations also shows that the float members come through the JSON
        // text without losing precision.
        const auto again = PreprocessorConfig::decode(config.encode());
        QVERIFY(std::holds_alternative<PreprocessorConfig>(again));
        QCOMPARE(std::get<PreprocessorConfig>(again), config);

        const MelFilterbankExtractor extractor(config);
        QCOMPARE(extractor.config(), config);
    }

    void refusesWhatDoesNotFit_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("error");
        // Each call starts from a fresh valid object, so the named member is the sole possible
        // cause of the refusal.
        const auto with = [](const char* name, const QJsonValue& value) {
            QJsonObject object = validJson();
            // Undefined means "leave this member out", which lets the same helper build both the
            // missing-member row and the wrong-value rows.
            if (value.isUndefined())
                object.remove(QLatin1String(name));
            else
                object.insert(QLatin1String(name), value);
            return bytesOf(object);
        };
        QTest::newRow("no mel_filterbank") << with("mel_filterbank", QJsonValue::Undefined)
                                           << "member \"mel_filterbank\" is missing";
        QTest::newRow("reflect_pad a Boolean")
            << with("reflect_pad", true) << "member \"reflect_pad\" is not a whole number";
        QTest::newRow("n_fft a fraction")
            << with("n_fft", 512.5) << "member \"n_fft\" is not a whole number";
        QTest::newRow("sample_rate a string")
            << with("sample_rate", "16000") << "member \"sample_rate\" is not a whole number";
        // 1e19 has no fraction, but it is above the largest signed 64-bit integer, about 9.22e18,
        // so it has to be refused rather than converted.
        QTest::newRow("hop_length beyond 64 bits")
            << with("hop_length", 1e19) << "member \"hop_length\" is not a whole number";
        QTest::newRow("preemphasis null")
            << with("preemphasis", QJsonValue::Null)
            << "member \"preemphasis\" is not a number a float can hold";
        // 1e300 is a valid double, yet a float ends near 3.4e38 and would turn it into infinity.
        QTest::newRow("log_epsilon beyond a float")
            << with("log_epsilon", 1e300)
            << "member \"log_epsilon\" is not a number a float can hold";
        QTest::newRow("window an object")
            << with("window", QJsonObject{}) << "member \"window\" is not a list of numbers";
        // The list itself is fine here and its second element is not, so the message is the one
        // for a bad number, not the one for a bad list.
        QTest::newRow("window holding a string")
            << with("window", QJsonArray{0.5, "1"})
            << "member \"window\" is not a number a float can hold";
        // The outer array is accepted and its first element fails, as a row of the filter bank
        // must be a list itself.
        QTest::newRow("filter bank of numbers")
            << with("mel_filterbank", QJsonArray{0.5, 1.0})
            << "member \"mel_filterbank\" is not a list of numbers";
        QTest::newRow("a list") << QByteArray("[]") << "not a JSON object";
        QTest::newRow("not JSON") << QByteArray("{\"n_fft\": ") << "";
    }
    void refusesWhatDoesNotFit() {
        QFETCH(QByteArray, json);
        QFETCH(QString, error);
        const auto decoded = PreprocessorConfig::decode(json);
        QVERIFY(std::holds_alternative<QString>(decoded));
        // A row with an empty error text asks just for a refusal, which keeps the JSON parser's
        // own wording out of the test.
        if (!error.isEmpty())
            QCOMPARE(std::get<QString>(decoded), error);
    }

    // A length the FFT is not set up for still makes an extractor that keeps its configuration.
    void anyFftLengthMakesAnExtractor_data() {
        QTest::addColumn<qint64>("nFft");
        QTest::newRow("power of two") << qint64(512);
        QTest::newRow("not a power of two") << qint64(400);
        QTest::newRow("zero") << qint64(0);
        QTest::newRow("negative") << qint64(-512);
        // 2^40 does not fit in 32 bits; cut down to them it would become 0, so this row also shows
        // that the length is kept as a 64-bit number.
        QTest::newRow("huge") << (qint64(1) << 40);
    }
    void anyFftLengthMakesAnExtractor() {
        QFETCH(qint64, nFft);
        PreprocessorConfig config;
        config.nFft = nFft;
        // Construction is the real step under test: a crash or failed allocation here would end
        // the test before the comparison is reached.
        const MelFilterbankExtractor extractor(config);
        QCOMPARE(extractor.config().nFft, nFft);
    }
};

QTEST_GUILESS_MAIN(TestPreprocessorConfig)
#include "tst_PreprocessorConfig.moc"
