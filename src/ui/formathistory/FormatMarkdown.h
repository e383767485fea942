#pragma once

#include <QString>

// Format results as Markdown.
namespace FormatMarkdown {

// Turns every line that starts (after spaces and tabs) with a typographic bullet (• ‣ ● ▪ ∙ ·)
// into a "- " list item, dropping the spaces after the bullet; every other line stays as it
// is. Lines end at line feeds that no carriage return precedes.
QString normalizeBullets(const QString& text);

} // namespace FormatMarkdown
