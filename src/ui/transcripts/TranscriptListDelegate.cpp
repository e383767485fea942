/*
 * Sizes and paints the items of the transcripts list, and turns left clicks and tooltip requests
 * into handler calls or model changes. For a recording, sizing, painting, hit testing and the
 * text-fit report all read one cached layout, so what is drawn and what is clicked agree. An
 * item's height includes the gap above its content, which has to come off again before anything is
 * placed, and row layouts are relative to the card's top left corner. A click is a press and a
 * release on the same part of the same item; the press is remembered until the release arrives.
 */
#include "ui/transcripts/TranscriptListDelegate.h"

#include "ui/MRVDesign.h"
#include "ui/SymbolIcons.h"
#include "ui/kit/CopyIconButton.h"
#include "ui/transcripts/RowCopyStates.h"
#include "ui/transcripts/TranscriptListModel.h"

#include <QAbstractItemView>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStaticText>
#include <QTextLayout>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

using Item = TranscriptListModel::Item;
using Part = TranscriptRowLayout::Part;

constexpr double headerTopPadding = 6;
// Painting the day header and reporting its text fit both add these two, so the date starts 12 +
// 10 = 22 from the content's left edge in each.
constexpr double chevronFrame = 12;
constexpr double headerSpacing = 10;

QFont rowDateFont() {
    return MRVDesign::gabarito(14, MRVDesign::Weight::bold);
}

QFont totalsFont() {
    return MRVDesign::monospaced(11, MRVDesign::Weight::regular);
}

// The empty space at the top of an item, above its content. sizeHint adds the same constants to
// the item's height, so the two must change together, or the content would get a height its layout
// was not made for.
int gapBefore(Item::Kind kind) {
    switch (kind) {
    case Item::Kind::day:
        return TranscriptListDelegate::dayGap;
    case Item::Kind::recording:
        return TranscriptListDelegate::rowGap;
    default:
        return 0;
    }
}

void paintTile(QPainter& painter, const QRectF& rect, const QString& symbol, const QColor& colour,
               double size, MRVDesign::Weight weight) {
    QPainterPath tile;
    tile.addRoundedRect(rect, 8, 8);
    painter.fillPath(tile, MRVDesign::cream);
    SymbolIcons::paint(painter, rect.center(), symbol, colour, size, weight);
}

// The card and the space between parts give an empty string, which helpEvent takes as having no
// tooltip to show.
QString helpOf(Part part, bool copied) {
    switch (part) {
    case Part::copy:
        return copied ? CopyIconButton::copiedHelp : QStringLiteral("Copy transcript");
    case Part::remove:
        return QStringLiteral("Delete");
    case Part::more:
        return QStringLiteral("More actions");
    default:
        return {};
    }
}

