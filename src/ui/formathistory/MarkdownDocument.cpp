/*
 * Turns Markdown into a QTextDocument in three steps: cmark-gfm parses the text into a node tree,
 * costOf counts that tree against the bounds of MarkdownBudget, and Builder walks it and writes
 * blocks, lists, frames and tables through a single cursor. Builder keeps the nesting on its own
 * stacks, so whatever enter pushes for a container node, exit has to pop. The flag m_blockFresh
 * ties its methods together: it tells whether the cursor stands in an empty block that the next
 * content may take over.
 */
#include "ui/formathistory/MarkdownDocument.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

#include <algorithm>
#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>
#include <cstring>
#include <mutex>
#include <vector>

namespace MarkdownDocument {

namespace {

// cmark-gfm's extensions are registered once per process; the registry is not thread-safe.
void registerExtensions() {
    // call_once also makes a second thread wait until the first has finished registering, so parse
    // finds the extensions in place whichever thread gets here first.
    static std::once_flag once;
    std::call_once(once, [] { cmark_gfm_core_extensions_ensure_registered(); });
}

// Owns the parser and the tree it produced. The tree belongs to the caller once
// cmark_parser_finish has returned it, so both are freed here. Pass it by unique_ptr: a copy would
// free the two pointers twice.
struct Parsed {
    cmark_parser* parser = nullptr;
    cmark_node* document = nullptr;

    ~Parsed() {
        if (document)
            cmark_node_free(document);
        if (parser)
            cmark_parser_free(parser);
    }
};

// Compares by name because node types of the extensions are registered at run time and have no
// constant that a switch could use.
bool hasType(cmark_node* node, const char* name) {
    return std::strcmp(cmark_node_get_type_string(node), name) == 0;
}

// A node without a literal gives null, which becomes an empty string. The text is copied, so it
// may outlive the tree.
QString literal(cmark_node* node) {
    const char* text = cmark_node_get_literal(node);
    return text ? QString::fromUtf8(text) : QString();
}

// Counts direct children; on a table these are its rows, the header row included.
int childCount(cmark_node* node) {
    int count = 0;
    for (cmark_node* child = cmark_node_first_child(node); child; child = cmark_node_next(child))
        ++count;
    return count;
}

std::unique_ptr<Parsed> parse(const QString& markdown) {
    registerExtensions();
    auto parsed = std::make_unique<Parsed>();
    parsed->parser = cmark_parser_new(CMARK_OPT_DEFAULT);
    // Extensions have to be attached before the text is fed, since they take part in the parsing.
    // One that is not registered is skipped, and its syntax then stays ordinary text.
    for (const char* name : {"table", "strikethrough", "autolink", "tasklist"})
        if (cmark_syntax_extension* extension = cmark_find_syntax_extension(name))
            cmark_parser_attach_syntax_extension(parsed->parser, extension);
    const QByteArray utf8 = markdown.toUtf8();
    cmark_parser_feed(parsed->parser, utf8.constData(), std::size_t(utf8.size()));
    parsed->document = cmark_parser_finish(parsed->parser);
    return parsed;
}

// Nodes the iterator enters without leaving: they hold no other node.
bool isLeaf(cmark_node* node) {
    // This list has to match the node types for which cmark's iterator sends no exit event. costOf
    // raises its depth for the others and lowers it on exit, so a leaf missing here would leave
    // the depth too high for the rest of the walk.
    switch (cmark_node_get_type(node)) {
    case CMARK_NODE_HTML_BLOCK:
    case CMARK_NODE_THEMATIC_BREAK:
    case CMARK_NODE_CODE_BLOCK:
    case CMARK_NODE_TEXT:
    case CMARK_NODE_SOFTBREAK:
    case CMARK_NODE_LINEBREAK:
    case CMARK_NODE_CODE:
    case CMARK_NODE_HTML_INLINE:
        return true;
    default:
        return false;
    }
}

bool isInlineMark(cmark_node* node) {
    switch (cmark_node_get_type(node)) {
    case CMARK_NODE_EMPH:
    case CMARK_NODE_STRONG:
    case CMARK_NODE_CODE:
    case CMARK_NODE_LINK:
        return true;
    default:
        // Strikethrough comes from an extension, so it is recognised by its name.
        return hasType(node, "strikethrough");
    }
}

// One walk over the tree; stops counting once a figure is over its bound.
MarkdownBudget::TreeCost costOf(cmark_node* root) {
    // When a bound is passed, the figures returned are those reached so far, not the totals of the
    // whole tree; they are still enough for fits to refuse it.
    MarkdownBudget::TreeCost cost;
    // Containers entered and not yet left. For a document holding one paragraph with one text, the
    // depth goes 1, 2, 3 while open goes 1, 2, 2.
    qsizetype open = 0;
    cmark_iter* iter = cmark_iter_new(root);
    cmark_event_type event;
    while ((event = cmark_iter_next(iter)) != CMARK_EVENT_DONE && MarkdownBudget::fits(cost)) {
        cmark_node* node = cmark_iter_get_node(iter);
        if (event == CMARK_EVENT_EXIT) {
            --open;
            continue;
        }
        ++cost.nodes;
        cost.depth = std::max(cost.depth, open + 1);
        if (!isLeaf(node))
            ++open;
        if (isInlineMark(node))
            ++cost.inlineMarks;
        // The same rows × columns that enterTable will allocate, with the same minimum of one. A
        // table of 3 columns with a header and 4 rows counts 3 × 5 = 15 cells.
        if (hasType(node, "table"))
            cost.tableCells +=
                qsizetype(std::max<int>(1, cmark_gfm_extensions_get_table_columns(node))) *
                std::max(1, childCount(node));
    }
    cmark_iter_free(iter);
    return cost;
}

// Walks the parsed tree without recursion and writes it through one cursor.
class Builder {
public:
    // The first entry of m_chars is the body format and has no matching pop, so m_chars.back() is
    // valid throughout the walk. The document and the theme must outlive the builder.
    Builder(QTextDocument& document, const MarkdownTheme& theme)
        : m_theme(theme)
        , m_cursor(&document) {
        QTextCharFormat base;
        base.setFontPointSize(theme.points(theme.textSize));
        base.setForeground(theme.text);
        m_chars.push_back(base);
    }

