/*
 * Measures, lays out and paints single rows of the format history list; a row carries either a run
 * or a section label. Painting and the text report both go through `layoutRun`, which turns a run
 * into boxes, strings and colours that `paintRun` then draws. The row height comes from separate
 * arithmetic over the same font heights and gaps, so a change to the placement has to be made in
 * both. All three paths get the number of preview lines from one cache, which relies on them
 * arriving at the same column width.
 */
#include "ui/formathistory/FormatHistoryRowDelegate.h"

#include "ui/MRVDesign.h"
#include "ui/SymbolIcons.h"
#include "ui/formathistory/FormatHistoryFormatters.h"
#include "ui/formathistory/FormatHistoryListModel.h"
#include "ui/formathistory/FormatHistoryStyle.h"
#include "ui/kit/OneLineText.h"

#include <QAbstractItemView>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <cmath>
#include <optional>

namespace {

using MRVDesign::Weight;

// Used three times across a run's row: left of the badge, between the badge and the text column,
// and right of the column.
constexpr double inset = 11;
constexpr double badgeSide = 32;
constexpr double columnSpacing = 3;
// A preview never needs more characters than two lines can show.
constexpr qsizetype previewLength = 400;

struct Fonts {
    QFont title = MRVDesign::gabarito(12.5, Weight::heavy);
    QFont clock = MRVDesign::monospaced(9.5, Weight::regular);
    QFont preview = MRVDesign::gabarito(12, Weight::regular);
    QFont app = MRVDesign::gabarito(10.5, Weight::semibold);
    QFont chip = MRVDesign::monospaced(9.5, Weight::bold);
    QFont tag = MRVDesign::system(9.5, Weight::bold);
    QFont label = FormatHistoryStyle::sectionLabelFont();
};

// The fonts are built at the first call and not at program load, because QFont needs the
// application object to exist. They are then kept, so rows are measured and painted with the same
// set.
const Fonts& fonts() {
    static const Fonts f;
    return f;
}

// The cut comes first, so only the leading 400 UTF-16 units are copied and searched. A line feed
// becomes a single space, which lets the text be measured and wrapped as one paragraph.
QString previewText(const FormatHistoryEntry& run) {
    return run.resultText.left(previewLength).replace(u'\n', u' ');
}

// Decides whether a run gets a third line. The height and the layout both ask here, so space is
// reserved exactly when `layoutMeta` runs; an unset `wasRegenerated` counts as false.
bool hasMeta(const FormatHistoryEntry& run) {
    return run.destination || run.slot || run.wasRegenerated.value_or(false);
}

double titleHeight() {
    return std::max(QFontMetricsF(fonts().title).height(), QFontMetricsF(fonts().clock).height());
}

// Must keep the same 4 extra as `FormatHistoryStyle::paintChip`: 2 above and 2 below the text.
double chipHeight() {
    return QFontMetricsF(fonts().chip).height() + 4;
}

double metaHeight() {
    return std::max(chipHeight(), QFontMetricsF(fonts().app).height());
}

double previewLineHeight() {
    return QFontMetricsF(fonts().preview).height();
}

// Has to equal the `width` that `layoutRun` works out from its row box. For a viewport of 380 this
// gives 380 - 20 - 33 - 32 = 295; there the box runs from 10 to 370, the badge ends at 53 and the
// column spans 64 to 359, again 295.
double columnWidth(double rowWidth) {
    return rowWidth - 2 * FormatHistoryRowDelegate::sidePadding - 3 * inset - badgeSide;
}

// An advance exactly equal to the width still counts as one line, and an empty text also takes
// one, so a run's height has room for at least one preview line.
int measuredPreviewLines(const FormatHistoryEntry& run, double width) {
    return QFontMetricsF(fonts().preview).horizontalAdvance(previewText(run)) > width ? 2 : 1;
}

// The badge sets a lower bound: a column shorter than 32 still gives 22 + 32 = 54. Rounding up
// keeps the later conversion to int from cutting off part of a line.
double runHeight(int previewLines, bool meta) {
    double column = titleHeight() + columnSpacing + previewLines * previewLineHeight();
    if (meta)
        column += columnSpacing + metaHeight();
    return std::ceil(2 * inset + std::max(badgeSide, column));
}

// The 12 above and 6 below are the margins `paint` takes off the row box before drawing the label.
double labelHeight() {
    return std::ceil(12 + QFontMetricsF(fonts().label).height() + 6);
}

// A text of a run as the row draws it: the text shown, the whole text, the box it needs and
// the room it has.
struct RunText {
    // `itemTextFit` reports a text as cut when this differs from `whole`.
    QString shown;
    QString whole;
    QRectF needs;
    QRectF room;
    QFont font;
    QColor colour;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
};

// Where everything of a run goes in its row: laid out once for painting and for the report of
// what the row draws, so the two never differ.
struct RunLayout {
    QRectF badge;
    RunText emoji;
    QList<RunText> texts;
    // The marks from here on are left unset when the run has no use for them, and `paintRun` skips
    // those.
    std::optional<QPointF> star;      // centre of the pin star
    std::optional<QRectF> dot;        // the application's dot
    std::optional<QRectF> chip;       // the slot chip's capsule
    std::optional<QPointF> tagSymbol; // centre of the "Regenerated" arrow
};

RunText lineText(const QString& whole, const QFont& font, const QColor& colour, const QRectF& room,
                 Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
    // The text is elided first and measured afterwards, so the resulting box hugs what is drawn
    // and neighbours can be placed against its edge. Right-aligned text gets its box at the right
    // end of the room: 50 wide in a room from 64 to 359 starts at 309. A negative room width is
    // treated as 0.
    const QFontMetricsF metrics(font);
    const QString shown = OneLineText::elided(metrics, whole, std::max(0.0, room.width()));
    const double width = metrics.horizontalAdvance(shown);
    const double x = align.testFlag(Qt::AlignRight) ? room.right() - width : room.left();
    return {shown, whole, QRectF(x, room.top(), width, room.height()), room, font, colour, align};
}

// Two lines of the preview, the second cut with an ellipsis when the text goes on.
void layoutPreview(QList<RunText>& texts, const QString& text, const QRectF& box) {
    // QTextLayout is used only to find where the first line breaks; the drawing is left to
    // `paintRun`. With a break after 48 of 120 characters, those 48 form line one and the other 72
    // go as one string to line two, where they are elided.
    QTextLayout layout(text, fonts().preview);
    layout.beginLayout();
    QTextLine first = layout.createLine();
    // The line takes its characters when its width is set, so this must come before `textStart`
    // and `textLength` are read.
    if (first.isValid())
        first.setLineWidth(box.width());
    layout.endLayout();
    if (!first.isValid())
        return;
    const double line = previewLineHeight();
    const int cut = first.textStart() + first.textLength();
    // The space at the break belongs to the first line. Left in place, it could push the measured
    // width past the box and get a line elided that in fact fits.
    const QString firstLine = text.left(cut).trimmed();
    texts.append(lineText(firstLine, fonts().preview, MRVDesign::inkMute,
                          QRectF(box.left(), box.top(), box.width(), line)));
    if (cut >= text.size())
        return;
    RunText rest = lineText(text.mid(cut), fonts().preview, MRVDesign::inkMute,
                            QRectF(box.left(), box.top() + line, box.width(), line));
    rest.whole = rest.shown; // the preview is meant to end in "…" when the text goes on
    texts.append(rest);
}

// The meta line: the application after its dot, the slot chip after it and "Regenerated" at
// the right end. The name gets what room the chip and the tag leave it.
void layoutMeta(RunLayout& layout, const FormatHistoryEntry& run, const QRectF& box) {
    const double middle = box.center().y();
    // `right` moves inwards from the right end while `x` moves outwards from the left; the name
    // and the chip share what lies between them.
    double right = box.right();
    if (run.wasRegenerated.value_or(false)) {
        const QString tag = QStringLiteral("Regenerated");
        const double textWidth = QFontMetricsF(fonts().tag).horizontalAdvance(tag);
        const double symbolWidth =
            SymbolIcons::width(QStringLiteral("arrow.clockwise"), 9, Weight::bold);
        layout.texts.append({tag, tag,
                             QRectF(right - textWidth, box.top(), textWidth, box.height()), box,
                             fonts().tag, MRVDesign::inkMute});
        // The symbol stands 4 to the left of the text, and 7 more keep the next item away. With a
        // right end of 359, a text 60 wide and a symbol 9 wide, `right` becomes 286, the symbol's
        // centre 290.5 and the new limit 279.
        right -= textWidth + 4 + symbolWidth;
        layout.tagSymbol = QPointF(right + symbolWidth / 2, middle);
        right -= 7;
    }
    const QString slot = run.slot ? FormatHistoryFormatters::slotShortcut(*run.slot) : QString();
    const double chipWidth = run.slot ? FormatHistoryStyle::chipWidth(slot, fonts().chip) : 0;
    double x = box.left();
    if (run.destination) {
        layout.dot = QRectF(x, middle - 3, 6, 6);
        x += 6 + 5;
        // The chip's width and its gap are set aside before the name is elided: a limit of 279 and
        // a chip 40 wide leave the name room up to 232.
        const double nameRight = run.slot ? right - chipWidth - 7 : right;
        const RunText name =
            lineText(run.destination->appName, fonts().app, MRVDesign::inkMute,
                     QRectF(x, box.top(), std::max(0.0, nameRight - x), box.height()));
        layout.texts.append(name);
        // The chip follows the end of the name as shown, not the end of its room, so a short name
        // has the chip close behind it. Without a destination the chip starts at the left edge.
        x = name.needs.right() + 7;
    }
    if (run.slot) {
        const double height = chipHeight();
        layout.chip = QRectF(x, middle - height / 2, chipWidth, height);
        // The slot text is not elided. Its room ends at `right`, so a chip that reaches past that
        // limit shows in the report as a box outside its room.
        layout.texts.append({slot, slot, *layout.chip,
                             QRectF(box.left(), box.top(), right - box.left(), box.height()),
                             fonts().chip, MRVDesign::inkSoft, Qt::AlignCenter});
    }
}

// `lines` gives the lines of preview at a width.
RunLayout layoutRun(const FormatHistoryEntry& run, const QRectF& rowBox, const QTimeZone& zone,
                    const std::function<int(double)>& lines) {
    // Only the left, top and right edges of `rowBox` are read, which is why `itemTextFit` can pass
    // a box of height 0. `lines` is a callback because the column's width is known only once the
    // badge is placed.
    RunLayout layout;
    layout.badge = QRectF(rowBox.left() + inset, rowBox.top() + inset, badgeSide, badgeSide);
    const QString emoji = FormatHistoryStyle::emojiOf(run.formatEmoji);
    const QFont emojiFont = FormatHistoryStyle::emojiFont(15);
    const QSizeF emojiSize = QFontMetricsF(emojiFont).size(Qt::TextSingleLine, emoji);
    // `paintBadge` centres the emoji by itself, so these boxes matter only to the report. The size
    // 15 has to match the one `paintRun` passes.
    layout.emoji = {
        emoji,
        emoji,
        QRectF(layout.badge.center() - QPointF(emojiSize.width(), emojiSize.height()) / 2,
               emojiSize),
        layout.badge,
        emojiFont,
        MRVDesign::ink,
        Qt::AlignCenter};

    const double left = layout.badge.right() + inset;
    const double width = rowBox.right() - inset - left;
    double y = rowBox.top() + inset;
    const double title = titleHeight();

    // The clock is laid out before the title because the title gets what the clock and the star
    // leave. With a width of 295, a clock of 30 and a star 9 wide, that is 295 - 30 - 6 - 15 =
    // 244.
    const QString clock = FormatHistoryFormatters::clock(run.createdAt, zone);
    const RunText clockText =
        lineText(clock, fonts().clock, MRVDesign::inkMute, QRectF(left, y, width, title),
                 Qt::AlignRight | Qt::AlignVCenter);
    const double starSpace =
        run.pinned ? 6 + SymbolIcons::width(QStringLiteral("star.fill"), 9, Weight::regular) : 0;
    const double titleRoom = std::max(0.0, width - clockText.needs.width() - 6 - starSpace);
    const RunText titleText =
        lineText(run.formatTitle, fonts().title, MRVDesign::ink, QRectF(left, y, titleRoom, title));
    layout.texts << titleText << clockText;
    // The star stands 6 after the title as shown, and `starSpace - 6` is its own width, so half of
    // that leads to its centre.
    if (run.pinned)
        layout.star = QPointF(titleText.needs.right() + 6 + (starSpace - 6) / 2, y + title / 2);
    y += title + columnSpacing;

    // This must be the count that `sizeHint` used, or the meta line would not fit the height the
    // row was given.
    const int previewLines = lines(width);
    layoutPreview(layout.texts, previewText(run),
                  QRectF(left, y, width, previewLines * previewLineHeight()));
    y += previewLines * previewLineHeight() + columnSpacing;

    if (hasMeta(run))
        layoutMeta(layout, run, QRectF(left, y, width, metaHeight()));
    return layout;
}

void paintRun(QPainter& painter, const RunLayout& layout, bool selected, bool hovering,
              const QRectF& rowBox) {
    // Drawn from back to front: the row's shape, the badge, the marks and then the texts, so the
    // slot text lands on top of its capsule. Selection wins over hovering.
    QPainterPath shape;
    // Half a unit inwards keeps the outline, 1 wide, inside the row box.
    shape.addRoundedRect(rowBox.adjusted(0.5, 0.5, -0.5, -0.5), 11, 11);
    if (selected) {
        painter.fillPath(shape, MRVDesign::paper);
        painter.setPen(QPen(MRVDesign::cream3, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(shape);
    } else if (hovering) {
        painter.fillPath(shape, MRVDesign::cream2);
    }
    FormatHistoryStyle::paintBadge(painter, layout.badge, 9,
                                   selected ? MRVDesign::cream : MRVDesign::paper, true,
                                   layout.emoji.shown, 15);
    if (layout.star)
        SymbolIcons::paint(painter, *layout.star, QStringLiteral("star.fill"), MRVDesign::peach, 9,
                           Weight::regular);
    if (layout.dot) {
        // Without this the dot would be outlined with whatever pen was set last.
        painter.setPen(Qt::NoPen);
        painter.setBrush(MRVDesign::cream3);
        painter.drawEllipse(*layout.dot);
    }
    if (layout.chip) {
        QPainterPath capsule;
        capsule.addRoundedRect(*layout.chip, layout.chip->height() / 2, layout.chip->height() / 2);
        painter.fillPath(capsule, selected ? MRVDesign::butter : MRVDesign::cream2);
    }
    if (layout.tagSymbol)
        SymbolIcons::paint(painter, *layout.tagSymbol, QStringLiteral("arrow.clockwise"),
                           MRVDesign::inkMute, 9, Weight::bold);
    for (const RunText& text : layout.texts) {
        painter.setFont(text.font);
        painter.setPen(text.colour);
        // The box is exactly as wide as the measured text, so one unit more on the right leaves
        // slack for rounding.
        painter.drawText(text.needs.adjusted(0, 0, 1, 0),
                         static_cast<int>(text.align) | Qt::TextSingleLine, text.shown);
    }
}

} // namespace

FormatHistoryRowDelegate::FormatHistoryRowDelegate(QTimeZone zone, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_zone(std::move(zone)) {}

void FormatHistoryRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const {
    // The cast is unchecked: the view must use a FormatHistoryListModel directly, without a proxy
    // in between.
    const auto* model = static_cast<const FormatHistoryListModel*>(index.model());
    const FormatHistoryListing::Row& row = model->rowAt(index.row());
    // `sizeHint` adds the gap below a row to its height, and here it is taken off again, so the
    // background ends 3 before the next row, or 18 before the end of the list.
    const bool last = index.row() == model->rowCount() - 1;
    const QRectF box =
        QRectF(option.rect)
            .adjusted(sidePadding, 0, -sidePadding, -(last ? bottomPadding : rowGap));
    // The view uses one painter for many rows, so the font, pen, brush and hints set here must not
    // carry over.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    if (row.run) {
        const FormatHistoryEntry& run = *row.run;
        paintRun(*painter,
                 layoutRun(run, box, m_zone,
                           [this, &run](double width) { return previewLines(run, width); }),
                 model->isSelected(run), option.state.testFlag(QStyle::State_MouseOver), box);
    } else {
        painter->setFont(fonts().label);
        painter->setPen(MRVDesign::inkMute);
        painter->drawText(box.adjusted(6, 12, -6, -6), Qt::AlignLeft | Qt::AlignTop, row.label);
    }
    painter->restore();
}

QSize FormatHistoryRowDelegate::sizeHint(const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const {
    const auto* model = static_cast<const FormatHistoryListModel*>(index.model());
    const FormatHistoryListing::Row& row = model->rowAt(index.row());
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    // The viewport is preferred because it is also the width `itemTextFit` lays out with; the
    // option's rectangle serves when the widget is not an item view.
    const double width = view ? view->viewport()->width() : option.rect.width();
    const bool last = index.row() == model->rowCount() - 1;
    const double height =
        (row.run ? runHeight(previewLines(*row.run, columnWidth(width)), hasMeta(*row.run))
                 : labelHeight()) +
        (last ? bottomPadding : rowGap);
    // Both heights are already rounded up and the gaps are whole numbers, so the conversion loses
    // nothing.
    return {int(width), int(height)};
}

QList<TextFit::Text> FormatHistoryRowDelegate::itemTextFit(const QModelIndex& index) const {
    const auto* model = static_cast<const FormatHistoryListModel*>(index.model());
    const FormatHistoryListing::Row& row = model->rowAt(index.row());
    // No style option is passed in here, so the view is found through the parent. The delegate
    // therefore has to be created with its list as parent; otherwise the width is taken as 0.
    const auto* view = qobject_cast<const QAbstractItemView*>(parent());
    const double rowWidth = view ? view->viewport()->width() : 0;
    const QRectF box(sidePadding, 0, rowWidth - 2 * sidePadding, 0);
    if (!row.run) {
        const QFontMetricsF metrics(fonts().label);
        // The same 6 at the sides and 12 above that `paint` uses for a label, relative to the
        // row's top.
        const QRectF room(box.left() + 6, 12, box.width() - 12, metrics.height());
        return {{row.label, QRectF(room.topLeft(), metrics.size(0, row.label)), false, room}};
    }
    const FormatHistoryEntry& run = *row.run;
    const RunLayout layout = layoutRun(
        run, box, m_zone, [this, &run](double width) { return previewLines(run, width); });
    QList<TextFit::Text> texts{{layout.emoji.whole, layout.emoji.needs, false, layout.emoji.room}};
    for (const RunText& text : layout.texts)
        texts.append({text.whole, text.needs, text.shown != text.whole, text.room});
    return texts;
}

int FormatHistoryRowDelegate::previewLines(const FormatHistoryEntry& run, double width) const {
    // One fit is kept per run id, and another text or width replaces it. Widths are compared
    // exactly, which works because the viewport, the paddings, the inset and the badge are whole
    // numbers; a fractional inset could make `sizeHint` and `paint` measure the same run in turn.
    // Shared data is tested first, which spares comparing long texts.
    auto fit = m_previewFits.find(run.id);
    // The list hands out shared copies of the store's texts: the same text is the same data.
    if (fit == m_previewFits.end() || fit->width != width ||
        !(fit->result.isSharedWith(run.resultText) || fit->result == run.resultText))
        fit =
            m_previewFits.insert(run.id, {run.resultText, width, measuredPreviewLines(run, width)});
    return fit->lines;
}
