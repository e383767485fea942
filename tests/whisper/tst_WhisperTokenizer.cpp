/*
 * Checks how a tokenizer built from a vocabulary and a vocabulary size numbers its special tokens,
 * maps language codes to ids and back, and turns token ids into text. Two vocabulary files are
 * opened once before the tests and shared by them. The tests build their own tokenizers on top,
 * often passing a size other than the file's own to select a model layout.
 */
#include "support/TestSupport.h"
#include "whisper/GgmlModelFile.h"
#include "whisper/WhisperTokenizer.h"

#include <QTest>

#include <algorithm>

// Special tokens, languages and decoding on the real vocabularies.
class TestWhisperTokenizer : public QObject {
    Q_OBJECT

    std::unique_ptr<GgmlModelFile> m_multilingual;
    std::unique_ptr<GgmlModelFile> m_english;

    // Linear search for the first exact match. A text that is absent yields the vocabulary's size
    // rather than an error, so callers must pass pieces known to exist.
    int tokenOf(const std::string& text) const {
        const auto& vocabulary = m_multilingual->vocabulary();
        return static_cast<int>(std::find(vocabulary.begin(), vocabulary.end(), text) -
                                vocabulary.begin());
    }

private slots:
    void initTestCase() {
        m_multilingual =
            GgmlModelFile::open(TestSupport::testData(QStringLiteral("ggml-tiny-vocab-only.bin")))
                .file;
        m_english = GgmlModelFile::open(
                        TestSupport::testData(QStringLiteral("ggml-tiny.en-vocab-only.bin")))
                        .file;
        // When this fails, Qt Test runs none of the test functions, so they can dereference both
        // pointers unchecked.
        QVERIFY(m_multilingual && m_english);
    }

    void specialTokens_data() {
        QTest::addColumn<int>("vocabularySize");
        QTest::addColumn<bool>("multilingual");
        QTest::addColumn<int>("endOfText");
        QTest::addColumn<int>("transcribe");
        QTest::addColumn<int>("noSpeech");
        QTest::addColumn<int>("noTimestamps");
        QTest::addColumn<int>("languages");
        // Ids here sit one below the multilingual row, although no languages are reported:
        // transcribe is still 101 above start of transcript (50358 - 50257, against 50359 -
        // 50258). The hundredth language of large-v3 widens that gap to 102.
        QTest::newRow("English-only") << 51864 << false << 50256 << 50358 << 50361 << 50362 << 0;
        QTest::newRow("multilingual") << 51865 << true << 50257 << 50359 << 50362 << 50363 << 99;
        QTest::newRow("large-v3") << 51866 << true << 50257 << 50360 << 50363 << 50364 << 100;
    }
    void specialTokens() {
        QFETCH(int, vocabularySize);
        QFETCH(bool, multilingual);
        QFETCH(int, endOfText);
        QFETCH(int, transcribe);
        QFETCH(int, noSpeech);
        QFETCH(int, noTimestamps);
        QFETCH(int, languages);
        // Every row uses the multilingual vocabulary, so the differing ids can come only from the
        // size argument.
        const WhisperTokenizer tokenizer(m_multilingual->vocabulary(), vocabularySize);
        QCOMPARE(tokenizer.isMultilingual(), multilingual);
        QCOMPARE(tokenizer.endOfText(), endOfText);
        QCOMPARE(tokenizer.startOfTranscript(), endOfText + 1);
        QCOMPARE(tokenizer.transcribe(), transcribe);
        QCOMPARE(tokenizer.noSpeech(), noSpeech);
        QCOMPARE(tokenizer.noTimestamps(), noTimestamps);
        QCOMPARE(tokenizer.timestampBegin(), noTimestamps + 1);
        QCOMPARE(tokenizer.languageCount(), languages);
        QCOMPARE(tokenizer.blank(), std::optional<int>(220));
    }

