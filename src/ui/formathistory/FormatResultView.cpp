#include "ui/formathistory/FormatResultView.h"

#include "ui/formathistory/MarkdownDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QDesktopServices>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextFrame>
#include <QThread>
#include <QThreadPool>

#include <cmath>

namespace {

// Parses run here, two at a time at most: a slow parse of a hostile text may keep one busy
// for seconds, and parses that are no longer wanted are skipped before they start.
QThreadPool& parsePool() {
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(2);
        return p;
    }();
    return *pool;
}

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
    : QTextBrowser(parent)
    , m_generation(std::make_shared<std::atomic<quint64>>(0)) {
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

FormatResultView::~FormatResultView() {
    ++*m_generation;
}

bool FormatResultView::isTooLong(const QString& markdown) {
    // UTF-8 takes at most three bytes per UTF-16 unit, at least one.
    return markdown.size() > formatLimit ||
           (markdown.size() * 3 > formatLimit && markdown.toUtf8().size() > formatLimit);
}

void FormatResultView::setMarkdown(const QString& markdown) {
    if (m_document && markdown == m_markdown)
        return;
    m_markdown = markdown;
    const quint64 generation = ++*m_generation;
    const MarkdownTheme& theme = mrvFormatResult();
    if (isTooLong(markdown)) {
        display(plainDocument(markdown, theme), false);
        return;
    }
    // Until the parse is done, the start of the text: laying out all of a long text that the
    // formatted document replaces a moment later would hold up the GUI thread.
    display(plainDocument(markdown.left(placeholderLength), theme), false);
    const std::shared_ptr<std::atomic<quint64>> latest = m_generation;
    const QPointer<FormatResultView> self(this);
    QThread* gui = thread();
    parsePool().start([self, latest, generation, markdown, theme, gui] {
        if (*latest != generation)
            return;
        std::shared_ptr<QTextDocument> document = MarkdownDocument::build(markdown, theme);
        document->moveToThread(gui);
        QMetaObject::invokeMethod(
            self.data(),
            [self, latest, generation, document]() mutable {
                if (!self || *latest != generation)
                    return;
                self->display(std::move(document), true);
                emit self->formatted();
            },
            Qt::QueuedConnection);
    });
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
