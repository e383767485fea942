/*
 * Shows one history entry as a header above a scrolling column of banner, result, original text
 * and facts. The build functions create the widgets once; refresh() fills them from m_entry at
 * construction, on update() and around the copy flash. Header and facts rearrange themselves to
 * their width through eventFilter. showResult() picks formatted, plain or long plain display, and
 * runs again when the result view refuses the markdown. Words of long texts are counted on the
 * thread pool, and a count is shown only if its tile still waits for that text.
 */
#include "ui/formathistory/FormatHistoryDetail.h"

#include "stores/RecordingsStore.h"
#include "ui/MRVDesign.h"
#include "ui/SymbolIcons.h"
#include "ui/formathistory/FormatHistoryFormatters.h"
#include "ui/formathistory/FormatHistoryStyle.h"
#include "ui/formathistory/FormatMarkdown.h"
#include "ui/formathistory/FormatResultView.h"
#include "ui/formathistory/MarkdownBudget.h"
#include "ui/formathistory/OriginalTextBox.h"
#include "ui/formathistory/PaintedWidget.h"
#include "ui/formathistory/PlainTextButton.h"
#include "ui/formathistory/RectIconButton.h"
#include "ui/formathistory/RectPillButton.h"
#include "ui/formathistory/RoundedPanel.h"
#include "ui/kit/ElidedLabel.h"
#include "ui/kit/HairlineRule.h"
#include "ui/kit/LongTextView.h"
#include "ui/kit/PlainLabel.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

using MRVDesign::Weight;

QLabel* blockLabel(const QString& text) {
    return plainLabel(text.toUpper(), FormatHistoryStyle::sectionLabelFont(), MRVDesign::inkMute);
}

QFont headerChipFont() {
    return MRVDesign::monospaced(10.5, Weight::bold);
}

// Captures by value, because the drawing runs at later paints, when the arguments are gone.
PaintedWidget::Painter symbolDrawing(const QString& symbol, const QColor& colour, double size,
                                     Weight weight) {
    return [=](QPainter& painter, const QRectF& box) {
        SymbolIcons::paint(painter, box.center(), symbol, colour, size, weight);
    };
}

// As wide as the shape itself but as high as the whole box, both rounded up so that no edge is
// clipped: size 13 has a box of 16.25 and gets a height of 17.
QSize paintedSymbolSize(const QString& symbol, double size, Weight weight) {
    const int side = int(std::ceil(SymbolIcons::boxSize(size)));
    return {int(std::ceil(SymbolIcons::width(symbol, size, weight))), side};
}

// Touches no widget, so showWordCount can run it on a pool thread as well.
QString words(const QString& text) {
    return QString::number(RecordingsStore::wordCount(text)) + QStringLiteral(" words");
}

} // namespace

FormatHistoryDetail::FormatHistoryDetail(const FormatHistoryEntry& entry, bool isBusy,
                                         Actions actions, QDateTime now, QTimeZone zone,
                                         QWidget* parent)
    : QWidget(parent)
    , m_entry(entry)
    , m_isBusy(isBusy)
    , m_actions(std::move(actions))
    , m_now(std::move(now))
    , m_zone(std::move(zone)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    column->addWidget(new HairlineRule);

    auto* content = new QWidget;
    auto* blocks = new QVBoxLayout(content);
    blocks->setContentsMargins(28, 22, 28, 22);
    blocks->setSpacing(22);
    blocks->addWidget(buildBanner());
    blocks->addWidget(buildResultBlock());
    blocks->addWidget(buildOriginalBlock());
    blocks->addWidget(buildFacts());
    blocks->addStretch(1);
    m_scroll = new QScrollArea;
    m_scroll->setWidget(content);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    // Has to come after setWidget, which turns the content's background filling on. With both off,
    // what lies behind the detail shows through.
    content->setAutoFillBackground(false);
    column->addWidget(m_scroll, 1);
    // Comes last, because it writes to widgets that the build functions above create.
    refresh();
}

