/*
 * Follows Markdown from text to screen and checks where it is stopped on the way. The view first
 * bounds the raw text with canFormat(), then a worker parses it, bounds the parsed tree and builds
 * and measures the document, which the view takes over and announces with formatted(). Text
 * refused at either stage stays plain, and a refusal by the tree is announced with refused().
 * Tests that count signals wait for all builds and then process events, because a finished build
 * reaches the view only through the event loop.
 */
#include "ui/MRVDesign.h"
#include "ui/formathistory/FormatMarkdown.h"
#include "ui/formathistory/FormatResultView.h"
#include "ui/formathistory/MarkdownBudget.h"
#include "ui/formathistory/MarkdownDocument.h"
#include "ui/kit/LatestDocumentBuild.h"
#include "ui/kit/LongTextView.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

#include <cmath>

namespace {

// At 72 dots per inch a point is a pixel, so sizes read back as the theme gives them.
MarkdownTheme theme() {
    MarkdownTheme t = mrvFormatResult();
    t.dotsPerInch = 72;
    return t;
}

// The format of the first character of `text` in the document.
QTextCharFormat formatOf(QTextDocument& document, const QString& text) {
    // Finds the first occurrence, ignoring case, so the text searched for must not appear earlier
    // in the document.
    const QTextCursor found = document.find(text);
    if (found.isNull())
        return {};
    QTextCursor at(&document);
    // charFormat() describes the character before the cursor, so the cursor goes one past the
    // start; at the start itself it would read the format of what precedes the match.
    at.setPosition(found.selectionStart() + 1);
    return at.charFormat();
}

// Lists a frame before the frames inside it, in document order and without the root, so the tests
// can index the result.
QList<QTextFrame*> framesOf(QTextFrame* frame) {
    QList<QTextFrame*> all;
    for (QTextFrame* child : frame->childFrames())
        all << child << framesOf(child);
    return all;
}

int frameKind(QTextFrame* frame) {
    // A frame without this property reads as 0, since toInt() of an unset value is 0.
    return frame->frameFormat().property(MarkdownDocument::frameKindProperty).toInt();
}

bool hasImages(QTextDocument& document) {
    // An image is a fragment with an image format inside a block, so each block has to be searched
    // fragment by fragment.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                return true;
    return false;
}

} // namespace

class TestMarkdownDocument : public QObject {
    Q_OBJECT

private slots:
    void themeGivesTheFormats() {
        const auto document = MarkdownDocument::build(
            "# Big\n\n## Mid\n\n### Small\n\nBody **strong** *soft* [site](https://example.test) "
            "`tick`\n\n> quoted\n\n```\nfenced\n```\n",
            theme());
        const QTextCharFormat h1 = formatOf(*document, "Big");
        QCOMPARE(h1.fontPointSize(), 20.0);
        QCOMPARE(h1.fontWeight(), int(QFont::Bold));
        QCOMPARE(h1.foreground().color(), MRVDesign::inkSoft);
        QCOMPARE(document->find("Big").block().blockFormat().topMargin(), 18.0);
        QCOMPARE(document->find("Big").block().blockFormat().bottomMargin(), 8.0);
        QCOMPARE(formatOf(*document, "Mid").fontPointSize(), 16.5);
        QCOMPARE(formatOf(*document, "Small").fontWeight(), int(QFont::DemiBold));
        QCOMPARE(document->find("Small").block().blockFormat().topMargin(), 14.0);

        const QTextCharFormat body = formatOf(*document, "Body");
        QCOMPARE(body.fontPointSize(), 13.5);
        QCOMPARE(body.foreground().color(), MRVDesign::inkSoft);
        QCOMPARE(document->find("Body").block().blockFormat().bottomMargin(), 12.0);
        QCOMPARE(formatOf(*document, "strong").fontWeight(), int(QFont::DemiBold));
        QVERIFY(formatOf(*document, "soft").fontItalic());
        const QTextCharFormat link = formatOf(*document, "site");
        QCOMPARE(link.foreground().color(), MRVDesign::red);
        QCOMPARE(link.anchorHref(), QStringLiteral("https://example.test"));
        const QTextCharFormat code = formatOf(*document, "tick");
        QCOMPARE(code.background().color(), MRVDesign::cream2);
        // Inline code is sized relative to the text around it: 92% of 13.5 is 12.42. A code block
        // has its own fixed size of 12, checked below.
        QCOMPARE(code.fontPointSize(), 13.5 * 0.92);
        QVERIFY(code.fontFixedPitch());

        QCOMPARE(formatOf(*document, "quoted").foreground().color(), MRVDesign::inkMute);
        QCOMPARE(formatOf(*document, "fenced").fontPointSize(), 12.0);
        const QList<QTextFrame*> frames = framesOf(document->rootFrame());
        // Only the quote and the code block make frames; headings and paragraphs stay directly in
        // the root.
        QCOMPARE(frames.size(), 2);
        QCOMPARE(frameKind(frames[0]), int(MarkdownDocument::FrameKind::quote));
        QCOMPARE(frameKind(frames[1]), int(MarkdownDocument::FrameKind::codeBlock));
        QCOMPARE(frames[1]->frameFormat().padding(), 14.0);
    }

