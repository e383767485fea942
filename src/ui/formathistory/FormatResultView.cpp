#include "ui/formathistory/FormatResultView.h"

#include "ui/formathistory/MarkdownBudget.h"
#include "ui/formathistory/MarkdownDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QDesktopServices>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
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

} // namespace

FormatResultView::FormatResultView(QWidget* parent)
    : QTextBrowser(parent)
    , m_width(std::make_shared<std::atomic<int>>(0)) {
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
    m_width->store(viewport()->width());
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
    display(plainDocument(markdown.left(placeholderLength), mrvFormatResult()));
    m_plain = false;
    build();
}

void FormatResultView::build() {
    m_building = true;
    m_width->store(viewport()->width());
    // Filled on the worker, read on the GUI thread once the build is handed over.
    auto measured = std::make_shared<Measured>();
    m_build.start(
        [markdown = m_markdown, theme = mrvFormatResult(), width = m_width,
         measured](const LatestDocumentBuild::Stale&) {
            std::unique_ptr<QTextDocument> document = MarkdownDocument::build(markdown, theme);
            if (!document) {
                measured->overBound = true;
                return std::make_unique<QTextDocument>();
            }
            // Laid out whole here, at the width the view has now, to measure what the view
            // needs before the GUI thread lays out anything.
            measured->width = width->load();
            document->setTextWidth(measured->width);
            measured->height = document->size().height();
            measureBackdrops(document->rootFrame(), document->documentLayout(), theme,
                             measured->backdrops);
            return document;
        },
        [this, markdown = m_markdown, measured](std::shared_ptr<QTextDocument> document) {
            if (measured->overBound) {
                m_building = false;
                emit refused(markdown);
                // Plain, unless the owner showed it another way meanwhile.
                if (markdown == m_markdown && !m_plain && !m_building && !isHidden())
                    showPlain(markdown);
                return;
            }
            // The view's width changed while the worker laid the document out.
            if (measured->width != viewport()->width()) {
                build();
                return;
            }
            m_building = false;
            const bool wasFormatted = m_formatted;
            showFormatted(std::move(document), *measured);
            if (!wasFormatted)
                emit formatted();
        });
}

void FormatResultView::showPlain(const QString& text) {
    if (m_document && m_plain && text == m_markdown)
        return;
    m_build.cancel();
    m_building = false;
    m_markdown = text;
    display(plainDocument(text, mrvFormatResult()));
    m_plain = true;
}

void FormatResultView::display(std::shared_ptr<QTextDocument> document) {
    m_backdrops.clear();
    m_formatted = false;
    setDocument(document.get());
    m_document = std::move(document);
    connect(m_document->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &FormatResultView::fitHeight);
    fitHeight();
}

void FormatResultView::showFormatted(std::shared_ptr<QTextDocument> document,
                                     const Measured& measured) {
    m_formatted = true;
    m_backdrops = measured.backdrops;
    // The text edit lays its document out down to its own bottom edge when it is given one:
    // with no height then, only the first lines; the rest as it comes into sight.
    setFixedHeight(0);
    setDocument(document.get());
    m_document = std::move(document);
    // Should the GUI thread's layout come out taller than the worker's, the view grows to it.
    connect(m_document->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this](const QSizeF& size) {
                if (size.height() > height())
                    setFixedHeight(int(std::ceil(size.height())));
            });
    setFixedHeight(int(std::ceil(measured.height)));
}

void FormatResultView::measureBackdrops(QTextFrame* frame, QAbstractTextDocumentLayout* layout,
                                        const MarkdownTheme& theme, QList<Backdrop>& backdrops) {
    for (QTextFrame* child : frame->childFrames()) {
        const QVariant kind = child->frameFormat().property(MarkdownDocument::frameKindProperty);
        const QRectF box = layout->frameBoundingRect(child);
        if (kind.toInt() == int(MarkdownDocument::FrameKind::codeBlock)) {
            backdrops.append({box, theme.codeBlockRadius, theme.codeBlockFill});
        } else if (kind.toInt() == int(MarkdownDocument::FrameKind::quote)) {
            const double left = box.left() + child->frameFormat().leftMargin() - theme.quoteInset;
            backdrops.append({QRectF(left, box.top(), theme.quoteBarWidth,
                                     box.height() - child->frameFormat().bottomMargin()),
                              0, theme.quoteBar});
        }
        measureBackdrops(child, layout, theme, backdrops);
    }
}

QVariant FormatResultView::loadResource(int, const QUrl&) {
    return {};
}

void FormatResultView::fitHeight() {
    // A formatted document's height comes from the worker.
    if (!m_document || m_formatted)
        return;
    m_document->setTextWidth(viewport()->width());
    const int height = int(std::ceil(m_document->size().height()));
    if (height != this->height())
        setFixedHeight(height);
}

void FormatResultView::resizeEvent(QResizeEvent* event) {
    m_width->store(viewport()->width());
    if (event->size().width() != event->oldSize().width() && !m_plain &&
        (m_building || m_formatted)) {
        build();
        // The text edit would lay the formatted document out anew, whole, at its full height
        // on the GUI thread: the worker does that, and the last layout shows meanwhile.
        if (m_formatted)
            return;
    }
    QTextBrowser::resizeEvent(event);
    fitHeight();
}

void FormatResultView::paintEvent(QPaintEvent* event) {
    if (!m_backdrops.isEmpty()) {
        QPainter painter(viewport());
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
        const QRectF dirty =
            QRectF(event->rect())
                .translated(horizontalScrollBar()->value(), verticalScrollBar()->value());
        for (const Backdrop& backdrop : m_backdrops) {
            if (!backdrop.box.intersects(dirty))
                continue;
            if (backdrop.radius > 0) {
                QPainterPath path;
                path.addRoundedRect(backdrop.box, backdrop.radius, backdrop.radius);
                painter.fillPath(path, backdrop.fill);
            } else {
                painter.fillRect(backdrop.box, backdrop.fill);
            }
        }
    }
    QTextBrowser::paintEvent(event);
}