    // Leaf nodes get an enter event without an exit, so their cases in enter must finish their
    // work at once and leave nothing on a stack.
    void walk(cmark_node* root) {
        cmark_iter* iter = cmark_iter_new(root);
        cmark_event_type event;
        while ((event = cmark_iter_next(iter)) != CMARK_EVENT_DONE) {
            cmark_node* node = cmark_iter_get_node(iter);
            if (event == CMARK_EVENT_ENTER)
                enter(node);
            else
                exit(node);
        }
        cmark_iter_free(iter);
    }

private:
    // One open list. The QTextList is created with the first item's block, because Qt makes a list
    // out of an existing block. itemPending marks an item that has been entered but has no block
    // to carry its marker yet.
    struct ListLevel {
        QTextListFormat format;
        QTextList* list = nullptr;
        bool itemPending = false;
        QString itemPrefix; // the check box of a task item
    };
    // Row and column start at -1 because enterRow and enterCell step forward before they use them.
    struct TableLevel {
        QTextTable* table = nullptr;
        int row = -1;
        int column = -1;
    };

    void enter(cmark_node* node) {
        switch (cmark_node_get_type(node)) {
        case CMARK_NODE_PARAGRAPH:
            startBlock(paragraphFormat());
            break;
        case CMARK_NODE_HEADING:
            enterHeading(cmark_node_get_heading_level(node));
            break;
        case CMARK_NODE_BLOCK_QUOTE:
            enterQuote();
            break;
        case CMARK_NODE_LIST:
            enterList(node);
            break;
        case CMARK_NODE_ITEM:
            enterItem(node);
            break;
        case CMARK_NODE_CODE_BLOCK:
            insertCodeBlock(literal(node));
            break;
        case CMARK_NODE_HTML_BLOCK:
            startBlock(paragraphFormat());
            // An HTML block's literal ends with a newline, which would add an empty block after
            // the text.
            insertText(literal(node).chopped(literal(node).endsWith(u'\n') ? 1 : 0));
            break;
        case CMARK_NODE_THEMATIC_BREAK:
            insertRule();
            break;
        case CMARK_NODE_TEXT:
        case CMARK_NODE_HTML_INLINE:
            insertText(literal(node));
            break;
        case CMARK_NODE_SOFTBREAK:
            // A line break in the source that is not a hard break joins the two lines with a
            // space.
            insertText(QStringLiteral(" "));
            break;
        case CMARK_NODE_LINEBREAK:
            // The separator breaks the line inside the same block, so no paragraph margins come
            // between the two parts.
            insertText(QString(QChar::LineSeparator));
            break;
        case CMARK_NODE_CODE:
            insertText(literal(node), inlineCodeFormat());
            break;
        case CMARK_NODE_EMPH:
            pushChars([](QTextCharFormat& f) { f.setFontItalic(true); });
            break;
        case CMARK_NODE_STRONG:
            pushChars([](QTextCharFormat& f) { f.setFontWeight(QFont::DemiBold); });
            break;
        case CMARK_NODE_LINK:
            enterLink(QUrl(QString::fromUtf8(cmark_node_get_url(node))));
            break;
        default:
            enterExtension(node);
            break;
        }
    }