QWidget* FormatHistoryDetail::buildHeader() {
    m_header = new QWidget;
    m_headerColumn = new QVBoxLayout(m_header);
    m_headerColumn->setContentsMargins(28, 20, 28, 16);
    m_headerColumn->setSpacing(12);
    m_headerRow = new QHBoxLayout;
    m_headerRow->setSpacing(0);
    m_headerColumn->addLayout(m_headerRow);

    m_badge = new PaintedWidget(QSize(42, 42), {});
    m_headerRow->addWidget(m_badge, 0, Qt::AlignTop);
    m_headerRow->addSpacing(14);

    m_headerTexts = new QVBoxLayout;
    m_headerTexts->setSpacing(4);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    m_title = new ElidedLabel(MRVDesign::gabarito(19, Weight::heavy), MRVDesign::ink);
    titleRow->addWidget(m_title, 0, Qt::AlignVCenter);
    m_titleStar = new PaintedWidget(
        paintedSymbolSize(QStringLiteral("star.fill"), 13, Weight::regular),
        symbolDrawing(QStringLiteral("star.fill"), MRVDesign::peach, 13, Weight::regular));
    titleRow->addWidget(m_titleStar, 0, Qt::AlignVCenter);
    titleRow->addStretch(1);
    m_headerTexts->addLayout(titleRow);
    m_subtitleRow = new QHBoxLayout;
    m_subtitleRow->setSpacing(6);
    const QFont subtitleFont = MRVDesign::gabarito(12, Weight::regular);
    m_subtitle = new ElidedLabel(subtitleFont, MRVDesign::inkMute);
    m_subtitleRow->addWidget(m_subtitle, 0, Qt::AlignVCenter);
    m_chipDot = plainLabel(QStringLiteral("·"), subtitleFont, MRVDesign::cream3);
    m_subtitleRow->addWidget(m_chipDot, 0, Qt::AlignVCenter);
    // A placeholder; refresh() gives it its size and drawing once the entry has a slot.
    m_chip = new PaintedWidget(QSize(1, 1), {});
    m_subtitleRow->addWidget(m_chip, 0, Qt::AlignVCenter);
    m_subtitleRow->addStretch(1);
    m_headerTexts->addLayout(m_subtitleRow);
    // Holds only the stretch until arrangeHeader moves the chip here; the stretch keeps the chip
    // at the left.
    m_chipRow = new QHBoxLayout;
    m_chipRow->addStretch(1);
    m_headerTexts->addLayout(m_chipRow);
    m_headerRow->addLayout(m_headerTexts, 1);
    m_headerRow->setAlignment(m_headerTexts, Qt::AlignTop);

    // The four buttons share one widget, so that arrangeHeader can move them together between the
    // header's row and its column.
    m_headerActions = new QWidget;
    auto* actions = new QHBoxLayout(m_headerActions);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(8);
    m_pin = new RectIconButton(QStringLiteral("star"), MRVDesign::inkSoft, QStringLiteral("Pin"),
                               m_actions.togglePin);
    m_rerun = new RectPillButton(QStringLiteral("Re-run"), QStringLiteral("arrow.clockwise"), {},
                                 m_actions.rerun);
    m_copy = new RectPillButton(QStringLiteral("Copy result"), QStringLiteral("doc.on.doc"),
                                {.dark = true}, [this] { copyWithFlash(); });
    m_delete = new RectIconButton(QStringLiteral("trash"), MRVDesign::inkSoft,
                                  QStringLiteral("Delete"), m_actions.remove);
    for (QWidget* action : {static_cast<QWidget*>(m_pin), static_cast<QWidget*>(m_rerun),
                            static_cast<QWidget*>(m_copy), static_cast<QWidget*>(m_delete)}) {
        action->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        actions->addWidget(action, 0, Qt::AlignVCenter);
    }
    m_headerRow->addSpacing(12);
    m_headerRow->addWidget(m_headerActions, 0, Qt::AlignTop);
    // The room for texts and actions is known only when the header has its width, so arrangeHeader
    // runs from its events.
    m_header->installEventFilter(this);
    return m_header;
}

