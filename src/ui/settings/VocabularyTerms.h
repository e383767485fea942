#pragma once

#include <QStringList>

#include <optional>

// Editing the custom vocabulary: an ordered list of exact, case-sensitive terms.
namespace VocabularyTerms {

// The vocabulary after adding an entry of terms separated by commas or line breaks (each
// trimmed, empty ones dropped; terms already present skipped, repeats within the entry kept);
// nothing when the entry holds no term at all.
std::optional<QStringList> add(const QStringList& vocabulary, const QString& entry);
// The vocabulary without any entry equal to the term.
QStringList remove(const QStringList& vocabulary, const QString& term);

} // namespace VocabularyTerms
