#pragma once

#include "stores/LanguageUsage.h"
#include "ui/stats/LanguagesRules.h"

#include <QWidget>

// The languages as one 40 high bar of coloured segments, 3 apart; a segment of 6 % or more
// carries its code and percentage, shortened to stay inside it.
class LanguagesStackedBar : public QWidget {
    Q_OBJECT

public:
    explicit LanguagesStackedBar(QWidget* parent = nullptr);

    void setLanguages(const QList<LanguageUsage>& languages, const QList<LanguageShare>& shares);

    // The segments in this widget's coordinates, in list order.
    QList<QRectF> segmentRects() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<LanguageUsage> m_languages;
    QList<LanguageShare> m_shares;
};