// Each part of a meta line ("⏱ 1:05", "48 KB") where the wrapped line puts its start, as wide as
// the part on one line: a part broken across two lines needs more than its column has.
QList<TextFit::Text> metaPartsFit(const QString& line, const QRectF& column) {
    QTextLayout layout(line, TranscriptRowLayout::metaFont());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0;
    // createLine gives an invalid line once the text is used up, which ends the loop. The width
    // must be set before the height is read and the next line is made, as it decides where this
    // line breaks.
    for (QTextLine wrapped = layout.createLine(); wrapped.isValid();
         wrapped = layout.createLine()) {
        wrapped.setLineWidth(column.width());
        wrapped.setPosition(QPointF(0, y));
        y += wrapped.height();
    }
    layout.endLayout();
    const QFontMetricsF metrics(TranscriptRowLayout::metaFont());
    const QString separator = QStringLiteral(" · ");
    QList<TextFit::Text> texts;
    // The offset of the current part within the line. In "1:05 · 48 KB" the first part covers 0 up
    // to 4, and the separator's three characters put the start of the second at 7.
    qsizetype start = 0;
    // Widths come from the laid-out line, where each glyph has the face it is drawn in (the
    // stopwatch takes the emoji face).
    const auto span = [&layout](int from, int to) {
        // The end is exclusive, so the last character looked at is to - 1. An empty part, or one
        // whose last character fell on another line than its first, has no single width here, and
        // the caller falls back on the font metrics.
        const QTextLine first = layout.lineForTextPosition(from);
        return to > from && first.lineNumber() == layout.lineForTextPosition(to - 1).lineNumber()
                   ? std::optional(first.cursorToX(to) - first.cursorToX(from))
                   : std::nullopt;
    };
    for (const QString& part : line.split(separator)) {
        const auto from = static_cast<int>(start);
        const auto to = static_cast<int>(start + part.size());
        const QTextLine wrapped = layout.lineForTextPosition(from);
        const QPointF at = column.topLeft() + QPointF(wrapped.cursorToX(from), wrapped.y());
        // A part wrapped inside itself counts as one line where it starts, so it overhangs.
        const double width = span(from, to).value_or(metrics.horizontalAdvance(part));
        texts.append({part, QRectF(at, QSizeF(width, wrapped.height())), false, column});
        // The dot between two parts is drawn too, after its space.
        const int dot = to + 1;
        // After the last part the dot's offset lies past the end of the line, so no dot is added.
        if (dot < line.size()) {
            const QTextLine dotLine = layout.lineForTextPosition(dot);
            // On the line where the part starts, the dot's box begins at the part's end and so
            // takes in the space between them. When the dot stands on another line, the box begins
            // at the dot itself.
            const double left =
                dotLine.cursorToX(dotLine.lineNumber() == wrapped.lineNumber() ? to : dot);
            texts.append({QStringLiteral("·"),
                          QRectF(column.topLeft() + QPointF(left, dotLine.y()),
                                 QSizeF(dotLine.cursorToX(dot + 1) - left, dotLine.height())),
                          false, column});
        }
        start += part.size() + separator.size();
    }
    return texts;
}

} // namespace

// The view becomes the parent and so deletes the delegate with itself. The model, icons and copy
// states are held by reference and have to outlive it.
TranscriptListDelegate::TranscriptListDelegate(TranscriptListModel& model, AppIconCache& icons,
                                               RowCopyStates& copies, Handlers handlers,
                                               QAbstractItemView& view)
    : QAbstractItemDelegate(&view)
    , m_model(model)
    , m_icons(icons)
    , m_copies(copies)
    , m_handlers(std::move(handlers))
    , m_view(view) {}

// The tallest of the date, the totals and the chevron's box sets the height. It is rounded up so
// that the cast to int in sizeHint cuts nothing off: a tallest of 17.2 gives 6 + 18 = 24.
double TranscriptListDelegate::dayHeaderHeight() {
    return headerTopPadding +
           std::ceil(std::max({QFontMetricsF(rowDateFont()).height(),
                               QFontMetricsF(totalsFont()).height(), SymbolIcons::boxSize(10)}));
}

// A viewport narrower than its two margins gives 0 instead of a negative width: at 40 wide the sum
// would be 40 - 48 = -8.
double TranscriptListDelegate::contentWidth() const {
    return std::max(0, m_view.viewport()->width() - 2 * sideMargin);
}

