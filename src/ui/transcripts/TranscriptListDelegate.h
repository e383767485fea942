#pragma once

#include "ui/kit/ItemTextFit.h"
#include "ui/transcripts/TranscriptRowAction.h"
#include "ui/transcripts/TranscriptRowContent.h"
#include "ui/transcripts/TranscriptRowLayout.h"

#include <QAbstractItemDelegate>
#include <QHash>
#include <QPersistentModelIndex>
#include <QPixmap>
#include <QStaticText>
#include <QUuid>

#include <functional>
#include <map>
#include <optional>
#include <tuple>

class AppIconCache;
class QAbstractItemView;
class RowCopyStates;
class TranscriptListModel;
struct StoredRecording;

// Draws the home's list items: the day headers with their chevron, date, rule and totals, and
// the transcript rows with their buttons; and turns clicks on them into the home's requests.
// The block above the list is a widget of its own; this only gives it its height.
class TranscriptListDelegate : public QAbstractItemDelegate, public ItemTextFit {
    Q_OBJECT
public:
    struct Handlers {
        std::function<void(const StoredRecording&)> open;
        std::function<void(const TranscriptRowAction&, const StoredRecording&)> act;
        // The more menu of a recording, opened below the point given (global).
        std::function<void(const StoredRecording&, const QPoint&)> showMore;
        std::function<std::optional<QString>(const StoredRecording&)> languageBadge;
        // The height of the block above the list at a width.
        std::function<int(int)> topHeight;
    };

    static constexpr int sideMargin = 24;
    static constexpr int dayGap = 14;
    static constexpr int rowGap = 8;
    static constexpr int footerHeight = 32;

    TranscriptListDelegate(TranscriptListModel& model, AppIconCache& icons, RowCopyStates& copies,
                           Handlers handlers, QAbstractItemView& view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The block above the list takes the whole width of its item.
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    [[nodiscard]] QList<TextFit::Text> itemTextFit(const QModelIndex& index) const override;

    // The row of a recording at the list's current width, its card at the origin.
    TranscriptRowLayout rowLayout(const StoredRecording& recording) const;
    // Where an item's content (a day header or a row's card) lies in the list's viewport.
    QRectF contentRect(const QModelIndex& index) const;
    static double dayHeaderHeight();
    // Asks the view to lay the list out again, as when the block above it changed height.
    void relayout(const QModelIndex& index) { emit sizeHintChanged(index); }

private:
    double contentWidth() const;
    void paintDayHeader(QPainter& painter, const QRectF& rect, const QModelIndex& index) const;
    void paintRow(QPainter& painter, const QRectF& rect, const StoredRecording& recording) const;
    // A row's card, its top left corner at the painter's origin.
    void paintCard(QPainter& painter, const QRectF& card) const;
    void release(const QModelIndex& index, const QPointF& point);
    QList<TextFit::Text> rowTextFit(const StoredRecording& recording) const;

    TranscriptListModel& m_model;
    AppIconCache& m_icons;
    RowCopyStates& m_copies;
    Handlers m_handlers;
    QAbstractItemView& m_view;
    // What a row shows and where, made once per recording and width.
    struct Cached {
        StoredRecording recording;
        double width = 0;
        TranscriptRowContent content;
        TranscriptRowLayout layout;
        QStaticText metaLine;
    };
    const Cached& cachedRow(const StoredRecording& recording) const;
    mutable QHash<QUuid, Cached> m_layouts;
    // The cards drawn, by width, height, device pixel ratio and background; rows come in a few
    // heights.
    static constexpr std::size_t cardSizesKept = 32;
    mutable std::map<std::tuple<double, double, double, QRgb>, QPixmap> m_cards;
    // The item and part the mouse went down on.
    QPersistentModelIndex m_pressed;
    TranscriptRowLayout::Part m_pressedPart = TranscriptRowLayout::Part::none;
};