    void languages() {
        const WhisperTokenizer tokenizer(m_multilingual->vocabulary(), 51865);
        QCOMPARE(tokenizer.languageToken(QStringLiteral("en")), std::optional<int>(50259));
        QCOMPARE(tokenizer.languageToken(QStringLiteral("de")), std::optional<int>(50261));
        QCOMPARE(tokenizer.languageToken(QStringLiteral("be")), std::optional<int>(50330));
        QCOMPARE(tokenizer.languageToken(QStringLiteral("su")), std::optional<int>(50357));
        QCOMPARE(tokenizer.languageCode(50261), std::optional<QString>(QStringLiteral("de")));
        // With 99 languages from 50259 on, the last is 50357, so this id is one past the end.
        QCOMPARE(tokenizer.languageCode(50358), std::nullopt);
        // Codes that Whisper lacks, Cantonese before large-v3, and codes in other spellings.
        for (const char* code : {"ga", "yue", "EN", "en-US", ""})
            QCOMPARE(tokenizer.languageToken(QString::fromLatin1(code)), std::nullopt);
        // The extra language takes id 50358, which names no language in the smaller layout.
        const WhisperTokenizer largeV3(m_multilingual->vocabulary(), 51866);
        QCOMPARE(largeV3.languageToken(QStringLiteral("yue")), std::optional<int>(50358));
        const WhisperTokenizer english(m_english->vocabulary(), 51864);
        QCOMPARE(english.languageToken(QStringLiteral("en")), std::nullopt);
    }

    // The codes of the language catalogue that Whisper knows; Irish ("ga") is not among them.
    void catalogueLanguages() {
        const WhisperTokenizer tokenizer(m_multilingual->vocabulary(), 51865);
        const QStringList codes =
            QStringLiteral("en es fr de it pt nl ru pl sv no da fi el cs hu ro uk bg hr "
                           "sr sk sl ca gl eu cy et lv lt sq mk mt is be hi bn ta te mr "
                           "gu kn ml pa ur as sa sd ne")
                .split(QLatin1Char(' '));
        // QVERIFY2 returns at the first missing code and prints it.
        for (const QString& code : codes)
            QVERIFY2(tokenizer.languageToken(code), qPrintable(code));
        QVERIFY(!tokenizer.languageToken(QStringLiteral("ga")));
    }

    void decodesBytePieces() {
        const WhisperTokenizer tokenizer(m_multilingual->vocabulary(), 51865);
        // "é" split over the single-byte tokens of 0xC3 (127) and 0xA9 (102), which the file
        // stores as U+FFFD; special tokens in between are skipped.
        constexpr int LeadByte = 127;
        constexpr int ContinuationByte = 102;
        QCOMPARE(m_multilingual->vocabulary()[LeadByte], std::string("\xef\xbf\xbd"));
        // The bytes must be joined across tokens before UTF-8 conversion. Converting each token
        // alone would give two replacement characters instead of one "é".
        const std::vector<int> tokens{tokenOf(" caf"),  LeadByte,       tokenizer.noTimestamps(),
                                      ContinuationByte, tokenOf(" ok"), tokenizer.endOfText()};
        QCOMPARE(tokenizer.decode(tokens), QStringLiteral(" caf\u00e9 ok"));
        // Id 188 stands for byte zero, which must stay in the result instead of ending the string.
        QCOMPARE(tokenizer.decode({tokenOf("\xc3\xa9"), 188}), QStringLiteral("\u00e9") + QChar(0));
        // A lone lead byte becomes a replacement character, never a crash.
        QCOMPARE(tokenizer.decode({LeadByte}), QStringLiteral("\ufffd"));
        // Ids below zero or beyond the vocabulary add nothing to the text.
        QCOMPARE(tokenizer.decode({-1, 999999}), QString());
        const WhisperTokenizer english(m_english->vocabulary(), 51864);
        QCOMPARE(english.decode({50256}), QString()); // "<|endoftext|>" in the stored vocabulary
    }
};

// Runs on a QCoreApplication, so no display is needed. The moc include below is required because
// the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestWhisperTokenizer)
#include "tst_WhisperTokenizer.moc"
