#include "ui/formathistory/FormatHistoryRowDelegate.h"

#include "ui/MRVDesign.h"
#include "ui/SymbolIcons.h"
#include "ui/formathistory/FormatHistoryFormatters.h"
#include "ui/formathistory/FormatHistoryListModel.h"
#include "ui/formathistory/FormatHistoryStyle.h"

#include <QAbstractItemView>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <cmath>

namespace {

using MRVDesign::Weight;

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

const Fonts& fonts() {
    static const Fonts f;
    return f;
}

QString previewText(const FormatHistoryEntry& run) {
    return run.resultText.left(previewLength).replace(u'\n', u' ');
}

bool hasMeta(const FormatHistoryEntry& run) {
    return run.destination || run.slot || run.wasRegenerated.value_or(false);
}

double titleHeight() {
    return std::max(QFontMetricsF(fonts().title).height(), QFontMetricsF(fonts().clock).height());
}

double chipHeight() {
    return QFontMetricsF(fonts().chip).height() + 4;
}

double metaHeight() {
    return std::max(chipHeight(), QFontMetricsF(fonts().app).height());
}

double previewLineHeight() {
    return QFontMetricsF(fonts().preview).height();
}

double columnWidth(double rowWidth) {
    return rowWidth - 2 * FormatHistoryRowDelegate::sidePadding - 3 * inset - badgeSide;
}

int measuredPreviewLines(const FormatHistoryEntry& run, double width) {
    return QFontMetricsF(fonts().preview).horizontalAdvance(previewText(run)) > width ? 2 : 1;
}

double runHeight(int previewLines, bool meta) {
    double column = titleHeight() + columnSpacing + previewLines * previewLineHeight();
    if (meta)
        column += columnSpacing + metaHeight();
    return std::ceil(2 * inset + std::max(badgeSide, column));
}

double labelHeight() {
    return std::ceil(12 + QFontMetricsF(fonts().label).height() + 6);
}

// Two lines of the preview, the second cut with an ellipsis when the text goes on.
void paintPreview(QPainter& painter, const QString& text, const QRectF& box) {
    QTextLayout layout(text, fonts().preview);
    layout.beginLayout();
    QTextLine first = layout.createLine();
    if (first.isValid())
        first.setLineWidth(box.width());
    layout.endLayout();
    painter.setFont(fonts().preview);
    painter.setPen(MRVDesign::inkMute);
    const double line = previewLineHeight();
    if (!first.isValid())
        return;
    const int cut = first.textStart() + first.textLength();
    painter.drawText(QRectF(box.left(), box.top(), box.width(), line), Qt::AlignLeft | Qt::AlignTop,
                     text.left(cut).trimmed());
    if (cut >= text.size())
        return;
    const QString rest =
        QFontMetricsF(fonts().preview).elidedText(text.mid(cut), Qt::ElideRight, box.width());
    painter.drawText(QRectF(box.left(), box.top() + line, box.width(), line),
                     Qt::AlignLeft | Qt::AlignTop, rest);
}

void paintMeta(QPainter& painter, const FormatHistoryEntry& run, bool selected, const QRectF& box) {
    double x = box.left();
    const double middle = box.center().y();
    if (run.destination) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(MRVDesign::cream3);
        painter.drawEllipse(QRectF(x, middle - 3, 6, 6));
        x += 6 + 5;
        painter.setFont(fonts().app);
        painter.setPen(MRVDesign::inkMute);
        const QString name = QFontMetricsF(fonts().app)
                                 .elidedText(run.destination->appName, Qt::ElideRight,
                                             std::max(0.0, box.right() - x));
        const double width = QFontMetricsF(fonts().app).horizontalAdvance(name);
        painter.drawText(QRectF(x, box.top(), width + 1, box.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, name);
        x += width + 7;
    }
    if (run.slot) {
        FormatHistoryStyle::paintChip(
            painter, QPointF(x, middle), FormatHistoryFormatters::slotShortcut(*run.slot),
            fonts().chip, selected ? MRVDesign::butter : MRVDesign::cream2);
    }
    if (run.wasRegenerated.value_or(false)) {
        const QString tag = QStringLiteral("Regenerated");
        const double textWidth = QFontMetricsF(fonts().tag).horizontalAdvance(tag);
        const double symbolWidth =
            SymbolIcons::width(QStringLiteral("arrow.clockwise"), 9, Weight::bold);
        const double left = box.right() - textWidth - 4 - symbolWidth;
        SymbolIcons::paint(painter, QPointF(left + symbolWidth / 2, middle),
                           QStringLiteral("arrow.clockwise"), MRVDesign::inkMute, 9, Weight::bold);
        painter.setFont(fonts().tag);
        painter.setPen(MRVDesign::inkMute);
        painter.drawText(QRectF(box.right() - textWidth, box.top(), textWidth + 1, box.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, tag);
    }
}

// `lines` gives the lines of preview at a width.
void paintRun(QPainter& painter, const FormatHistoryEntry& run, bool selected, bool hovering,
              const QRectF& rowBox, const QTimeZone& zone,
              const std::function<int(double)>& lines) {
    QPainterPath shape;
    shape.addRoundedRect(rowBox.adjusted(0.5, 0.5, -0.5, -0.5), 11, 11);
    if (selected) {
        painter.fillPath(shape, MRVDesign::paper);
        painter.setPen(QPen(MRVDesign::cream3, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(shape);
    } else if (hovering) {
        painter.fillPath(shape, MRVDesign::cream2);
    }

    const QRectF badge(rowBox.left() + inset, rowBox.top() + inset, badgeSide, badgeSide);
    FormatHistoryStyle::paintBadge(painter, badge, 9,
                                   selected ? MRVDesign::cream : MRVDesign::paper, true,
                                   run.formatEmoji, 15);

    const double left = badge.right() + inset;
    const double width = rowBox.right() - inset - left;
    double y = rowBox.top() + inset;
    const double title = titleHeight();

    const QString clock = FormatHistoryFormatters::clock(run.createdAt, zone);
    const double clockWidth = QFontMetricsF(fonts().clock).horizontalAdvance(clock);
    painter.setFont(fonts().clock);
    painter.setPen(MRVDesign::inkMute);
    painter.drawText(QRectF(left + width - clockWidth - 1, y, clockWidth + 1, title),
                     Qt::AlignRight | Qt::AlignVCenter, clock);

    const double starSpace =
        run.pinned ? 6 + SymbolIcons::width(QStringLiteral("star.fill"), 9, Weight::regular) : 0;
    const double titleRoom = std::max(0.0, width - clockWidth - 6 - starSpace);
    const QString titleText =
        QFontMetricsF(fonts().title).elidedText(run.formatTitle, Qt::ElideRight, titleRoom);
    const double titleWidth = QFontMetricsF(fonts().title).horizontalAdvance(titleText);
    painter.setFont(fonts().title);
    painter.setPen(MRVDesign::ink);
    painter.drawText(QRectF(left, y, titleWidth + 1, title), Qt::AlignLeft | Qt::AlignVCenter,
                     titleText);
    if (run.pinned) {
        const double starWidth = starSpace - 6;
        SymbolIcons::paint(painter, QPointF(left + titleWidth + 6 + starWidth / 2, y + title / 2),
                           QStringLiteral("star.fill"), MRVDesign::peach, 9, Weight::regular);
    }
    y += title + columnSpacing;

    const int previewLines = lines(width);
    paintPreview(painter, previewText(run),
                 QRectF(left, y, width, previewLines * previewLineHeight()));
    y += previewLines * previewLineHeight() + columnSpacing;

    if (hasMeta(run))
        paintMeta(painter, run, selected, QRectF(left, y, width, metaHeight()));
}

} // namespace

FormatHistoryRowDelegate::FormatHistoryRowDelegate(QTimeZone zone, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_zone(std::move(zone)) {}

void FormatHistoryRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const {
    const auto* model = static_cast<const FormatHistoryListModel*>(index.model());
    const FormatHistoryListing::Row& row = model->rowAt(index.row());
    const bool last = index.row() == model->rowCount() - 1;
    const QRectF box =
        QRectF(option.rect)
            .adjusted(sidePadding, 0, -sidePadding, -(last ? bottomPadding : rowGap));
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    if (row.run) {
        const FormatHistoryEntry& run = *row.run;
        paintRun(*painter, run, model->isSelected(run),
                 option.state.testFlag(QStyle::State_MouseOver), box, m_zone,
                 [this, &run](double width) { return previewLines(run, width); });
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
    const double width = view ? view->viewport()->width() : option.rect.width();
    const bool last = index.row() == model->rowCount() - 1;
    const double height =
        (row.run ? runHeight(previewLines(*row.run, columnWidth(width)), hasMeta(*row.run))
                 : labelHeight()) +
        (last ? bottomPadding : rowGap);
    return {int(width), int(height)};
}

QList<TextFit::Text> FormatHistoryRowDelegate::itemTextFit(const QModelIndex& index) const {
    const auto* model = static_cast<const FormatHistoryListModel*>(index.model());
    const FormatHistoryListing::Row& row = model->rowAt(index.row());
    const auto* view = qobject_cast<const QAbstractItemView*>(parent());
    const double rowWidth = view ? view->viewport()->width() : 0;
    const QRectF box(sidePadding, 0, rowWidth - 2 * sidePadding, 0);
    if (!row.run) {
        const QFontMetricsF metrics(fonts().label);
        const QRectF room(box.left() + 6, 12, box.width() - 12, metrics.height());
        return {{row.label, QRectF(room.topLeft(), metrics.size(0, row.label)), false, room}};
    }
    const FormatHistoryEntry& run = *row.run;
    const double left = box.left() + inset + badgeSide + inset;
    const double width = box.right() - inset - left;
    const double top = inset;
    const double title = titleHeight();
    const QString clock = FormatHistoryFormatters::clock(run.createdAt, m_zone);
    const double clockWidth = QFontMetricsF(fonts().clock).horizontalAdvance(clock);
    const double starSpace =
        run.pinned ? 6 + SymbolIcons::width(QStringLiteral("star.fill"), 9, Weight::regular) : 0;
    const double titleRoom = std::max(0.0, width - clockWidth - 6 - starSpace);
    const QFontMetricsF titleMetrics(fonts().title);
    const QString titleText = titleMetrics.elidedText(run.formatTitle, Qt::ElideRight, titleRoom);
    QList<TextFit::Text> texts{{run.formatTitle,
                                QRectF(left, top, titleMetrics.horizontalAdvance(titleText), title),
                                titleText != run.formatTitle, QRectF(left, top, titleRoom, title)},
                               {clock, QRectF(left + width - clockWidth, top, clockWidth, title),
                                false, QRectF(left, top, width, title)}};
    if (run.destination) {
        // The application's name after its dot, on the line below the preview.
        const QFontMetricsF app(fonts().app);
        const QString& name = run.destination->appName;
        const QRectF line(left + 6 + 5,
                          top + title + 2 * columnSpacing +
                              previewLines(run, width) * previewLineHeight(),
                          width - 6 - 5, metaHeight());
        const QString shown = app.elidedText(name, Qt::ElideRight, std::max(0.0, line.width()));
        texts.append({name,
                      QRectF(line.topLeft(), QSizeF(app.horizontalAdvance(shown), line.height())),
                      shown != name, line});
    }
    return texts;
}

int FormatHistoryRowDelegate::previewLines(const FormatHistoryEntry& run, double width) const {
    auto fit = m_previewFits.find(run.id);
    // The list hands out shared copies of the store's texts: the same text is the same data.
    if (fit == m_previewFits.end() || fit->width != width ||
        !(fit->result.isSharedWith(run.resultText) || fit->result == run.resultText))
        fit =
            m_previewFits.insert(run.id, {run.resultText, width, measuredPreviewLines(run, width)});
    return fit->lines;
}