void FormatHistoryDetail::arrangeHeader() {
    // The actions sit beside the title while the title and subtitle fit whole there; in a
    // narrower column they move to a line of their own under the badge, and the texts get
    // the whole width. A slot chip that leaves no room for the subtitle takes the line under
    // it.
    const QMargins margins = m_headerColumn->contentsMargins();
    const int room = m_header->width() - margins.left() - margins.right();
    // The numbers 8, 12 and 14 in these sums repeat the spacings set in buildHeader: 8 before the
    // star, two gaps of 6 around the dot, 12 before the actions and 14 after the badge. Change
    // them together, or the choice no longer matches the layout.
    const int title = m_title->sizeHint().width() + (m_entry.pinned ? 8 + m_titleStar->width() : 0);
    const int subtitle = m_subtitle->sizeHint().width() +
                         (m_entry.slot ? 12 + m_chipDot->sizeHint().width() + m_chip->width() : 0);
    const int texts = std::max(title, subtitle);
    const int actions = 12 + m_headerActions->sizeHint().width();
    const int lead = m_badge->width() + 14;
    // In a header 600 wide the margins leave a room of 544. With a badge of 42 the lead is 56;
    // texts of 200 and actions of 282 make 538, which fits. At a width of 590 the room is 534 and
    // the actions move down.
    const bool beside = lead + texts + actions <= room;
    // indexOf tells where the actions are now. They move only when the answer changes, because
    // each move asks for a new layout, which leads back here through eventFilter.
    if (beside != (m_headerRow->indexOf(m_headerActions) >= 0)) {
        if (beside) {
            m_headerColumn->removeWidget(m_headerActions);
            m_headerRow->addWidget(m_headerActions, 0, Qt::AlignTop);
        } else {
            m_headerRow->removeWidget(m_headerActions);
            m_headerColumn->addWidget(m_headerActions, 0, Qt::AlignLeft);
        }
    }
    // While the actions sit beside the texts, the subtitle and chip fit by the test above, so the
    // chip drops only once the actions have moved down. With a room of 300 and a lead of 56, a
    // subtitle of 260 exceeds the 244 left and the chip goes below.
    const bool chipBelow = m_entry.slot && subtitle > room - lead - (beside ? actions : 0);
    if (chipBelow != (m_chipRow->indexOf(m_chip) >= 0)) {
        if (chipBelow) {
            m_subtitleRow->removeWidget(m_chip);
            m_chipRow->insertWidget(0, m_chip, 0, Qt::AlignVCenter);
        } else {
            // Index 2 on the way back is behind the subtitle and the dot and before the stretch.
            m_chipRow->removeWidget(m_chip);
            m_subtitleRow->insertWidget(2, m_chip, 0, Qt::AlignVCenter);
        }
    }
    // The dot separates subtitle and chip, so it shows only when both are on one line.
    m_chipDot->setVisible(m_entry.slot.has_value() && !chipBelow);
}

// Built for each entry; refresh() shows it only when the outcome is copiedToClipboard.
QWidget* FormatHistoryDetail::buildBanner() {
    m_banner = new RoundedPanel(MRVDesign::butter, 11);
    auto* row = new QHBoxLayout(m_banner);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(9);
    const QString symbol = QStringLiteral("doc.on.clipboard");
    row->addWidget(new PaintedWidget(paintedSymbolSize(symbol, 12, Weight::semibold),
                                     symbolDrawing(symbol, MRVDesign::ink, 12, Weight::semibold)),
                   0, Qt::AlignVCenter);
    QLabel* text = plainLabel(QStringLiteral("This result is on your clipboard rather than pasted "
                                             "in place — paste it with Ctrl+V."),
                              MRVDesign::gabarito(12, Weight::semibold), MRVDesign::ink);
    text->setWordWrap(true);
    row->addWidget(text, 1, Qt::AlignVCenter);
    return m_banner;
}