const TranscriptListDelegate::Cached&
TranscriptListDelegate::cachedRow(const StoredRecording& recording) const {
    // An entry is reused only while both the width and the recording are unchanged; otherwise a
    // new one replaces it under the same id. The reference returned points into the hash, and a
    // later insert can invalidate it, so a caller must be done with it before looking up another
    // row.
    const double width = contentWidth();
    auto cached = m_layouts.find(recording.id);
    if (cached != m_layouts.end() && cached->width == width && cached->recording == recording)
        return *cached;
    TranscriptRowContent content = TranscriptRowContent::of(
        recording, m_handlers.languageBadge(recording), m_model.wordCount(recording));
    TranscriptRowLayout layout = TranscriptRowLayout::make(content, width);
    // Laid out when first drawn, then kept: the line holds an emoji whose glyph the font engine
    // would decode again on every paint.
    QStaticText metaLine(content.metaLine);
    // Plain text keeps a "<" or "&" in the line from being read as markup. The width set next
    // makes the line wrap within the column the layout gave it.
    metaLine.setTextFormat(Qt::PlainText);
    metaLine.setTextWidth(layout.metaLine.width());
    // The content and the layout are moved from here, so whatever reads them has to come before.
    return *m_layouts.insert(recording.id, {recording, width, std::move(content), std::move(layout),
                                            std::move(metaLine)});
}

// Returns a copy, which stays usable after later lookups change the cache.
TranscriptRowLayout TranscriptListDelegate::rowLayout(const StoredRecording& recording) const {
    return cachedRow(recording).layout;
}

QSize TranscriptListDelegate::sizeHint(const QStyleOptionViewItem&,
                                       const QModelIndex& index) const {
    // The width comes from the viewport and not from the style option, so the heights belong to
    // the same width the row layouts are made for. Asking for a recording's size also fills the
    // cache that painting then reads.
    const int width = m_view.viewport()->width();
    const Item& item = m_model.item(index.row());
    switch (item.kind) {
    case Item::Kind::top:
        return {width, m_handlers.topHeight(width)};
    case Item::Kind::day:
        return {width, dayGap + static_cast<int>(dayHeaderHeight())};
    case Item::Kind::recording:
        return {width, rowGap + static_cast<int>(rowLayout(m_model.recordingOf(item)).height)};
    case Item::Kind::footer:
        return {width, footerHeight};
    }
    return {width, 0};
}

void TranscriptListDelegate::updateEditorGeometry(QWidget* editor,
                                                  const QStyleOptionViewItem& option,
                                                  const QModelIndex&) const {
    editor->setGeometry(option.rect);
}

// Does the same sums as paint, starting from the view's own rectangle for the item, so a hit test
// lands where the item was painted. A row whose item starts at x 0, y 100 has its card at x 24, y
// 108.
QRectF TranscriptListDelegate::contentRect(const QModelIndex& index) const {
    const QRect visual = m_view.visualRect(index);
    const Item& item = m_model.item(index.row());
    const int gap = gapBefore(item.kind);
    return QRectF(visual.left() + sideMargin, visual.top() + gap, contentWidth(),
                  visual.height() - gap);
}

void TranscriptListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
    const Item& item = m_model.item(index.row());
    const int gap = gapBefore(item.kind);
    const QRectF rect(option.rect.left() + sideMargin, option.rect.top() + gap, contentWidth(),
                      option.rect.height() - gap);
    // paintRow moves the painter's origin and both painting methods change its font and pen;
    // restoring at the end keeps this from reaching the next item. The top and footer items draw
    // nothing here.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (item.kind == Item::Kind::day)
        paintDayHeader(*painter, rect, index);
    else if (item.kind == Item::Kind::recording)
        paintRow(*painter, rect, m_model.recordingOf(item));
    painter->restore();
}

