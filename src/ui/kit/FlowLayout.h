#pragma once

#include <QLayout>
#include <QList>
#include <QRectF>
#include <QSizeF>

// A wrapping row layout: children at their ideal sizes (size hints) from left to right, a new
// row below when the next one would pass the width, `spacing` between neighbours and between
// rows, children top-aligned in their row. Its height follows its width.
class FlowLayout : public QLayout {
public:
    struct Arrangement {
        QList<QRectF> frames; // one per child, in child order, from the top-left corner
        QSizeF size;          // the widest row by the height of all rows
    };

    // The arrangement of children of these sizes in the width (infinity: one row).
    static Arrangement arrange(const QList<QSizeF>& sizes, double width, double spacing);

    explicit FlowLayout(double spacing, QWidget* parent = nullptr);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    QList<QLayoutItem*> shownItems() const;
    Arrangement arrangeShown(double width) const;

    QList<QLayoutItem*> m_items;
    double m_spacing;
};
