#pragma once

#include "stores/FormatHistoryEntry.h"
#include "ui/kit/ItemTextFit.h"

#include <QDateTime>
#include <QHash>
#include <QStyledItemDelegate>
#include <QTimeZone>
#include <QUuid>

#include <functional>

// Paints the rows of the format history list: section labels, and runs with their badge,
// title, pin star, time, two lines of preview and the application, shortcut and
// "Regenerated" tags; the selected run on paper with a cream3 outline, a hovered one on
// cream2.
class FormatHistoryRowDelegate : public QStyledItemDelegate, public ItemTextFit {
    Q_OBJECT
public:
    // Space between rows, and below the last one.
    static constexpr int rowGap = 3;
    static constexpr int bottomPadding = 18;
    static constexpr int sidePadding = 10;

    FormatHistoryRowDelegate(QTimeZone zone, QObject* parent = nullptr);

    void setZone(const QTimeZone& zone) { m_zone = zone; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The title, the clock and the application of a run, or a section's label.
    [[nodiscard]] QList<TextFit::Text> itemTextFit(const QModelIndex& index) const override;

private:
    // One or two lines of preview for the run at that width, measured once per text and width.
    int previewLines(const FormatHistoryEntry& run, double width) const;

    QTimeZone m_zone;
    struct PreviewFit {
        QString result;
        double width = 0;
        int lines = 1;
    };
    mutable QHash<QUuid, PreviewFit> m_previewFits;
};
