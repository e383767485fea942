/*
 * Checks how Markdown turns into a styled text document and how the result view shows it. The
 * document tests build from a short source with a fixed theme, then look up a piece of text and
 * read the format, list, table or frame around it. Others feed in markup that must stay inert,
 * such as images, raw HTML and links with unwanted schemes. The last two drive the real widget and
 * wait on its formatted() signal, since it formats in the background.
 */
#include "ui/MRVDesign.h"
#include "ui/formathistory/FormatMarkdown.h"
#include "ui/formathistory/FormatResultView.h"
#include "ui/formathistory/MarkdownDocument.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

namespace {

// At 72 dots per inch a point is a pixel, so sizes read back as the theme gives them.
MarkdownTheme theme() {
    MarkdownTheme t = mrvFormatResult();
    t.dotsPerInch = 72;
    return t;
}

// The format of the first character of `text` in the document.
QTextCharFormat formatOf(QTextDocument& document, const QString& text) {
    // Finds the first occurrence only, so the texts looked up must not appear earlier in the
    // source.
    const QTextCursor found = document.find(text);
    if (found.isNull())
        return {};
    QTextCursor at(&document);
    // A cursor reports the format of the character before it, hence the step past the first one.
    at.setPosition(found.selectionStart() + 1);
    return at.charFormat();
}

// Lists nested frames depth first, each parent ahead of its children; the given frame itself is
// not included.
QList<QTextFrame*> framesOf(QTextFrame* frame) {
    QList<QTextFrame*> all;
    for (QTextFrame* child : frame->childFrames())
        all << child << framesOf(child);
    return all;
}

// A frame without the property gives 0, as an unset variant converts to that.
int frameKind(QTextFrame* frame) {
    return frame->frameFormat().property(MarkdownDocument::frameKindProperty).toInt();
}

// An image sits in the text as a fragment with an image format, so every fragment of every block
// is looked at.
bool hasImages(QTextDocument& document) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                return true;
    return false;
}

} // namespace

