#include "ui/formathistory/FormatResultView.h"

#include "ui/formathistory/MarkdownBudget.h"
#include "ui/formathistory/MarkdownDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QDesktopServices>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextFrame>

#include <cmath>

namespace {

std::unique_ptr<QTextDocument> plainDocument(const QString& text, const MarkdownTheme& theme) {
    auto document = std::make_unique<QTextDocument>();
    document->setDocumentMargin(0);
    document->setUndoRedoEnabled(false);
    QTextCharFormat format;
    format.setFontPointSize(theme.points(theme.textSize));
    format.setForeground(theme.text);
    QTextCursor(document.get()).insertText(text, format);
    return document;
}

void paintFrames(QPainter& painter, QTextFrame* frame, QAbstractTextDocumentLayout* layout,
                 const MarkdownTheme& theme) {
    for (QTextFrame* child : frame->childFrames()) {
        const QVariant kind = child->frameFormat().property(MarkdownDocument::frameKindProperty);
        const QRectF box = layout->frameBoundingRect(child);
        if (kind.toInt() == int(MarkdownDocument::FrameKind::codeBlock)) {
            QPainterPath path;
            path.addRoundedRect(box, theme.codeBlockRadius, theme.codeBlockRadius);
            painter.fillPath(path, theme.codeBlockFill);
        } else if (kind.toInt() == int(MarkdownDocument::FrameKind::quote)) {
            const double left = box.left() + child->frameFormat().leftMargin() - theme.quoteInset;
            painter.fillRect(QRectF(left, box.top(), theme.quoteBarWidth,
                                    box.height() - child->frameFormat().bottomMargin()),
                             theme.quoteBar);
        }
        paintFrames(painter, child, layout, theme);
    }
}

} // namespace

FormatResultView::FormatResultView(QWidget* parent)
    : QTextBrowser(parent) {
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard |
                            Qt::LinksAccessibleByMouse);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    viewport()->setAutoFillBackground(false);
    QPalette clear = palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    setPalette(clear);
    connect(this, &QTextBrowser::anchorClicked, this, [](const QUrl& url) {
        if (MarkdownDocument::isOpenableLink(url))
            QDesktopServices::openUrl(url);
    });
}

FormatResultView::~FormatResultView() = default;

bool FormatResultView::canFormat(const QString& markdown) {
    return MarkdownBudget::fits(markdown);
}

void FormatResultView::setMarkdown(const QString& markdown) {
    if (m_document && !m_plain && markdown == m_markdown)
        return;
    if (!canFormat(markdown)) {
        showPlain(markdown);
        return;
    }
    m_markdown = markdown;
    // Until the parse is done, the start of the text: laying out all of a long text that the
    // formatted document replaces a moment later would hold up the GUI thread.
    const MarkdownTheme& theme = mrvFormatResult();
    display(plainDocument(markdown.left(placeholderLength), theme), false);
    m_plain = false;
    m_building = true;
    // Filled on the worker, read on the GUI thread once the build is handed over.
    auto overBound = std::make_shared<bool>(false);
    m_build.start(
        [markdown, theme, overBound](const LatestDocumentBuild::Stale&) {
            std::unique_ptr<QTextDocument> document = MarkdownDocument::build(markdown, theme);
            if (document)
                return document;
            *overBound = true;
            return std::make_unique<QTextDocument>();
        },
        [this, markdown, overBound](std::shared_ptr<QTextDocument> document) {
            m_building = false;
            if (*overBound) {
                emit refused(markdown);
                // Plain, unless the owner showed it another way meanwhile.
                if (markdown == m_markdown && !m_plain && !m_building && !isHidden())
                    showPlain(markdown);
                return;
            }
            display(std::move(document), true);
            emit formatted();
        });
}

void FormatResultView::showPlain(const QString& text) {
    if (m_document && m_plain && text == m_markdown)
        return;
    m_build.cancel();
    m_building = false;
    m_markdown = text;
    display(plainDocument(text, mrvFormatResult()), false);
    m_plain = true;
}

void FormatResultView::display(std::shared_ptr<QTextDocument> document, bool formatted) {
    setDocument(document.get());
    m_document = std::move(document);
    m_formatted = formatted;
    connect(m_document->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &FormatResultView::fitHeight);
    fitHeight();
}

QVariant FormatResultView::loadResource(int, const QUrl&) {
    return {};
}

void FormatResultView::fitHeight() {
    if (!m_document)
        return;
    m_document->setTextWidth(viewport()->width());
    const int height = int(std::ceil(m_document->size().height()));
    if (height != this->height())
        setFixedHeight(height);
}

void FormatResultView::resizeEvent(QResizeEvent* event) {
    QTextBrowser::resizeEvent(event);
    fitHeight();
}

void FormatResultView::paintEvent(QPaintEvent* event) {
    {
        QPainter painter(viewport());
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
        paintFrames(painter, document()->rootFrame(), document()->documentLayout(),
                    mrvFormatResult());
    }
    QTextBrowser::paintEvent(event);
}