QWidget* FormatHistoryDetail::buildResultBlock() {
    auto* block = new QWidget;
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* top = new QHBoxLayout;
    top->addWidget(blockLabel(QStringLiteral("Result")), 0, Qt::AlignVCenter);
    top->addStretch(1);
    m_insert = new RectPillButton(QStringLiteral("Insert"), QStringLiteral("arrow.down.doc"),
                                  {.small = true}, m_actions.insert);
    top->addWidget(m_insert, 0, Qt::AlignVCenter);
    column->addLayout(top);

    auto* card = new RoundedPanel(MRVDesign::cream, 14);
    auto* inside = new QVBoxLayout(card);
    inside->setContentsMargins(20, 20, 20, 20);
    inside->setSpacing(8);
    m_plainNote = plainLabel(QStringLiteral("Shown as plain text — too large to format."),
                             MRVDesign::gabarito(11.5, Weight::semibold), MRVDesign::inkMute);
    inside->addWidget(m_plainNote);
    m_result = new FormatResultView;
    // The parsed result was over a bound: it shows as plain text, like one over the text's.
    connect(m_result, &FormatResultView::refused, this, [this](const QString& markdown) {
        // Stored before showResult runs, which then takes the plain way for this markdown. Without
        // it, this pass and each later refresh would hand the same markdown over and have it
        // refused again.
        m_refusedMarkdown = markdown;
        showResult();
    });
    inside->addWidget(m_result);
    // The face, size and colour of the formatted result.
    QFont resultFont = QGuiApplication::font();
    resultFont.setPointSizeF(mrvFormatResult().points(mrvFormatResult().textSize));
    // Shares the card with m_result; showResult makes exactly one of the two visible. Its fixed
    // height keeps the card from growing with the text.
    m_longResult = new LongTextView(resultFont, mrvFormatResult().text);
    m_longResult->setFixedHeight(LongTextView::boxHeight);
    inside->addWidget(m_longResult);
    column->addWidget(card);
    return block;
}

QWidget* FormatHistoryDetail::buildOriginalBlock() {
    auto* block = new QWidget;
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* top = new QHBoxLayout;
    top->addWidget(blockLabel(QStringLiteral("Original selection")), 0, Qt::AlignVCenter);
    top->addStretch(1);
    m_toggle = new PlainTextButton(QStringLiteral("Show full"),
                                   MRVDesign::gabarito(11.5, Weight::semibold), MRVDesign::ink,
                                   [this] { toggleOriginal(); });
    top->addWidget(m_toggle, 0, Qt::AlignVCenter);
    column->addLayout(top);
    m_original = new OriginalTextBox;
    column->addWidget(m_original);
    return block;
}

QWidget* FormatHistoryDetail::buildFacts() {
    m_facts = new QWidget;
    m_factsGrid = new QGridLayout(m_facts);
    m_factsGrid->setContentsMargins(0, 0, 0, 0);
    m_factsGrid->setHorizontalSpacing(9);
    m_factsGrid->setVerticalSpacing(9);
    // The order is fixed: refresh() writes the values by index, 0 and 1 being the word counts, 2
    // the shortcut and 3 the outcome.
    const QString labels[] = {QStringLiteral("ORIGINAL"), QStringLiteral("RESULT"),
                              QStringLiteral("SHORTCUT"), QStringLiteral("OUTCOME")};
    QFont labelFont = MRVDesign::monospaced(9, Weight::bold);
    labelFont.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    for (int i = 0; i < 4; ++i) {
        auto* tile = new RoundedPanel(MRVDesign::cream, 12);
        auto* column = new QVBoxLayout(tile);
        column->setContentsMargins(12, 12, 12, 12);
        column->setSpacing(4);
        QLabel* label = plainLabel(labels[i], labelFont, MRVDesign::inkMute);
        m_factValues[i] = plainLabel({}, MRVDesign::gabarito(14, Weight::heavy), MRVDesign::ink);
        for (QLabel* text : {label, m_factValues[i]}) {
            // With the width ignored, a long value does not push its column wider than the others.
            // arrangeFacts reads the size hints itself to see whether the text fits.
            text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            column->addWidget(text);
        }
        tile->setMinimumWidth(10);
        m_factTiles[i] = tile;
        m_factsGrid->addWidget(tile, 0, i);
        m_factsGrid->setColumnStretch(i, 1);
    }
    // The number of columns depends on the width of m_facts, so its events run arrangeFacts.
    m_facts->installEventFilter(this);
    return m_facts;
}