// Each private slot is one test. A slot ending in _data fills the table for the test of the same
// name, which then runs once per row.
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
        // Inline code is scaled from the body size, which gives 12.42 here, whereas the fenced
        // block checked below has a size of its own.
        QCOMPARE(code.fontPointSize(), 13.5 * 0.92);
        QVERIFY(code.fontFixedPitch());

        QCOMPARE(formatOf(*document, "quoted").foreground().color(), MRVDesign::inkMute);
        QCOMPARE(formatOf(*document, "fenced").fontPointSize(), 12.0);
        const QList<QTextFrame*> frames = framesOf(document->rootFrame());
        // Only the quote and the fenced block make frames, and they come in source order.
        QCOMPARE(frames.size(), 2);
        QCOMPARE(frameKind(frames[0]), int(MarkdownDocument::FrameKind::quote));
        QCOMPARE(frameKind(frames[1]), int(MarkdownDocument::FrameKind::codeBlock));
        QCOMPARE(frames[1]->frameFormat().padding(), 14.0);
    }

    // The bullet character is no list marker in Markdown, so the text goes through
    // normalizeBullets() before it is built.
    void bulletsBecomeAList() {
        const auto document = MarkdownDocument::build(
            FormatMarkdown::normalizeBullets("\u2022 Apples\n\u2022 Pears\n\nAfter"), theme());
        QTextList* list = document->find("Apples").block().textList();
        QVERIFY(list);
        QCOMPARE(list->count(), 2);
        // Comparing the list pointers shows that both items share one list instead of each
        // starting its own.
        QCOMPARE(document->find("Pears").block().textList(), list);
        QVERIFY(!document->find("After").block().textList());
    }

    void tablesAndTasks() {
        const auto document = MarkdownDocument::build(
            "| A | B |\n|---|---|\n| 1 | 2 |\n| 3 | 4 |\n\n- [x] done\n- [ ] open\n", theme());
        QTextTable* table = document->find("A").currentTable();
        QVERIFY(table);
        // The header counts as a row and the dashes do not, so two data rows make three.
        QCOMPARE(table->rows(), 3);
        QCOMPARE(table->columns(), 2);
        QCOMPARE(table->format().cellPadding(), 8.0);
        QCOMPARE(formatOf(*document, "4").fontPointSize(), 12.5);
        // Rows and columns count from zero, which makes (2, 1) the last cell.
        QCOMPARE(table->cellAt(2, 1).firstCursorPosition().block().text(), QStringLiteral("4"));
        // Task items carry their state as a ballot box character in the text itself, ticked or
        // empty.
        QVERIFY(!document->find("\u2611 done").isNull());
        QVERIFY(!document->find("\u2610 open").isNull());
    }

    // Pairs a source with the text that must remain visible: an image leaves its alternative text,
    // raw HTML shows literally, and a link with a refused scheme leaves its label.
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
        // Showing the label is not enough: no fragment may still be an anchor, or the refused
        // address could be clicked.
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it)
                QVERIFY(!it.fragment().charFormat().isAnchor());
    }

    // The upper-case row checks that the scheme is matched regardless of case, and the relative
    // row that an address without a scheme is refused.
    void openableLinks_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("openable");
        QTest::newRow("https") << "https://example.test/a" << true;
        QTest::newRow("http") << "HTTP://example.test" << true;
        QTest::newRow("mailto") << "mailto:a@example.test" << true;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("relative") << "notes/today" << false;
        QTest::newRow("custom scheme") << "mrv-desktop://x" << false;
    }
    void openableLinks() {
        QFETCH(QString, url);
        QFETCH(bool, openable);
        QCOMPARE(MarkdownDocument::isOpenableLink(QUrl(url)), openable);
    }

    // One frame per quote mark would nest 10000 deep, so the builder has to stop at its limit and
    // still keep the text.
    void deepQuotesAreCapped() {
        const QString markdown = QString(10000, u'>') + QStringLiteral(" deep");
        const auto document = MarkdownDocument::build(markdown, theme());
        QVERIFY(document->toPlainText().contains(QStringLiteral("deep")));
        int depth = 0;
        // Climbs from the text to the root frame, which has no parent and is not counted, so the
        // depth equals the number of quote frames.
        for (QTextFrame* frame = document->find("deep").currentFrame(); frame->parentFrame();
             frame = frame->parentFrame())
            ++depth;
        QCOMPARE(depth, MarkdownDocument::maxQuoteDepth);
    }

    // The view formats off the GUI thread, shows the latest text only, keeps long text plain
    // and asks for no resource.
    void viewLoadsNothing() {
        // A listening socket is enough to notice a request, because any attempt to load a resource
        // would show up as a pending connection.
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        const QString base = QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort());
        FormatResultView view;
        view.resize(400, 100);
        view.show();
        // The spy exists before any text is set, so no signal can be missed.
        QSignalSpy formatted(&view, &FormatResultView::formatted);
        // Replaced at once by the second text; its result must not be announced.
        view.setMarkdown("first");
        view.setMarkdown("![cat](" + base + "cat.png) <img src=\"" + base + "x.png\"> " +
                         "[link](" + base + "page)\n\n# Done");
        QVERIFY(formatted.wait());
        QVERIFY(view.isFormatted());
        QVERIFY(view.toPlainText().contains("Done"));
        // Gives a late result for the first text time to arrive, so that the count of one means
        // something.
        QTest::qWait(100);
        QCOMPARE(formatted.size(), 1);
        // Forces the view to paint, since images may be asked for only when they are drawn.
        view.grab();
        QVERIFY(!server.waitForNewConnection(300));
    }

    void longTextStaysPlain() {
        FormatResultView view;
        // 40000 characters of rule and table markup, well over the limit.
        const QString hostile = QString(20000, u'-') + QString(20000, u'|');
        QVERIFY(FormatResultView::isTooLong(hostile));
        // Brackets the limit: 16000 plain letters still pass, while 17000 accented ones, two bytes
        // each in UTF-8, do not.
        QVERIFY(!FormatResultView::isTooLong(QString(16000, u'a')));
        QVERIFY(FormatResultView::isTooLong(QString(17000, QChar(0x00E9))));
        view.setMarkdown(hostile);
        QSignalSpy formatted(&view, &FormatResultView::formatted);
        // Here the wait is meant to run out: no formatted() may come for a text that stays plain.
        QVERIFY(!formatted.wait(300));
        // Equality proves that the text is shown whole, neither cut nor interpreted.
        QCOMPARE(view.toPlainText(), hostile);
    }
};

// The view is a widget and needs a QApplication, which this macro creates. The moc file is
// included below because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestMarkdownDocument)
#include "tst_MarkdownDocument.moc"
