#pragma once

#include "ui/formathistory/MarkdownTheme.h"
#include "ui/kit/LatestDocumentBuild.h"

#include <QTextBrowser>
#include <QVariant>

#include <memory>

class QTextDocument;

// A format result as formatted, selectable text, as tall as its content. The Markdown is
// parsed on a worker thread; the start of the plain text shows meanwhile, and only the latest text
// is shown when several were given. Text over the bounds of `MarkdownBudget` stays plain: over the
// text's bounds at once, over the parsed tree's when the worker has counted it (`refused`; the
// page shows long plain text in a `LongTextView` instead). Links open in the desktop's handler on
// click, and only http, https and mailto ones; nothing else is ever loaded.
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
    void display(std::shared_ptr<QTextDocument> document, bool formatted);
    void fitHeight();

    QString m_markdown;
    bool m_formatted = false;
    bool m_building = false;
    // The whole text shows as it is.
    bool m_plain = false;
    std::shared_ptr<QTextDocument> m_document;
    LatestDocumentBuild m_build{this};
};