    // Mirrors enter: the node types that pushed a character format there pop one here. A new case
    // in enter that pushes needs its counterpart here or in exitExtension.
    void exit(cmark_node* node) {
        switch (cmark_node_get_type(node)) {
        case CMARK_NODE_HEADING:
        case CMARK_NODE_EMPH:
        case CMARK_NODE_STRONG:
        case CMARK_NODE_LINK:
            m_chars.pop_back();
            break;
        case CMARK_NODE_BLOCK_QUOTE:
            exitQuote();
            break;
        case CMARK_NODE_LIST:
            exitList();
            break;
        default:
            exitExtension(node);
            break;
        }
    }

    // Table, table row, table cell and strikethrough come from the extensions; images are
    // transparent, so their alt text shows.
    void enterExtension(cmark_node* node) {
        if (hasType(node, "table"))
            enterTable(node);
        else if (hasType(node, "table_header") || hasType(node, "table_row"))
            enterRow(node);
        else if (hasType(node, "table_cell"))
            enterCell();
        else if (hasType(node, "strikethrough"))
            pushChars([](QTextCharFormat& f) { f.setFontStrikeOut(true); });
    }

    // A header row pushed the bold format in enterRow and pops it here; a plain table_row pushed
    // nothing, so it must not pop.
    void exitExtension(cmark_node* node) {
        if (hasType(node, "table"))
            exitTable();
        else if (hasType(node, "table_header"))
            m_chars.pop_back();
        else if (hasType(node, "table_cell") || hasType(node, "strikethrough"))
            m_chars.pop_back();
    }

    // Changes a copy of the current format, so nested spans add up: strong inside emphasis is both
    // bold and italic, and popping returns to italic alone.
    template <typename Change> void pushChars(Change change) {
        QTextCharFormat format = m_chars.back();
        change(format);
        m_chars.push_back(format);
    }

    // Blocks in a list get a top margin and the indentation of the innermost list, which lines up
    // an item's later paragraphs with its first. Table cells get no margin, as the cell padding
    // already spaces them.
    QTextBlockFormat paragraphFormat() const {
        QTextBlockFormat format;
        if (!m_lists.empty()) {
            format.setTopMargin(m_theme.listItemTop);
            format.setIndent(m_lists.back().format.indent());
        } else if (m_tables.empty()) {
            format.setBottomMargin(m_theme.paragraphBottom);
        }
        return format;
    }