void FormatHistoryDetail::arrangeFacts() {
    // Four tiles in a row while each has room for its label and value; else two rows of two.
    int widest = 0;
    for (QWidget* tile : m_factTiles) {
        int text = 0;
        for (const QLabel* label : tile->findChildren<QLabel*>())
            text = std::max(text, label->sizeHint().width());
        // The 24 is the tile's left and right margin of 12 each.
        widest = std::max(widest, text + 24);
    }
    // The tiles are equally wide, so the widest one decides. At 110 each, four tiles and three
    // gaps of 9 need 467: a width of 467 keeps one row, and 466 makes two.
    const int columns =
        4 * widest + 3 * m_factsGrid->horizontalSpacing() <= m_facts->width() ? 4 : 2;
    // Returning early also stops the loop in which a rearranged grid asks for a new layout and so
    // calls this again.
    if (columns == m_factColumns)
        return;
    m_factColumns = columns;
    // Clears the stretch of all four columns first. Going from four to two, columns 2 and 3 would
    // otherwise keep theirs and take half the width while empty.
    for (int i = 0; i < 4; ++i) {
        m_factsGrid->removeWidget(m_factTiles[i]);
        m_factsGrid->setColumnStretch(i, 0);
    }
    for (int i = 0; i < 4; ++i) {
        // With two columns, tile 2 goes to row 1, column 0 and tile 3 to row 1, column 1.
        m_factsGrid->addWidget(m_factTiles[i], i / columns, i % columns);
        m_factsGrid->setColumnStretch(i % columns, 1);
    }
}

// Resize changes the room there is, and LayoutRequest comes when a child's text changes the room
// it needs, so both can change the arrangement. The event is passed on afterwards, so the widgets
// still handle it.
bool FormatHistoryDetail::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest) {
        if (watched == m_header)
            arrangeHeader();
        else if (watched == m_facts)
            arrangeFacts();
    }
    return QWidget::eventFilter(watched, event);
}

QString FormatHistoryDetail::subtitle(const FormatHistoryEntry& entry, const QDateTime& now,
                                      const QTimeZone& zone) {
    // The date is taken after the change to the zone: an entry made at 23:30 UTC belongs to the
    // next day in a zone one hour ahead.
    QStringList parts{
        FormatHistoryFormatters::dayLabel(entry.createdAt.toTimeZone(zone).date(), now, zone),
        FormatHistoryFormatters::clock(entry.createdAt, zone)};
    if (entry.destination)
        parts << entry.destination->appName;
    return parts.join(QStringLiteral(" · "));
}

// Reuses the widgets for the new entry; the time zone and the actions stay those given to the
// constructor.
void FormatHistoryDetail::update(const FormatHistoryEntry& entry, bool isBusy,
                                 const QDateTime& now) {
    m_entry = entry;
    m_isBusy = isBusy;
    m_now = now;
    refresh();
}

