#pragma once

#include <QString>

#include <optional>

// Word counts and the script-based language guess of transcripts.
namespace TextAnalysis {

// Maximal runs of user-perceived characters whose first code point is not white space (line
// breaks included). Punctuation does not separate words.
qint64 wordCount(const QString& text);

// The language of a text from the scripts of its first 500 characters: "hi", "bn", "pa",
// "gu", "or", "ta", "te", "kn", "ml" by their Indian scripts, "ur" for Arabic script, "en"
// for mostly ASCII letters; nothing when no script is strong enough.
std::optional<QString> detectLanguage(const QString& text);

} // namespace TextAnalysis