    void bulletsBecomeAList() {
        // Markdown does not know the round bullet as a list marker. Without the rewrite to "- "
        // both lines would be ordinary text.
        const auto document = MarkdownDocument::build(
            FormatMarkdown::normalizeBullets("\u2022 Apples\n\u2022 Pears\n\nAfter"), theme());
        QTextList* list = document->find("Apples").block().textList();
        QVERIFY(list);
        QCOMPARE(list->count(), 2);
        // The same list object, so the items share one list instead of starting one each.
        QCOMPARE(document->find("Pears").block().textList(), list);
        QVERIFY(!document->find("After").block().textList());
    }

    void tablesAndTasks() {
        const auto document = MarkdownDocument::build(
            "| A | B |\n|---|---|\n| 1 | 2 |\n| 3 | 4 |\n\n- [x] done\n- [ ] open\n", theme());
        QTextTable* table = document->find("A").currentTable();
        QVERIFY(table);
        // The header counts as a row and the rule line does not: one header and two body rows make
        // three.
        QCOMPARE(table->rows(), 3);
        QCOMPARE(table->columns(), 2);
        QCOMPARE(table->format().cellPadding(), 8.0);
        QCOMPARE(formatOf(*document, "4").fontPointSize(), 12.5);
        // Cells count from zero with the header as row 0, so (2, 1) is the second cell of the last
        // line.
        QCOMPARE(table->cellAt(2, 1).firstCursorPosition().block().text(), QStringLiteral("4"));
        // The check boxes become characters in the text itself, so they can be found like any
        // other word.
        QVERIFY(!document->find("\u2611 done").isNull());
        QVERIFY(!document->find("\u2610 open").isNull());
    }

