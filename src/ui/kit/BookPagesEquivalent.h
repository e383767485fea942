#pragma once

#include <QString>

#include <optional>

// A word count told as pages of a book at 250 words a page: "≈ 4,000 pages of a book";
// nothing below 250 words.
std::optional<QString> bookPagesEquivalent(qint64 words);
