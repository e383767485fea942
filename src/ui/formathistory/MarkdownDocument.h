#pragma once

#include "ui/formathistory/MarkdownBudget.h"
#include "ui/formathistory/MarkdownTheme.h"

#include <QString>
#include <QTextDocument>
#include <QTextFormat>
#include <QUrl>

#include <memory>

// Markdown (GitHub's dialect, parsed by cmark-gfm) laid into a QTextDocument with a theme.
// Nothing is loaded: images show their alt text, raw HTML shows as text, and only http, https
// and mailto links are anchors. Reentrant: documents may be built on any thread.
namespace MarkdownDocument {

// Frames that the view paints behind: the value of `frameKindProperty` on a frame's format.
enum class FrameKind { quote = 1, codeBlock = 2 };
inline constexpr int frameKindProperty = QTextFormat::UserProperty + 1;

// Block quotes nested deeper than this continue in the innermost quote.
inline constexpr int maxQuoteDepth = 8;

// The document of the text; nothing when its parsed tree is over a bound of MarkdownBudget,
// which is checked before the document is begun.
std::unique_ptr<QTextDocument> build(const QString& markdown, const MarkdownTheme& theme);
// What the text's parsed tree holds.
MarkdownBudget::TreeCost treeCost(const QString& markdown);

// http, https and mailto.
bool isOpenableLink(const QUrl& url);

} // namespace MarkdownDocument
