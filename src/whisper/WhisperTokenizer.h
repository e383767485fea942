#pragma once

#include <QString>

#include <optional>
#include <string>
#include <vector>

// The tokens of a Whisper model: the special tokens, placed from the vocabulary size as Whisper
// places them (English-only and multilingual models, 99 or 100 languages), the language tokens,
// and decoding of text tokens to UTF-8 by joining their bytes.
class WhisperTokenizer {
public:
    WhisperTokenizer(std::vector<std::string> vocabulary, int vocabularySize);

    [[nodiscard]] bool isMultilingual() const { return m_multilingual; }
    [[nodiscard]] int vocabularySize() const { return m_vocabularySize; }
    [[nodiscard]] int languageCount() const { return m_languageCount; }

    [[nodiscard]] int endOfText() const { return m_endOfText; }
    [[nodiscard]] int startOfTranscript() const { return m_endOfText + 1; }
    // The task tokens: translate, transcribe, start of LM, start of previous, no speech, no
    // timestamps; then the timestamps.
    [[nodiscard]] int transcribe() const { return m_translate + 1; }
    [[nodiscard]] int noSpeech() const { return m_translate + 4; }
    [[nodiscard]] int noTimestamps() const { return m_translate + 5; }
    [[nodiscard]] int timestampBegin() const { return m_translate + 6; }
    // The token of a single space, whose suppression at the start keeps windows from opening
    // blank; nothing when the vocabulary has none.
    [[nodiscard]] std::optional<int> blank() const { return m_blank; }

    // The language token of an ISO 639-1 code, nothing when the model has no such language.
    [[nodiscard]] std::optional<int> languageToken(const QString& code) const;
    // The code of a language token, nothing for other tokens.
    [[nodiscard]] std::optional<QString> languageCode(int token) const;

    // The text of the tokens; special tokens are skipped. Invalid UTF-8 is replaced.
    [[nodiscard]] QString decode(const std::vector<int>& tokens) const;
    // The raw bytes of the text tokens.
    [[nodiscard]] std::string bytes(const std::vector<int>& tokens) const;

private:
    std::vector<std::string> m_vocabulary;
    int m_vocabularySize;
    bool m_multilingual;
    int m_languageCount;
    int m_endOfText;
    int m_translate;
    std::optional<int> m_blank;
};