    // Makes the block the next content goes into: the empty block the cursor stands in
    // (document start, a new frame or cell, after a frame or table), else a new one.
    void startBlock(QTextBlockFormat format) {
        ListLevel* level = m_lists.empty() ? nullptr : &m_lists.back();
        const bool listItem = level && level->itemPending;
        // The list's own format indents its items, and Qt adds the block's indentation to that, so
        // keeping both would indent the item twice.
        if (listItem)
            format.setIndent(0);
        if (m_blockFresh)
            m_cursor.setBlockFormat(format);
        else
            m_cursor.insertBlock(format, m_chars.back());
        // Gives an empty block the current font too, so its height fits the text that would go
        // there.
        m_cursor.setBlockCharFormat(m_chars.back());
        m_blockFresh = false;
        if (!listItem)
            return;
        // Later items join the list made for the first one, which keeps the numbers of an ordered
        // list counting on.
        if (level->list)
            level->list->add(m_cursor.block());
        else
            level->list = m_cursor.createList(level->format);
        // Cleared before the check box is inserted, so that insertText does not start the item's
        // block again.
        level->itemPending = false;
        if (!level->itemPrefix.isEmpty())
            insertText(level->itemPrefix);
    }

    void insertText(const QString& text) { insertText(text, m_chars.back()); }

    void insertText(const QString& text, const QTextCharFormat& format) {
        // Text that reaches a pending item in a fresh block first makes that block the list item,
        // so the marker stands in front of the text.
        if (m_blockFresh && !m_lists.empty() && m_lists.back().itemPending)
            startBlock(paragraphFormat());
        m_cursor.insertText(text, format);
        m_blockFresh = false;
    }

    QTextCharFormat inlineCodeFormat() const {
        QTextCharFormat format = m_chars.back();
        format.setFontFamilies({m_theme.monospaceFamily});
        format.setFontFixedPitch(true);
        // Relative to the text around it: in body text of 10.125 points, a scale of 0.92 gives
        // 9.315 points; in a larger heading the code grows along.
        format.setFontPointSize(format.fontPointSize() * m_theme.codeScale);
        format.setBackground(m_theme.codeFill);
        return format;
    }

    void enterHeading(int level) {
        QTextBlockFormat block = paragraphFormat();
        QTextCharFormat chars = m_chars.back();
        // Levels 1 to 3 have an entry in the theme, at index level - 1; deeper levels keep the
        // surrounding size and margins and are set apart by weight alone.
        if (level >= 1 && level <= 3) {
            const MarkdownTheme::Heading& heading = m_theme.headings[level - 1];
            block.setTopMargin(heading.topMargin);
            block.setBottomMargin(heading.bottomMargin);
            chars.setFontPointSize(m_theme.points(heading.size));
            chars.setFontWeight(heading.weight);
        } else {
            chars.setFontWeight(QFont::DemiBold);
        }
        block.setHeadingLevel(level);
        // Pushed before startBlock, which takes the new block's character format from the top of
        // the stack.
        m_chars.push_back(chars);
        startBlock(block);
    }

    void enterLink(const QUrl& url) {
        pushChars([&](QTextCharFormat& f) {
            f.setForeground(m_theme.link);
            // A link with another scheme keeps the link colour but gets no anchor. The format is
            // pushed in both cases, because exit pops one for each link.
            if (isOpenableLink(url)) {
                f.setAnchor(true);
                f.setAnchorHref(url.toString(QUrl::FullyEncoded));
            }
        });
    }

    void enterQuote() {
        pushChars([&](QTextCharFormat& f) { f.setForeground(m_theme.quoteText); });
        // The first 8 nested quotes open a frame; a ninth finds m_quoteFrames at 8 and writes on
        // in the frame of the eighth. m_quoteOpened remembers the choice per quote, so that
        // exitQuote leaves just the frames that were opened.
        const bool framed = m_quoteFrames < maxQuoteDepth;
        m_quoteOpened.push_back(framed);
        if (!framed)
            return;
        ++m_quoteFrames;
        QTextFrameFormat format;
        format.setProperty(frameKindProperty, int(FrameKind::quote));
        format.setLeftMargin(m_theme.quoteInset);
        format.setBottomMargin(m_theme.paragraphBottom);
        enterFrame(format);
    }

