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
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {

using Item = TranscriptListModel::Item;
using Part = TranscriptRowLayout::Part;

constexpr double headerTopPadding = 6;
constexpr double chevronFrame = 12;
constexpr double headerSpacing = 10;

QFont rowDateFont() {
    return MRVDesign::gabarito(14, MRVDesign::Weight::bold);
}

QFont totalsFont() {
    return MRVDesign::monospaced(11, MRVDesign::Weight::regular);
}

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

} // namespace

TranscriptListDelegate::TranscriptListDelegate(TranscriptListModel& model, AppIconCache& icons,
                                               RowCopyStates& copies, Handlers handlers,
                                               QAbstractItemView& view)
    : QAbstractItemDelegate(&view)
    , m_model(model)
    , m_icons(icons)
    , m_copies(copies)
    , m_handlers(std::move(handlers))
    , m_view(view) {}

double TranscriptListDelegate::dayHeaderHeight() {
    return headerTopPadding +
           std::ceil(std::max({QFontMetricsF(rowDateFont()).height(),
                               QFontMetricsF(totalsFont()).height(), SymbolIcons::boxSize(10)}));
}

double TranscriptListDelegate::contentWidth() const {
    return std::max(0, m_view.viewport()->width() - 2 * sideMargin);
}

const TranscriptListDelegate::Cached&
TranscriptListDelegate::cachedRow(const StoredRecording& recording) const {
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
    metaLine.setTextFormat(Qt::PlainText);
    metaLine.setTextWidth(layout.metaLine.width());
    return *m_layouts.insert(recording.id, {recording, width, std::move(content), std::move(layout),
                                            std::move(metaLine)});
}

TranscriptRowLayout TranscriptListDelegate::rowLayout(const StoredRecording& recording) const {
    return cachedRow(recording).layout;
}

QSize TranscriptListDelegate::sizeHint(const QStyleOptionViewItem&,
                                       const QModelIndex& index) const {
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
    const Cached& row = cachedRow(recording);
    const TranscriptRowLayout& layout = row.layout;
    const TranscriptRowContent& content = row.content;
    painter.translate(rect.topLeft());
    QPainterPath card;
    const QRectF cardRect = layout.card.adjusted(0.5, 0.5, -0.5, -0.5);
    card.addRoundedRect(cardRect, 14, 14);
    painter.fillPath(card, MRVDesign::paper);
    painter.setPen(QPen(MRVDesign::cream2, 1));
    painter.drawPath(card);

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
    painter.setClipRect(QRectF(layout.body.left(), 0, layout.body.width(), layout.height));
    for (qsizetype chip = 0; chip < layout.chips.size(); ++chip)
        MetaChip::paint(painter, layout.chips[chip], content.chips[chip], m_icons);
    painter.restore();

    if (layout.copy)
        CopyIconButton::paintTile(painter, *layout.copy, m_copies.progress(recording.id));
    QColor danger = MRVDesign::red;
    danger.setAlphaF(0.85f);
    paintTile(painter, layout.remove, QStringLiteral("trash"), danger, 12,
              MRVDesign::Weight::medium);
    paintTile(painter, layout.more, QStringLiteral("ellipsis"), MRVDesign::inkSoft, 16,
              MRVDesign::Weight::bold);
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
    const QPointF point = mouse->position() - content.topLeft();
    Part part = Part::none;
    if (item.kind == Item::Kind::day && content.contains(mouse->position()))
        part = Part::card;
    else if (item.kind == Item::Kind::recording)
        part = rowLayout(m_model.recordingOf(item)).hitTest(point);
    if (event->type() == QEvent::MouseButtonPress) {
        m_pressed = index;
        m_pressedPart = part;
        return part != Part::none;
    }
    const bool same = m_pressed == index && m_pressedPart == part && part != Part::none;
    m_pressed = QPersistentModelIndex();
    m_pressedPart = Part::none;
    if (same)
        release(index, point);
    return part != Part::none;
}

void TranscriptListDelegate::release(const QModelIndex& index, const QPointF& point) {
    const Item item = m_model.item(index.row());
    if (item.kind == Item::Kind::day) {
        m_model.toggleExpansion(DayGrouping::dayOf(m_model.groupOf(item)));
        return;
    }
    const StoredRecording recording = m_model.recordingOf(item);
    const TranscriptRowLayout layout = rowLayout(recording);
    switch (layout.hitTest(point)) {
    case Part::card:
        m_handlers.open(recording);
        break;
    case Part::copy:
        if (const std::optional<QString> transcript = recording.status.transcript()) {
            m_handlers.act(TranscriptRowAction::copyTranscript(*transcript), recording);
            m_copies.confirm(recording.id);
        }
        break;
    case Part::remove:
        m_handlers.act(TranscriptRowAction::deleteRecording(), recording);
        break;
    case Part::more: {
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
        help = helpOf(rowLayout(recording).hitTest(point), m_copies.justCopied(recording.id));
    }
    if (help.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
        return false;
    }
    QToolTip::showText(event->globalPos(), help, view);
    return true;
}
