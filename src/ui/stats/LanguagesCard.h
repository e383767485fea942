/*
 * Declares a card that shows either a stacked bar with its legend or an explanatory text, filled
 * by one call; the accessors give read-only access to its parts.
 */
#pragma once

#include "stores/LanguageUsage.h"
#include "ui/stats/StatsCardFrame.h"

class LanguagesLegend;
class LanguagesStackedBar;
class QLabel;
class StatsCardHeader;

// "Languages": the period's words by language as one stacked bar and its legend.
class LanguagesCard : public StatsCardFrame {
    Q_OBJECT

public:
    explicit LanguagesCard(QWidget* parent = nullptr);

    void setLanguages(const QList<LanguageUsage>& languages);

    const StatsCardHeader* header() const { return m_header; }
    const LanguagesStackedBar* bar() const { return m_bar; }
    const LanguagesLegend* legend() const { return m_legend; }
    bool showsEmptyText() const;

private:
    StatsCardHeader* m_header;
    // Shown in place of `m_bar` and `m_legend` when the list is empty.
    QLabel* m_empty;
    LanguagesStackedBar* m_bar;
    LanguagesLegend* m_legend;
};
