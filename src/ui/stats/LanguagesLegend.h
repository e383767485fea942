#pragma once

#include "stores/LanguageUsage.h"
#include "ui/stats/LanguagesRules.h"

#include <QWidget>

// The key of the languages bar: one cell per language (colour, code, name, percentage) in as
// many columns of at least 160 as fit, filled row by row.
class LanguagesLegend : public QWidget {
    Q_OBJECT

public:
    explicit LanguagesLegend(QWidget* parent = nullptr);

    void setLanguages(const QList<LanguageUsage>& languages, const QList<LanguageShare>& shares);

    // Columns at a width.
    static int columnsFor(int width);
    // The cells in this widget's coordinates, in list order.
    QList<QRectF> cellRects() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static int rowHeight();

    QList<LanguageUsage> m_languages;
    QList<LanguageShare> m_shares;
};