    void exitQuote() {
        m_chars.pop_back();
        const bool framed = m_quoteOpened.back();
        m_quoteOpened.pop_back();
        if (!framed)
            return;
        --m_quoteFrames;
        leaveFrame();
    }

    void enterFrame(const QTextFrameFormat& format) {
        m_cursor.insertFrame(format);
        m_blockFresh = true;
    }

    void leaveFrame() {
        QTextFrame* frame = m_cursor.currentFrame();
        // The position after a frame's last one is in the block that follows the frame in its
        // parent. Right after the frame is built that block is empty, hence fresh.
        m_cursor.setPosition(frame->lastPosition() + 1);
        m_blockFresh = true;
    }

    void insertCodeBlock(QString code) {
        // The literal of a code block ends with a newline, which would show as an empty last line
        // inside the frame.
        if (code.endsWith(u'\n'))
            code.chop(1);
        // A frame cannot carry a list marker, so a pending item first gets a block of its own for
        // it.
        if (!m_lists.empty() && m_lists.back().itemPending)
            startBlock(paragraphFormat());
        QTextFrameFormat format;
        format.setProperty(frameKindProperty, int(FrameKind::codeBlock));
        format.setPadding(m_theme.codeBlockInset);
        format.setBottomMargin(m_theme.paragraphBottom);
        enterFrame(format);
        QTextCharFormat chars = m_chars.back();
        chars.setFontFamilies({m_theme.monospaceFamily});
        chars.setFontFixedPitch(true);
        chars.setFontPointSize(m_theme.points(m_theme.codeBlockSize));
        // Covers the block of a code block without text, which would otherwise keep another font's
        // height.
        m_cursor.setBlockCharFormat(chars);
        m_cursor.insertText(code, chars);
        leaveFrame();
    }

    void insertRule() {
        QTextBlockFormat format = paragraphFormat();
        format.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth,
                           QTextLength(QTextLength::PercentageLength, 100));
        startBlock(format);
    }

    void enterList(cmark_node* node) {
        ListLevel level;
        const int depth = int(m_lists.size());
        // An outermost list has depth 0, so it gets indentation 1 and a disc; a list three levels
        // further in has depth 3, indentation 4 and, by 3 % 3 = 0, a disc again.
        level.format.setIndent(depth + 1);
        if (cmark_node_get_list_type(node) == CMARK_ORDERED_LIST) {
            level.format.setStyle(QTextListFormat::ListDecimal);
        } else {
            static constexpr QTextListFormat::Style bullets[] = {QTextListFormat::ListDisc,
                                                                 QTextListFormat::ListCircle,
                                                                 QTextListFormat::ListSquare};
            level.format.setStyle(bullets[depth % 3]);
        }
        m_lists.push_back(level);
    }

    void enterItem(cmark_node* node) {
        ListLevel& level = m_lists.back();
        level.itemPending = true;
        level.itemPrefix.clear();
        // A task item has the same node type as other items; its type string is what tells them
        // apart.
        if (hasType(node, "tasklist"))
            level.itemPrefix = cmark_gfm_extensions_get_tasklist_item_checked(node)
                                   ? QStringLiteral("\u2611 ")
                                   : QStringLiteral("\u2610 ");
    }

    void exitList() {
        m_lists.pop_back();
        // List blocks have a top margin only, so the last block of the outermost list gets the
        // space below that a paragraph would have. After a frame or table the cursor stands in an
        // empty block instead, and that frame's format already brought its own bottom margin.
        if (!m_lists.empty() || m_blockFresh)
            return;
        QTextBlockFormat format = m_cursor.blockFormat();
        format.setBottomMargin(m_theme.paragraphBottom);
        m_cursor.setBlockFormat(format);
    }

