#pragma once

#include "ui/formathistory/MarkdownTheme.h"
#include "ui/kit/LatestDocumentBuild.h"

#include <QList>
#include <QTextBrowser>
#include <QVariant>

#include <atomic>
#include <memory>

class QAbstractTextDocumentLayout;
class QTextDocument;
class QTextFrame;

// A format result as formatted, selectable text, as tall as its content. The Markdown is
// parsed on a worker thread; the start of the plain text shows meanwhile, and only the latest text
// is shown when several were given. Text over the bounds of `MarkdownBudget` stays plain: over the
// text's bounds at once, over the parsed tree's when the worker has counted it (`refused`; the
// page shows long plain text in a `LongTextView` instead). Links open in the desktop's handler on
// click, and only http, https and mailto ones; nothing else is ever loaded.
//
// The formatted document is laid out on the worker too, at the view's width: its height and the
// shapes painted behind quotes and code blocks are measured there, and the GUI thread lays out
// only the lines that come into sight. When the width changes, the document is laid out anew
// on the worker while the last layout stays on screen.
class FormatResultView : public QTextBrowser {
    Q_OBJECT

public:
    // How much of the plain text shows while the parse runs.
    static constexpr qsizetype placeholderLength = 2000;

    explicit FormatResultView(QWidget* parent = nullptr);
    ~FormatResultView() override;

    // Shows the text; the same text again changes nothing.
    void setMarkdown(const QString& markdown);
    // Shows the text as it is.
    void showPlain(const QString& text);
    // Whether the text is within the bounds of the text's own check (the parsed tree may still
    // be over its bounds).
    static bool canFormat(const QString& markdown);
    // The formatted document has replaced the plain text.
    bool isFormatted() const { return m_formatted; }
    // A parse is under way: the text shows plain until it is done.
    bool isBuilding() const { return m_building; }

    QVariant loadResource(int type, const QUrl& name) override;

signals:
    void formatted();
    // The parsed text was over a bound of the tree. The view then shows it plain, unless the
    // owner (told first) shows it another way or hides the view.
    void refused(const QString& markdown);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // A shape painted behind the text: a code block's rounded box or a quote's bar.
    struct Backdrop {
        QRectF box;
        double radius;
        QColor fill;
    };
    // What the worker measured of the formatted document it laid out.
    struct Measured {
        bool overBound = false;
        int width = 0;
        double height = 0;
        QList<Backdrop> backdrops;
    };

    void build();
    void display(std::shared_ptr<QTextDocument> document);
    void showFormatted(std::shared_ptr<QTextDocument> document, const Measured& measured);
    void fitHeight();
    static void measureBackdrops(QTextFrame* frame, QAbstractTextDocumentLayout* layout,
                                 const MarkdownTheme& theme, QList<Backdrop>& backdrops);

    QString m_markdown;
    bool m_formatted = false;
    bool m_building = false;
    // The whole text shows as it is.
    bool m_plain = false;
    std::shared_ptr<QTextDocument> m_document;
    QList<Backdrop> m_backdrops;
    // The viewport's width, which the worker reads when it lays the document out.
    std::shared_ptr<std::atomic<int>> m_width;
    LatestDocumentBuild m_build{this};
};
