#pragma once

#include "stores/TranscriptStats.h"

#include <QList>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <optional>

class AppIconCache;
class CollapseControl;
class DestinationChip;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class StatTile;
class StatsOpener;

// The summary strip of the home: words transcribed, time saved against typing and words
// delivered, then the applications that received the most words. Its title, tiles and
// destinations open the statistics page; "Hide" folds it to its title line.
class SummaryCard : public QWidget {
    Q_OBJECT
public:
    SummaryCard(AppIconCache& icons, std::function<void()> onShowStats,
                std::function<void(bool)> onCollapse, QWidget* parent = nullptr);

    // `topApps` holds at most five applications, most words first.
    void setFigures(const TranscriptStats& stats, const QList<AppUsage>& topApps,
                    const QString& periodLabel);
    // Animated: the card's height follows over 0.18 s.
    void setCollapsed(bool collapsed, bool animated = false);
    bool isCollapsed() const { return m_collapsed; }
    bool hovering() const { return m_hovering; }
    QColor fill() const;
    QColor border() const;

    // The time-saved tile: "1h 0m", "10m 0s", "59s"; "—" below one second.
    static QString formatDuration(double seconds);
    // Typing time at the assumed speed less the time spoken; never below 0.
    static double timeSaved(const TranscriptStats& stats);

    const QList<StatTile*>& tiles() const { return m_tiles; }
    QList<DestinationChip*> chips() const;
    // "+ 1 more →", or empty.
    QString overflowText() const;
    CollapseControl* collapseControl() const { return m_collapse; }
    StatsOpener* titleOpener() const { return m_title; }
    StatsOpener* tilesOpener() const { return m_tilesRow; }
    StatsOpener* destinationsOpener() const { return m_destinations; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setHovering(bool hovering);
    // Shares the destinations row among its chips: short names stay whole, and the longest
    // give up room first.
    void shareChipRoom();
    void showArrow();

    AppIconCache& m_icons;
    QVBoxLayout* m_column;
    StatsOpener* m_title;
    QLabel* m_period;
    QLabel* m_arrow;
    CollapseControl* m_collapse;
    QWidget* m_firstDivider;
    StatsOpener* m_tilesRow;
    QList<StatTile*> m_tiles;
    QWidget* m_secondDivider;
    StatsOpener* m_destinations;
    QHBoxLayout* m_destinationRow;
    QLabel* m_overflow;
    bool m_collapsed = false;
    bool m_hasDestinations = false;
    bool m_hovering = false;
    double m_hover = 0; // 0 away, 1 over, animated
    QVariantAnimation m_hoverAnimation;
    QVariantAnimation m_heightAnimation;
};