    void enterTable(cmark_node* node) {
        // Both at least 1, as a table needs a cell for the cursor to enter.
        const int columns = std::max<int>(1, cmark_gfm_extensions_get_table_columns(node));
        const int rows = std::max(1, childCount(node));
        if (!m_lists.empty() && m_lists.back().itemPending)
            startBlock(paragraphFormat());
        if (!m_blockFresh)
            m_cursor.insertBlock();
        QTextTableFormat format;
        format.setCellPadding(m_theme.tableCellInset);
        format.setCellSpacing(0);
        format.setBorder(1);
        format.setBorderBrush(m_theme.tableBorder);
        format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        format.setBorderCollapse(true);
        format.setBottomMargin(m_theme.paragraphBottom);
        m_tables.push_back({m_cursor.insertTable(rows, columns, format)});
        m_blockFresh = true;
    }

    void enterRow(cmark_node* node) {
        TableLevel& level = m_tables.back();
        ++level.row;
        level.column = -1;
        if (hasType(node, "table_header"))
            pushChars([](QTextCharFormat& f) { f.setFontWeight(QFont::DemiBold); });
    }

    void enterCell() {
        TableLevel& level = m_tables.back();
        // Clamped to the table, since cellAt gives an invalid cell outside it; cells beyond the
        // last column would add their text to that column.
        level.column = std::clamp(level.column + 1, 0, level.table->columns() - 1);
        const int row = std::clamp(level.row, 0, level.table->rows() - 1);
        m_cursor = level.table->cellAt(row, level.column).lastCursorPosition();
        // A block's length counts its separator, so an empty cell's block has length 1.
        m_blockFresh = m_cursor.block().length() <= 1;
        pushChars(
            [&](QTextCharFormat& f) { f.setFontPointSize(m_theme.points(m_theme.tableCellSize)); });
    }

    void exitTable() {
        m_cursor.setPosition(m_tables.back().table->lastPosition() + 1);
        m_tables.pop_back();
        m_blockFresh = true;
    }

    const MarkdownTheme& m_theme;
    QTextCursor m_cursor;
    bool m_blockFresh = true;
    std::vector<QTextCharFormat> m_chars;
    std::vector<ListLevel> m_lists;
    std::vector<TableLevel> m_tables;
    std::vector<bool> m_quoteOpened;
    int m_quoteFrames = 0;
};

} // namespace

std::unique_ptr<QTextDocument> build(const QString& markdown, const MarkdownTheme& theme) {
    const std::unique_ptr<Parsed> parsed = parse(markdown);
    // Checked on the tree, before a document exists, so a refused text costs no more than its
    // parsing and counting.
    if (!MarkdownBudget::fits(costOf(parsed->document)))
        return nullptr;
    auto document = std::make_unique<QTextDocument>();
    document->setDocumentMargin(0);
    document->setUndoRedoEnabled(false);
    QFont font = document->defaultFont();
    font.setPointSizeF(theme.points(theme.textSize));
    document->setDefaultFont(font);
    // One edit: outside an edit block, each insertion lays out the block it grows to place the
    // cursor, which costs the square of a long paragraph's or code block's length.
    QTextCursor edit(document.get());
    // Edit blocks belong to the document, not to the cursor, so this one also covers the
    // insertions Builder makes through its own cursor.
    edit.beginEditBlock();
    Builder(*document, theme).walk(parsed->document);
    edit.endEditBlock();
    return document;
}

MarkdownBudget::TreeCost treeCost(const QString& markdown) {
    // The parsed tree is a temporary that lives until the end of this statement, long enough for
    // the count. Over a bound, the figures are partial, as in costOf.
    return costOf(parse(markdown)->document);
}

// A relative address such as "page.html" has an empty scheme and is refused.
bool isOpenableLink(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https" || scheme == u"mailto");
}

} // namespace MarkdownDocument