void FormatHistoryDetail::refresh() {
    // A copy for the drawing, which then depends neither on this object nor on a later change of
    // m_entry.
    const std::optional<QString> emoji = m_entry.formatEmoji;
    m_badge->setDrawing(QSize(42, 42), [emoji](QPainter& painter, const QRectF& box) {
        FormatHistoryStyle::paintBadge(painter, box, 12, MRVDesign::cream, false, emoji, 21);
    });
    m_title->setText(m_entry.formatTitle);
    m_titleStar->setVisible(m_entry.pinned);
    m_subtitle->setText(subtitle(m_entry, m_now, m_zone));
    m_chip->setVisible(m_entry.slot.has_value());
    if (m_entry.slot) {
        const QString text = FormatHistoryFormatters::slotShortcut(*m_entry.slot);
        const QSize size(int(std::ceil(FormatHistoryStyle::chipWidth(text, headerChipFont()))),
                         int(std::ceil(QFontMetricsF(headerChipFont()).height() + 4)));
        m_chip->setDrawing(size, [text](QPainter& painter, const QRectF& box) {
            FormatHistoryStyle::paintChip(painter, QPointF(box.left(), box.center().y()), text,
                                          headerChipFont(), MRVDesign::cream2);
        });
    }
    if (m_entry.pinned)
        m_pin->setSymbol(QStringLiteral("star.fill"), MRVDesign::peach, QStringLiteral("Unpin"));
    else
        m_pin->setSymbol(QStringLiteral("star"), MRVDesign::inkSoft, QStringLiteral("Pin"));
    m_rerun->setEnabled(!m_isBusy);
    // The flash lives in m_justCopied and not in the button, so an update() during the flash keeps
    // the label.
    m_copy->setLabel(m_justCopied ? QStringLiteral("Copied") : QStringLiteral("Copy result"),
                     m_justCopied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"));
    m_banner->setVisible(m_entry.outcome == FormatOutcome::copiedToClipboard);

    showResult();
    m_original->setText(m_entry.originalText);

    showWordCount(0, m_entry.originalText);
    showWordCount(1, m_entry.resultText);
    m_factValues[2]->setText(m_entry.slot ? FormatHistoryFormatters::slotShortcut(*m_entry.slot)
                                          : QStringLiteral("System tray"));
    // Any outcome other than pastedInPlace reads as the clipboard.
    m_factValues[3]->setText(m_entry.outcome == FormatOutcome::pastedInPlace
                                 ? QStringLiteral("In place")
                                 : QStringLiteral("Clipboard"));
    // Called directly too, because new texts, the star or the chip change the space needed even
    // when the header keeps its width.
    arrangeHeader();
}

// Fills the tile at index fact with the number of words in text. m_countedTexts remembers the text
// last counted or being counted for each tile, so that the frequent refreshes do not count it
// again.
void FormatHistoryDetail::showWordCount(int fact, const QString& text) {
    std::optional<QString>& counted = m_countedTexts[fact];
    // Sharing a buffer is a quick test; the texts are compared only when the buffers differ.
    if (counted && (counted->isSharedWith(text) || *counted == text))
        return;
    // Set before the count starts, because a finished background count is checked against it.
    counted = text;
    if (text.size() <= countInPlaceLength) {
        m_factValues[fact]->setText(words(text));
        return;
    }
    // Counting megabytes takes longer than a frame: the tile fills in when the count is done.
    m_factValues[fact]->clear();
    const QPointer<FormatHistoryDetail> self(this);
    // The job holds its own copy of the text, which shares the buffer and keeps it alive. The
    // guarded pointer is only passed along here and is tested back on the GUI thread, where the
    // widget is destroyed.
    QThreadPool::globalInstance()->start([self, fact, text] {
        const QString count = words(text);
        // Through the application object: the detail may be gone by now.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, fact, text, count] {
                // Drops a count that a newer text has overtaken. The captured text keeps its
                // buffer alive, so another text cannot take the same address and match by
                // accident. An equal text in another buffer returned early above without replacing
                // the stored one, so the running count still fits. The optional holds a value,
                // because it was set before the job started.
                if (self && self->m_countedTexts[fact]->isSharedWith(text))
                    self->m_factValues[fact]->setText(count);
            },
            Qt::QueuedConnection);
    });
}

// Picks one of three displays: markdown in m_result, plain text in m_result, or plain text in
// m_longResult when it is longer than growLimit. The note about plain text shows in both plain
// cases.
void FormatHistoryDetail::showResult() {
    const QString& result = m_entry.resultText;
    // A text of more UTF-16 units than the bound has more bytes too: it stays as it is.
    const bool overBytes = result.size() > MarkdownBudget::maxBytes;
    // A text over the bound is not normalized at all, which spares a pass over a very long string.
    const QString markdown = overBytes ? QString() : FormatMarkdown::normalizeBullets(result);
    // The refused text is compared with the normalized markdown, since that is what setMarkdown
    // was given, and not with the entry's raw result.
    const bool plain = overBytes || !FormatResultView::canFormat(markdown) ||
                       (m_refusedMarkdown && *m_refusedMarkdown == markdown);
    // Length alone does not lead to the long view: a result that can be formatted stays in
    // m_result.
    const bool longPlain = plain && result.size() > LongTextView::growLimit;
    m_plainNote->setVisible(plain);
    m_result->setVisible(!longPlain);
    m_longResult->setVisible(longPlain);
    if (longPlain)
        m_longResult->setText(result);
    else if (plain)
        m_result->showPlain(result);
    else
        m_result->setMarkdown(markdown);
}

void FormatHistoryDetail::copyWithFlash() {
    // The action may be unset; the label flashes either way.
    if (m_actions.copy)
        m_actions.copy();
    m_justCopied = true;
    refresh();
    // Passing this as the context drops the timer when the detail is destroyed before it fires.
    QTimer::singleShot(copiedFlashMs, this, [this] {
        m_justCopied = false;
        refresh();
    });
}

void FormatHistoryDetail::toggleOriginal() {
    m_original->setExpanded(!m_original->isExpanded());
    // Reads the state back from the box after the change, so the label names what the next click
    // does.
    m_toggle->setLabel(m_original->isExpanded() ? QStringLiteral("Collapse")
                                                : QStringLiteral("Show full"));
}
