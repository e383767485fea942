#pragma once

#include "stores/StatsPageData.h"

#include <QTimeZone>
#include <QWidget>

class WrappingText;

// The best-day banner: a sparkle badge and one sentence about the busiest day of the period,
// on butter.
class InsightBanner : public QWidget {
    Q_OBJECT

public:
    explicit InsightBanner(QWidget* parent = nullptr);

    void setInsight(const BestDayInsight& insight, const QTimeZone& zone);
    // The sentence as read.
    const QString& narrativeText() const { return m_sentence; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    WrappingText* m_narrative;
    QString m_sentence;
};