void TranscriptListDelegate::paintDayHeader(QPainter& painter, const QRectF& rect,
                                            const QModelIndex& index) const {
    const DayGroup& group = m_model.groupOf(m_model.item(index.row()));
    const bool expanded = m_model.isExpanded(DayGrouping::dayOf(group));
    const QRectF line = rect.adjusted(0, headerTopPadding, 0, 0);
    const double middle = line.center().y();
    SymbolIcons::paint(painter, QPointF(line.left() + chevronFrame / 2, middle),
                       expanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"),
                       MRVDesign::inkMute, 10, MRVDesign::Weight::bold);
    // x runs from left to right: first to the start of the date, then to 10 past its end, where
    // the rule may begin.
    double x = line.left() + chevronFrame + headerSpacing;
    const QString date =
        DayGrouping::displayDate(DayGrouping::dayOf(group), m_model.now(), m_model.zone());
    const QString totals = DayGrouping::totalLabel(group.recordings.size(), group.totalWords);
    const double dateWidth = QFontMetricsF(rowDateFont()).horizontalAdvance(date);
    const double totalsWidth = QFontMetricsF(totalsFont()).horizontalAdvance(totals);
    painter.setFont(rowDateFont());
    painter.setPen(MRVDesign::ink);
    painter.drawText(QRectF(x, line.top(), dateWidth + 1, line.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, date);
    x += dateWidth + headerSpacing;
    const double totalsLeft = line.right() - totalsWidth;
    // The rule fills the space left between the date and the totals, and is dropped when there is
    // none. With x at 150 and the totals at 300 it is 140 wide, ending 10 before them. Rounding
    // its top down puts it on a whole coordinate, so antialiasing does not spread it over two rows
    // of pixels at a ratio of 1.
    if (totalsLeft - headerSpacing > x)
        painter.fillRect(QRectF(x, std::floor(middle), totalsLeft - headerSpacing - x, 1),
                         MRVDesign::cream2);
    painter.setFont(totalsFont());
    painter.setPen(MRVDesign::inkMute);
    painter.drawText(QRectF(totalsLeft, line.top(), totalsWidth + 1, line.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, totals);
}

void TranscriptListDelegate::paintRow(QPainter& painter, const QRectF& rect,
                                      const StoredRecording& recording) const {
    // These three refer into the cache, so nothing below may look up another row while they are in
    // use.
    const Cached& row = cachedRow(recording);
    const TranscriptRowLayout& layout = row.layout;
    const TranscriptRowContent& content = row.content;
    // From here on the card's corner is the origin, so the layout's rectangles are used as they
    // stand. The card goes first because its picture is opaque and would cover anything drawn
    // before it.
    painter.translate(rect.topLeft());
    paintCard(painter, layout.card);

    painter.setFont(TranscriptRowLayout::timeFont());
    painter.setPen(MRVDesign::ink);
    painter.drawText(layout.time, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, content.time);
    if (!content.metaLine.isEmpty()) {
        painter.setFont(TranscriptRowLayout::metaFont());
        painter.setPen(MRVDesign::inkMute);
        painter.drawStaticText(layout.metaLine.topLeft(), row.metaLine);
    }

    painter.setFont(TranscriptRowLayout::bodyFont(content.bodyStyle));
    switch (content.bodyStyle) {
    case TranscriptRowContent::BodyStyle::transcript:
        painter.setPen(MRVDesign::ink);
        break;
    case TranscriptRowContent::BodyStyle::failed:
        painter.setPen(MRVDesign::red);
        break;
    case TranscriptRowContent::BodyStyle::status:
        painter.setPen(MRVDesign::inkMute);
        break;
    }
    // The body's clip gets its own save and restore, since the chips below need a different one.
    painter.save();
    painter.setClipRect(layout.body);
    // The lines keep to the side their text starts from, as on the detail page: a transcript
    // in Arabic sits on the right. The room runs 2 past the far edge for a slanted last glyph.
    const bool rightToLeft = content.body.isRightToLeft();
    for (qsizetype line = 0; line < layout.bodyLines.size(); ++line)
        painter.drawText(QRectF(layout.body.left() - (rightToLeft ? 2 : 0),
                                layout.body.top() + line * layout.bodyLineHeight,
                                layout.body.width() + 2, layout.bodyLineHeight),
                         (rightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter |
                             Qt::TextSingleLine,
                         layout.bodyLines[line]);
    painter.restore();

    painter.save();
    // Chips are cut at the left and right edges of the body, while the clip's height is that of
    // the whole row, because they lie outside the body's own rectangle.
    painter.setClipRect(QRectF(layout.body.left(), 0, layout.body.width(), layout.height));
    for (qsizetype chip = 0; chip < layout.chips.size(); ++chip)
        MetaChip::paint(painter, layout.chips[chip], content.chips[chip], m_icons);
    painter.restore();

    // The layout has a place for this button only on some rows. The progress is looked up by
    // recording id, the same key that release confirms a copy under.
    if (layout.copy)
        CopyIconButton::paintTile(painter, *layout.copy, m_copies.progress(recording.id));
    QColor danger = MRVDesign::red;
    danger.setAlphaF(0.85f);
    paintTile(painter, layout.remove, QStringLiteral("trash"), danger, 12,
              MRVDesign::Weight::medium);
    paintTile(painter, layout.more, QStringLiteral("ellipsis"), MRVDesign::inkSoft, 16,
              MRVDesign::Weight::bold);
}

void TranscriptListDelegate::paintCard(QPainter& painter, const QRectF& card) const {
    // Rasterising the rounded outline costs more than the rest of the row: it is drawn once per
    // size, over the list's background, into an opaque picture that each row then copies. The
    // rows start on whole pixels, so the picture's pixels are the ones the row would draw.
    const QWidget& viewport = *m_view.viewport();
    const QColor background = viewport.palette().color(viewport.backgroundRole());
    const double ratio = painter.device()->devicePixelRatioF();
    // The colour behind the card is part of the key because it is baked into the corners outside
    // the rounded outline. A changed background or a screen with another pixel ratio therefore
    // gets a picture of its own.
    const std::tuple key(card.width(), card.height(), ratio, background.rgba());
    auto found = m_cards.find(key);
    if (found == m_cards.end()) {
        // When 32 pictures are held, all are dropped at once, which bounds the memory used while
        // the window is dragged through many widths. The sizes still on screen are drawn again
        // when next needed.
        if (m_cards.size() >= cardSizesKept)
            m_cards.clear();
        // The picture reaches from the origin to the card's far corner, rounded up before scaling:
        // a card of 300.5 by 80 at the origin, at a ratio of 2, takes 602 by 160 pixels. Setting
        // the ratio before painting lets the code below keep to logical coordinates.
        QPixmap picture(
            QSizeF(std::ceil(card.right()) * ratio, std::ceil(card.bottom()) * ratio).toSize());
        picture.setDevicePixelRatio(ratio);
        picture.fill(background);
        QPainter onto(&picture);
        onto.setRenderHint(QPainter::Antialiasing);
        QPainterPath outline;
        // Drawing half a unit inside the card keeps the outline, 1 wide and centred on its path,
        // within the card's edges instead of having its outer half cut off.
        outline.addRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
        onto.fillPath(outline, MRVDesign::paper);
        onto.setPen(QPen(MRVDesign::cream2, 1));
        onto.drawPath(outline);
        // Painting has to end before the picture is moved into the map, as a pixmap must not
        // change hands under an active painter.
        onto.end();
        found = m_cards.emplace(key, std::move(picture)).first;
    }
    painter.drawPixmap(QPointF(0, 0), found->second);
}

QList<TextFit::Text> TranscriptListDelegate::itemTextFit(const QModelIndex& index) const {
    const Item& item = m_model.item(index.row());
    // The boxes are first built relative to the item's content. This offset, 24 across and 14 down
    // for a day header or 8 down for a row, turns them into positions within the item at the end.
    const QPointF origin(sideMargin, gapBefore(item.kind));
    QList<TextFit::Text> texts;
    if (item.kind == Item::Kind::recording) {
        texts = rowTextFit(m_model.recordingOf(item));
    } else if (item.kind == Item::Kind::day) {
        const DayGroup& group = m_model.groupOf(item);
        const QString date =
            DayGrouping::displayDate(DayGrouping::dayOf(group), m_model.now(), m_model.zone());
        const QString totals = DayGrouping::totalLabel(group.recordings.size(), group.totalWords);
        const QFontMetricsF dateMetrics(rowDateFont());
        const QFontMetricsF totalsMetrics(totalsFont());
        const double height = dayHeaderHeight() - headerTopPadding;
        const double dateLeft = chevronFrame + headerSpacing;
        const double totalsLeft = contentWidth() - totalsMetrics.horizontalAdvance(totals);
        // The date's room stops 10 before the totals, so a date that would run into them needs
        // more than it has. The totals are set against the right edge and have the full content
        // width as their room.
        texts = {
            {date, QRectF(dateLeft, headerTopPadding, dateMetrics.horizontalAdvance(date), height),
             false,
             QRectF(dateLeft, headerTopPadding, totalsLeft - headerSpacing - dateLeft, height)},
            {totals,
             QRectF(totalsLeft, headerTopPadding, totalsMetrics.horizontalAdvance(totals), height),
             false, QRectF(0, headerTopPadding, contentWidth(), height)}};
    }
    for (TextFit::Text& text : texts) {
        text.needs.translate(origin);
        text.room.translate(origin);
    }
    return texts;
}

// Sets the space each text needs, mostly measured from its font, against the room the layout gives
// it. It has to follow paintRow in fonts, alignment and clipping, or the report would describe
// something other than what is drawn.
QList<TextFit::Text> TranscriptListDelegate::rowTextFit(const StoredRecording& recording) const {
    const Cached& row = cachedRow(recording);
    const TranscriptRowLayout& layout = row.layout;
    const TranscriptRowContent& content = row.content;
    QList<TextFit::Text> texts{
        {content.time,
         QRectF(
             layout.time.topLeft(),
             QSizeF(QFontMetricsF(TranscriptRowLayout::timeFont()).horizontalAdvance(content.time),
                    layout.time.height())),
         false, layout.time}};
    if (!content.metaLine.isEmpty())
        texts += metaPartsFit(content.metaLine, layout.metaLine);
    // The body keeps to its lines; the last one ends in "…" when the text goes on.
    const QFontMetricsF body(TranscriptRowLayout::bodyFont(content.bodyStyle));
    const bool rightToLeft = content.body.isRightToLeft();
    for (qsizetype line = 0; line < layout.bodyLines.size(); ++line) {
        QString text = layout.bodyLines[line];
        // Spaces left at the end of a line by wrapping show nothing, and counting them could make
        // a fitting line look too wide.
        while (text.endsWith(QLatin1Char(' ')))
            text.chop(1);
        const bool last = line == layout.bodyLines.size() - 1;
        const double width = body.horizontalAdvance(text);
        // The last line is reported under the whole body's text. Its flag is set only when the "…"
        // came from shortening: a body "Call me back later" shown as "Call me…" sets it, while a
        // body that itself ends in "…" does not.
        texts.append(
            {last ? content.body : text,
             QRectF(rightToLeft ? layout.body.right() - width : layout.body.left(),
                    layout.body.top() + line * layout.bodyLineHeight, width, layout.bodyLineHeight),
             last && text.endsWith(QChar(0x2026)) && !content.body.endsWith(QChar(0x2026)),
             layout.body});
    }
    const QRectF chipRoom(layout.body.left(), 0, layout.body.width(), layout.height);
    for (qsizetype chip = 0; chip < layout.chips.size(); ++chip)
        for (TextFit::Text text :
             MetaChip::textFit(layout.chips[chip], content.chips[chip], m_icons)) {
            // paintRow clips chips to this same rectangle, so the part of a chip's room outside it
            // does not count.
            text.room = text.room & chipRoom;
            texts.append(text);
        }
    return texts;
}

bool TranscriptListDelegate::editorEvent(QEvent* event, QAbstractItemModel*,
                                         const QStyleOptionViewItem&, const QModelIndex& index) {
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease)
        return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    const Item& item = m_model.item(index.row());
    const QRectF content = contentRect(index);
    // Hit testing works from the card's corner, so the content's position is taken off the mouse
    // position first.
    const QPointF point = mouse->position() - content.topLeft();
    Part part = Part::none;
    // A day header acts as a single part over its whole content. The gap above it, and any item
    // that is neither a header nor a recording, leaves the part at none, so the event is reported
    // as not handled.
    if (item.kind == Item::Kind::day && content.contains(mouse->position()))
        part = Part::card;
    else if (item.kind == Item::Kind::recording)
        part = rowLayout(m_model.recordingOf(item)).hitTest(point);
    if (event->type() == QEvent::MouseButtonPress) {
        // A persistent index keeps to its item when the model inserts or removes rows between the
        // press and the release, where a plain row number could come to mean another item.
        m_pressed = index;
        m_pressedPart = part;
        return part != Part::none;
    }
    // Pressing on one button and letting go on another does nothing, nor does a release on the
    // same button of a different row.
    const bool same = m_pressed == index && m_pressedPart == part && part != Part::none;
    // The press is forgotten whether or not it became a click, and before release runs, since the
    // handlers called there can change the list.
    m_pressed = QPersistentModelIndex();
    m_pressedPart = Part::none;
    if (same)
        release(index, point);
    return part != Part::none;
}

void TranscriptListDelegate::release(const QModelIndex& index, const QPointF& point) {
    // The item and the recording below are copied, not referenced, because toggling a day or
    // running a handler can change the model they come from.
    const Item item = m_model.item(index.row());
    if (item.kind == Item::Kind::day) {
        m_model.toggleExpansion(DayGrouping::dayOf(m_model.groupOf(item)));
        return;
    }
    const StoredRecording recording = m_model.recordingOf(item);
    const TranscriptRowLayout layout = rowLayout(recording);
    // The same point is tested against the same row as in editorEvent, so this finds the part that
    // was pressed.
    switch (layout.hitTest(point)) {
    case Part::card:
        m_handlers.open(recording);
        break;
    case Part::copy:
        // Without a transcript there is nothing to copy, and the button shows no confirmation
        // either.
        if (const std::optional<QString> transcript = recording.status.transcript()) {
            m_handlers.act(TranscriptRowAction::copyTranscript(*transcript), recording);
            m_copies.confirm(recording.id);
        }
        break;
    case Part::remove:
        m_handlers.act(TranscriptRowAction::deleteRecording(), recording);
        break;
    case Part::more: {
        // The button's rectangle is relative to the card, so the card's place in the viewport is
        // added before mapping to the screen. A card at (24, 108) with the button's bottom left at
        // (400, 40) opens the menu at (424, 148) in the viewport.
        const QPointF below = contentRect(index).topLeft() + layout.more.bottomLeft();
        m_handlers.showMore(recording, m_view.viewport()->mapToGlobal(below.toPoint()));
        break;
    }
    case Part::none:
        break;
    }
}

bool TranscriptListDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                       const QStyleOptionViewItem&, const QModelIndex& index) {
    if (!index.isValid() || event->type() != QEvent::ToolTip)
        return false;
    const Item& item = m_model.item(index.row());
    QString help;
    if (item.kind == Item::Kind::recording) {
        const StoredRecording& recording = m_model.recordingOf(item);
        const QPointF point = QPointF(event->pos()) - contentRect(index).topLeft();
        // Whether the row was just copied is asked at this moment, so the copy button's tooltip
        // can differ from one request to the next.
        help = helpOf(rowLayout(recording).hitTest(point), m_copies.justCopied(recording.id));
    }
    if (help.isEmpty()) {
        // Hides a tooltip left from a button once the pointer rests on a place without one, such
        // as the card's text or a day header.
        QToolTip::hideText();
        event->ignore();
        return false;
    }
    QToolTip::showText(event->globalPos(), help, view);
    return true;
}