    // Each row gives a text and the words that must still be readable in the result. An image
    // shrinks to its description, HTML appears as typed, and a link with a refused scheme keeps
    // its label but loses its target.
    void hostileTextShowsAsText_data() {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("shown");
        QTest::newRow("remote image") << "![a cat](https://example.test/cat.png)"
                                      << "a cat";
        QTest::newRow("local image") << "![secret](file:///etc/passwd)"
                                     << "secret";
        QTest::newRow("html image") << "<img src=\"https://example.test/x.png\">"
                                    << "<img src=\"https://example.test/x.png\">";
        QTest::newRow("script block") << "<script>alert(1)</script>"
                                      << "<script>alert(1)</script>";
        QTest::newRow("inline html") << "a <b onclick=x>b</b>"
                                     << "a <b onclick=x>b</b>";
        QTest::newRow("javascript link") << "[run](javascript:alert(1))"
                                         << "run";
        QTest::newRow("file link") << "[open](file:///etc/passwd)"
                                   << "open";
        QTest::newRow("data link") << "[d](data:text/html,hi)"
                                   << "d";
    }
    void hostileTextShowsAsText() {
        QFETCH(QString, markdown);
        QFETCH(QString, shown);
        const auto document = MarkdownDocument::build(markdown, theme());
        QVERIFY(document->toPlainText().contains(shown));
        QVERIFY(!hasImages(*document));
        // A link covers only its own stretch of text, so every fragment is asked, not just the
        // first of a block.
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it)
                QVERIFY(!it.fragment().charFormat().isAnchor());
    }

    void openableLinks_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("openable");
        QTest::newRow("https") << "https://example.test/a" << true;
        // QUrl turns the scheme into lower case, so capitals make no difference.
        QTest::newRow("http") << "HTTP://example.test" << true;
        QTest::newRow("mailto") << "mailto:a@example.test" << true;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        // A relative address has no scheme and is refused like an unlisted one.
        QTest::newRow("relative") << "notes/today" << false;
        QTest::newRow("custom scheme") << "mrv-desktop://x" << false;
    }
    void openableLinks() {
        QFETCH(QString, url);
        QFETCH(bool, openable);
        QCOMPARE(MarkdownDocument::isOpenableLink(QUrl(url)), openable);
    }

    void deepQuotesAreCapped() {
        // Thirty quote levels in a single line. This calls build() directly; the view's own text
        // check already refuses 20 levels, as budget_data() shows.
        const QString markdown = QString(30, u'>') + QStringLiteral(" deep");
        const auto document = MarkdownDocument::build(markdown, theme());
        QVERIFY(document->toPlainText().contains(QStringLiteral("deep")));
        int depth = 0;
        // Counts the frames from the text outwards and stops at the root, which has no parent and
        // is not counted. Levels beyond the cap are dropped, but their text stays.
        for (QTextFrame* frame = document->find("deep").currentFrame(); frame->parentFrame();
             frame = frame->parentFrame())
            ++depth;
        QCOMPARE(depth, MarkdownDocument::maxQuoteDepth);
    }

    // The view formats off the GUI thread, shows the latest text only, keeps long text plain
    // and asks for no resource.
    void viewLoadsNothing() {
        QTcpServer server;
        // Listens on a free port that the system picks. The addresses in the text point here, so
        // any attempt to load one would show up as a connection.
        QVERIFY(server.listen(QHostAddress::LocalHost));
        const QString base = QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort());
        FormatResultView view;
        view.resize(400, 100);
        view.show();
        QSignalSpy formatted(&view, &FormatResultView::formatted);
        // Replaced before its build can be shown, so only the second text may lead to a
        // formatted() signal.
        view.setMarkdown("first");
        view.setMarkdown("![cat](" + base + "cat.png) <img src=\"" + base + "x.png\"> " +
                         "[link](" + base + "page)\n\n# Done");
        QVERIFY(formatted.wait());
        QVERIFY(view.isFormatted());
        QVERIFY(view.toPlainText().contains("Done"));
        QVERIFY(LatestDocumentBuild::waitForAll(10000));
        QCoreApplication::processEvents(); // what the builds handed over
        QCOMPARE(formatted.size(), 1);
        // Forces a full paint, the moment at which an image would be needed at the latest.
        view.grab();
        QVERIFY(!server.waitForNewConnection(300));
    }

    // What may be formatted is bounded before the parser sees the text.
    void budget_data() {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<bool>("fits");
        // The row count includes the header but not the rule line, so table(20, 10) has 21 lines
        // and 200 cells.
        const auto table = [](int rows, int columns) {
            const QString row = QStringLiteral("|") + QStringLiteral(" a |").repeated(columns);
            const QString rule = QStringLiteral("|") + QStringLiteral("---|").repeated(columns);
            QStringList lines{row, rule};
            for (int i = 1; i < rows; ++i)
                lines << row;
            return lines.join(u'\n');
        };
        const QString prose =
            QStringLiteral("Some **bold** and _soft_ words, a [link](https://a.b)."
                           "\n\n- one\n- two\n\n> quoted\n");
        QTest::newRow("prose") << prose.repeated(100) << true;
        QTest::newRow("table 20 x 10") << table(20, 10) << true;
        QTest::newRow("table 300 x 300") << table(300, 300) << false;
        // Short lines are not cheap under a wide header: padded to 60 cells each, these 30 lines
        // make 1,800 cells out of 60 characters.
        QTest::newRow("short rows under a wide header")
            << table(1, 60) + QStringLiteral("\n|").repeated(30) << false;
        // A single pipe in each line of prose must not be taken for a large table.
        QTest::newRow("pipes in prose") << QStringLiteral("a | b\n").repeated(40) << true;
        QTest::newRow("a**b") << QStringLiteral("a**b").repeated(8000) << false;
        // Only 6,000 characters, so the number of marks refuses it and not the length.
        QTest::newRow("~~a") << QStringLiteral("~~a").repeated(2000) << false;
        QTest::newRow("quotes 20 deep") << QStringLiteral("> ").repeated(20) + "deep" << false;
        QTest::newRow("lists 20 deep") << QStringLiteral("- ").repeated(20) + "deep" << false;
        QTest::newRow("indented 40 columns") << QString(40, u' ') + "- deep" << false;
        QTest::newRow("many lines") << QStringLiteral("a\n").repeated(2000) << false;
        // 301 characters times 100 is 30,100 bytes, which still fits. Together with the next row
        // it also marks the longest word allowed: 300 letters pass and 301 do not.
        QTest::newRow("words of 300 letters") << (QString(300, u'a') + u' ').repeated(100) << true;
        QTest::newRow("a word of 301 letters") << QString(301, u'a') << false;
        QTest::newRow("33,000 bytes") << QStringLiteral("abcd ").repeated(6600) << false;
        // Each repeat is three characters but five bytes in UTF-8. This is refused although the
        // longer text of 30,100 characters above fits, so size is measured in bytes.
        QTest::newRow("21,000 characters, 35,000 bytes")
            << QStringLiteral("\u00E9\u00E9 ").repeated(7000) << false;
        QTest::newRow("-| 40 KB") << QString(20000, u'-') + QString(20000, u'|') << false;
    }

    void budget() {
        QFETCH(QString, markdown);
        QFETCH(bool, fits);
        QCOMPARE(FormatResultView::canFormat(markdown), fits);
    }

    // A text over a bound shows as it is, never formatted.
    void overBoundStaysPlain() {
        // A header and 299 rows of 300 cells each: 90,000 cells in all.
        QString table = QStringLiteral("|") + QStringLiteral(" x |").repeated(300);
        table += QStringLiteral("\n|") + QStringLiteral("---|").repeated(300);
        for (int row = 0; row < 299; ++row)
            table += QStringLiteral("\n|") + QStringLiteral(" 1 |").repeated(300);
        FormatResultView view;
        view.resize(400, 100);
        QSignalSpy formatted(&view, &FormatResultView::formatted);
        view.setMarkdown(table);
        // No build is expected, but one started by mistake would report late. Waiting first makes
        // the count of zero below meaningful.
        QVERIFY(LatestDocumentBuild::waitForAll(10000));
        QCoreApplication::processEvents();
        QCOMPARE(formatted.size(), 0);
        QVERIFY(!view.isFormatted());
        QCOMPARE(view.toPlainText(), table);
    }

    // The parsed tree decides: texts that pass the text's own check but parse into more than
    // the bounds allow are refused before any document is begun.
    void treeBound_data() {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<bool>("formatted");
        // A header of 100 cells in a block quote, its rule, and 300 quoted lines the parser
        // pads to the header's width: 30,100 cells from 2 KB.
        const QString quotedTable = QStringLiteral("> ") + QStringLiteral("| a ").repeated(100) +
                                    QStringLiteral("|\n> ") + QStringLiteral("|-").repeated(100) +
                                    QStringLiteral("|\n") + QStringLiteral("> x\n").repeated(300);
        QTest::newRow("table in a quote") << quotedTable << false;
        // The two leading spaces keep the lines inside the list item, where each is padded to 60
        // cells: 201 rows make 12,060 cells.
        QTest::newRow("table in a list item")
            << QStringLiteral("- ") + QStringLiteral("| a ").repeated(60) +
                   QStringLiteral("|\n  ") + QStringLiteral("|-").repeated(60) +
                   QStringLiteral("|\n") + QStringLiteral("  x\n").repeated(200)
            << false;
        // Bare addresses become links without any Markdown marks, so the load shows only in the
        // parsed tree.
        QTest::newRow("3,000 autolinks") << QStringLiteral("www.a.io ").repeated(3000) << false;
        QTest::newRow("quotes 10,000 deep")
            << QString(10000, u'>') + QStringLiteral(" deep") << false;
        // Each repeat opens two levels, one with * and one with _, which makes 60 in all.
        QTest::newRow("emphasis 60 deep")
            << QStringLiteral("*a _").repeated(30) + QStringLiteral("x") +
                   QStringLiteral("_ a*").repeated(30)
            << false;
        QTest::newRow("800 code spans") << QStringLiteral("`a` ").repeated(800) << false;
        // This row and the two below it must pass, so a bound set too low fails here just as one
        // set too high does.
        QTest::newRow("table 20 x 10")
            << QStringLiteral("| a ").repeated(10) + QStringLiteral("|\n") +
                   QStringLiteral("|-").repeated(10) + QStringLiteral("|\n") +
                   (QStringLiteral("| 1 ").repeated(10) + QStringLiteral("|\n")).repeated(19)
            << true;
        QTest::newRow("list of 1,500 items")
            << QStringLiteral("- item one\n").repeated(1500) << true;
        QTest::newRow("700 bold words") << QStringLiteral("**a** b ").repeated(700) << true;
    }

    void treeBound() {
        QFETCH(QString, markdown);
        QFETCH(bool, formatted);
        // A text that gets formatted must also pass the first check. For a refused one either
        // answer is fine, because the tree may be what stops it.
        QVERIFY(FormatResultView::canFormat(markdown) || !formatted);
        QCOMPARE(MarkdownBudget::fits(MarkdownDocument::treeCost(markdown)), formatted);
        // build() returns null for a tree over the bounds, and must agree with treeCost() in every
        // row.
        QCOMPARE(MarkdownDocument::build(markdown, theme()) != nullptr, formatted);
    }

    // The quoted table passes the text's check; the view shows it plain once the tree is
    // counted, and says so.
    void treeOverBoundShowsPlain() {
        const QString markdown = QStringLiteral("> ") + QStringLiteral("| a ").repeated(100) +
                                 QStringLiteral("|\n> ") + QStringLiteral("|-").repeated(100) +
                                 QStringLiteral("|\n") + QStringLiteral("> x\n").repeated(300);
        QVERIFY(FormatResultView::canFormat(markdown));
        FormatResultView view;
        view.resize(400, 100);
        QSignalSpy refused(&view, &FormatResultView::refused);
        view.setMarkdown(markdown);
        // Passing the text check starts a build; the refusal comes later, when the worker has
        // counted the tree.
        QVERIFY(view.isBuilding());
        QVERIFY(refused.wait());
        // The signal carries the refused text, so a receiver can tell which one it was about.
        QCOMPARE(refused.first().first().toString(), markdown);
        QVERIFY(!view.isBuilding());
        QVERIFY(!view.isFormatted());
        QCOMPARE(view.toPlainText(), markdown);
    }

    // The text's check bounds what the parser builds: a table's cells are at most its widest
    // line's times its lines, however they are nested.
    void parsedCellsAreBoundedBeforeParsing() {
        // About 13.6 KB, small enough by size, but 2,000 columns times 1,402 lines allow some 2.8
        // million cells. The product alone has to refuse it, before any parsing.
        const QString wide = QStringLiteral("> ") + QStringLiteral("|a").repeated(2000) +
                             QStringLiteral("|\n> ") + QStringLiteral("|-").repeated(2000) +
                             QStringLiteral("|\n") + QStringLiteral("> x\n").repeated(1400);
        QVERIFY(MarkdownBudget::costOf(wide).parsedCells > MarkdownBudget::maxParsedCells);
        QVERIFY(!FormatResultView::canFormat(wide));
    }

    // Of texts given one after another, only the last is built into what shows.
    void staleBuildsAreDropped() {
        FormatResultView view;
        view.resize(400, 100);
        QSignalSpy formatted(&view, &FormatResultView::formatted);
        // Set without returning to the event loop, so each text replaces the one before it while
        // that one's build is at most under way.
        for (int i = 0; i < 20; ++i)
            view.setMarkdown(QStringLiteral("# Draft %1\n\n*text*").arg(i));
        view.setMarkdown(QStringLiteral("# Last"));
        QVERIFY(formatted.wait());
        QVERIFY(LatestDocumentBuild::waitForAll(10000));
        QCoreApplication::processEvents();
        QCOMPARE(formatted.size(), 1);
        // The "# " is gone, so this is the formatted document and not the plain source.
        QCOMPARE(view.toPlainText(), QStringLiteral("Last"));

        LongTextView text;
        QSignalSpy completed(&text, &LongTextView::completed);
        // The same rule for long plain text: five texts of 300,000 characters are each replaced at
        // once, and only the last may complete.
        for (int i = 0; i < 5; ++i)
            text.setText(QString(300'000, QChar(u'a' + i)));
        const QString last = QStringLiteral("last words ").repeated(20'000);
        text.setText(last);
        QVERIFY(completed.wait());
        QVERIFY(LatestDocumentBuild::waitForAll(10000));
        QCoreApplication::processEvents();
        QCOMPARE(completed.size(), 1);
        QVERIFY(text.isComplete());
        // Only the lengths are compared, since breaking long lines may put a line break where a
        // space was.
        QCOMPARE(text.toPlainText().size(), last.size());
    }

    // The formatted document is laid out and measured on the worker: the view is as tall as
    // the GUI thread's own layout of it, and the boxes behind code blocks sit where that layout
    // puts them; after a change of width, at the new width, without a second "formatted".
    void measuredOnTheWorker_data() {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<bool>("codeBlock");
        const QString words = QStringLiteral("please send the report to Maria before Friday ");
        // 46 characters times 600 is 27,600 bytes, long enough to wrap many times yet within the
        // size bound.
        QTest::newRow("one long paragraph") << words.repeated(600) << false;
        QTest::newRow("heading, list and quote")
            << QStringLiteral("# Notes\n\n") + QStringLiteral("- ") + words.repeated(4) +
                   QStringLiteral("\n- two\n\n> ") + words.repeated(6)
            << false;
        QTest::newRow("code block between paragraphs")
            << words.repeated(5) + QStringLiteral("\n\n```\nx = 1\n```\n\n") + words.repeated(5)
            << true;
        QTest::newRow("table") << QStringLiteral("| a | b |\n|---|---|\n| 1 | 2 |\n") << false;
    }

    void measuredOnTheWorker() {
        QFETCH(QString, markdown);
        QFETCH(bool, codeBlock);
        FormatResultView view;
        view.resize(300, 100);
        view.show();
        QSignalSpy formatted(&view, &FormatResultView::formatted);
        view.setMarkdown(markdown);
        QVERIFY(formatted.wait());
        // Run once at each width. The checks return from this lambda only, so a failure is
        // recorded while the test goes on.
        const auto checkLayout = [&view, codeBlock](int width) {
            QCOMPARE(view.width(), width);
            QTextDocument* document = view.document();
            // Layout heights are fractions; rounding up keeps the last line from being cut off.
            const int laidOut = int(std::ceil(document->size().height()));
            QCOMPARE(view.height(), laidOut);
            QCOMPARE(document->textWidth(), double(view.viewport()->width()));
            if (!codeBlock)
                return;
            QRectF box;
            // The texts hold at most one code block, so the last match is the only one.
            for (QTextFrame* frame : framesOf(document->rootFrame()))
                if (frame->frameFormat().property(MarkdownDocument::frameKindProperty).toInt() ==
                    int(MarkdownDocument::FrameKind::codeBlock))
                    box = document->documentLayout()->frameBoundingRect(frame);
            QVERIFY(!box.isEmpty());
            // The screenshot is in device pixels while the box is in document units. With a ratio
            // of 2, the point (280, 50) becomes (560, 100).
            const QImage shot = view.grab().toImage();
            const qreal ratio = shot.devicePixelRatio();
            // Near the right edge, which moves out when the view widens.
            const QPoint inside = (QPointF(box.right() - 4, box.center().y()) * ratio).toPoint();
            QVERIFY(shot.rect().contains(inside));
            QCOMPARE(shot.pixelColor(inside), mrvFormatResult().codeBlockFill);
        };
        checkLayout(300);
        view.resize(420, view.height());
        // The new width needs a new layout from the worker; until it arrives the old formatted
        // document stays on view, so both states hold at once.
        QVERIFY(view.isBuilding());
        QVERIFY(view.isFormatted());
        QTRY_VERIFY(!view.isBuilding());
        checkLayout(420);
        QVERIFY(LatestDocumentBuild::waitForAll(10000));
        QCoreApplication::processEvents();
        // Still one signal after the resize: a new layout is not a new text.
        QCOMPARE(formatted.size(), 1);
        QCOMPARE(view.toPlainText(), MarkdownDocument::build(markdown, theme())->toPlainText());
    }

    // Long lines are broken into blocks that the view lays out one at a time.
    void longLinesAreBroken_data() {
        QTest::addColumn<QString>("text");
        const qsizetype limit = LongTextView::maxBlockLength;
        QTest::newRow("short") << QStringLiteral("a b\nc");
        QTest::newRow("words") << QStringLiteral("word ").repeated(2000);
        // Without spaces the text must be cut inside the word: three full pieces and five letters
        // over.
        QTest::newRow("no spaces") << QString(3 * limit + 5, u'x');
        // The first emoji takes two UTF-16 units, at positions limit - 1 and limit. A cut at
        // exactly limit units would tear it in half.
        QTest::newRow("surrogate at the limit")
            << QString(limit - 1, u'x') + QStringLiteral("\U0001F600").repeated(limit);
        QTest::newRow("lines") << (QString(limit + 10, u'y') + u'\n').repeated(3);
    }

    void longLinesAreBroken() {
        QFETCH(QString, text);
        const QString broken = LongTextView::withShortLines(text);
        for (const QStringView line : QStringView(broken).split(u'\n'))
            QVERIFY(line.size() <= LongTextView::maxBlockLength);
        // remove() changes the string it is called on, so copies are used and the texts stay whole
        // for the other checks.
        QString joined = broken;
        QString original = text;
        // A break may replace a space or be added inside a word. Leaving out both spaces and line
        // breaks shows that nothing else was lost, added or moved.
        QCOMPARE(joined.remove(u'\n').remove(u' '), original.remove(u'\n').remove(u' '));
        // No line break may follow the first half of a surrogate pair. The bound i + 1 keeps the
        // second lookup inside the string.
        for (qsizetype i = 0; i + 1 < broken.size(); ++i)
            QVERIFY(!(broken.at(i).isHighSurrogate() && broken.at(i + 1) == u'\n'));
    }
};

// Views, fonts and document layout need a full QApplication, which this macro creates.
QTEST_MAIN(TestMarkdownDocument)
#include "tst_MarkdownDocument.moc"
