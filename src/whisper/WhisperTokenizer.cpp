#include "whisper/WhisperTokenizer.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

// Whisper's languages in token order; large-v3 adds Cantonese as the 100th.
constexpr std::array<std::string_view, 100> Languages = {
    "en", "zh", "de", "es",  "ru", "ko", "fr", "ja", "pt", "tr", "pl", "ca", "nl", "ar", "sv",
    "it", "id", "hi", "fi",  "vi", "he", "uk", "el", "ms", "cs", "ro", "da", "hu", "ta", "no",
    "th", "ur", "hr", "bg",  "lt", "la", "mi", "ml", "cy", "sk", "te", "fa", "lv", "bn", "sr",
    "az", "sl", "kn", "et",  "mk", "br", "eu", "is", "hy", "ne", "mn", "bs", "kk", "sq", "sw",
    "gl", "mr", "pa", "si",  "km", "sn", "yo", "so", "af", "oc", "ka", "be", "tg", "sd", "gu",
    "am", "yi", "lo", "uz",  "fo", "ht", "ps", "tk", "nn", "mt", "sa", "lb", "my", "bo", "tl",
    "mg", "as", "tt", "haw", "ln", "ha", "ba", "jw", "su", "yue"};

// The English-only byte-pair vocabulary has 50256 text tokens; the multilingual one 50257.
// After them come end of text, start of transcript, the language tokens and the task tokens.
constexpr int EnglishEndOfText = 50256;
constexpr int TokensBeforeLanguages = 51765;
constexpr std::string_view Replacement = "\xef\xbf\xbd";

// The first 256 tokens are the single bytes in byte-level BPE order: the printable Latin-1
// bytes first, then the others ascending. ggml files store the non-ASCII ones of them as U+FFFD,
// so their bytes come from this order.
std::array<char, 256> singleByteTokens() {
    std::array<char, 256> bytes{};
    std::array<bool, 256> printable{};
    int next = 0;
    for (const auto& [first, last] :
         {std::pair{0x21, 0x7e}, std::pair{0xa1, 0xac}, std::pair{0xae, 0xff}}) {
        for (int byte = first; byte <= last; ++byte) {
            printable[static_cast<size_t>(byte)] = true;
            bytes[static_cast<size_t>(next++)] = static_cast<char>(byte);
        }
    }
    for (int byte = 0; byte < 256; ++byte) {
        if (!printable[static_cast<size_t>(byte)])
            bytes[static_cast<size_t>(next++)] = static_cast<char>(byte);
    }
    return bytes;
}

} // namespace

WhisperTokenizer::WhisperTokenizer(std::vector<std::string> vocabulary, int vocabularySize)
    : m_vocabulary(std::move(vocabulary))
    , m_vocabularySize(vocabularySize)
    , m_multilingual(vocabularySize >= 51865) {
    m_endOfText = EnglishEndOfText + (m_multilingual ? 1 : 0);
    const int languages = vocabularySize - TokensBeforeLanguages - (m_multilingual ? 1 : 0);
    m_languageCount =
        m_multilingual ? std::clamp(languages, 0, static_cast<int>(Languages.size())) : 0;
    // Task tokens follow the languages: with 99 languages translate is 50358 (multilingual) or
    // 50357 (English-only, which keeps the language slots unused).
    m_translate = m_multilingual ? startOfTranscript() + 1 + languages : 50357;
    const auto space =
        std::find(m_vocabulary.begin(),
                  m_vocabulary.begin() + std::min<ptrdiff_t>(m_endOfText, std::ssize(m_vocabulary)),
                  std::string(" "));
    if (space != m_vocabulary.end())
        m_blank = static_cast<int>(space - m_vocabulary.begin());
    const auto single = singleByteTokens();
    for (size_t id = 0; id < std::min<size_t>(single.size(), m_vocabulary.size()); ++id) {
        if (m_vocabulary[id] == Replacement)
            m_vocabulary[id] = std::string(1, single[id]);
    }
}

std::optional<int> WhisperTokenizer::languageToken(const QString& code) const {
    const std::string wanted = code.toStdString();
    for (int i = 0; i < m_languageCount; ++i) {
        if (Languages[static_cast<size_t>(i)] == wanted)
            return startOfTranscript() + 1 + i;
    }
    return std::nullopt;
}

std::optional<QString> WhisperTokenizer::languageCode(int token) const {
    const int index = token - startOfTranscript() - 1;
    if (index < 0 || index >= m_languageCount)
        return std::nullopt;
    const std::string_view code = Languages[static_cast<size_t>(index)];
    return QString::fromLatin1(code.data(), static_cast<qsizetype>(code.size()));
}

std::string WhisperTokenizer::bytes(const std::vector<int>& tokens) const {
    std::string text;
    for (const int token : tokens) {
        if (token >= 0 && token < m_endOfText && token < std::ssize(m_vocabulary))
            text += m_vocabulary[static_cast<size_t>(token)];
    }
    return text;
}

QString WhisperTokenizer::decode(const std::vector<int>& tokens) const {
    const std::string text = bytes(tokens);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
