#pragma once

#include "stores/StatsPageData.h"

#include <QDateTime>
#include <QTimeZone>
#include <QTimer>
#include <QWidget>

#include <functional>

class AppIconCache;
class DailyActivityCard;
class DestinationsCard;
class ExportButton;
class HeatmapCard;
class HeroTileView;
class HourlyCard;
class InsightBanner;
class LanguagesCard;
class ModelsCard;
class QAbstractButton;
class QScrollArea;
class RangeSelector;
class RecordingsStore;
struct WindowContext;

// The statistics page: for the chosen period (30 days when shown) four headline
// tiles, the best-day banner, the daily chart and five cards, all from one
// `StatsPageData` of the recordings store per refresh; and the export of the
// daily series as CSV. It refreshes when shown, when the period changes, when
// the store's recordings or user change (coalesced) and at the next local
// midnight.
class StatsView : public QWidget {
    Q_OBJECT

public:
    // Over the context's recordings store and icon cache, in the current time and zone. Without
    // `onBack` there is no back button and Escape does nothing.
    StatsView(const WindowContext& context, std::function<void()> onBack,
              QWidget* parent = nullptr);
    // The same over a clock and a time zone of the caller's (tests and screenshots).
    StatsView(RecordingsStore& store, AppIconCache& icons, std::function<QDateTime()> clock,
              const QTimeZone& zone, std::function<void()> onBack, QWidget* parent = nullptr);

    StatsRangePeriod period() const { return m_period; }
    // Asks where to save the daily series of the period and writes it there, off the GUI thread;
    // a write that fails is said once it has.
    void exportCSV();
    // Computes the figures of the period now and hands them to every part.
    void refresh();

    RangeSelector* rangeSelector() const { return m_selector; }
    QAbstractButton* backButton() const { return m_back; }
    ExportButton* exportButton() const { return m_export; }
    QScrollArea* scrollArea() const { return m_scroll; }
    QList<HeroTileView*> heroTiles() const { return m_tiles; }
    InsightBanner* banner() const { return m_banner; }
    DailyActivityCard* dailyCard() const { return m_daily; }
    DestinationsCard* destinationsCard() const { return m_destinations; }
    LanguagesCard* languagesCard() const { return m_languages; }
    HourlyCard* hourlyCard() const { return m_hourly; }
    ModelsCard* modelsCard() const { return m_models; }
    // How many times the figures were computed; for tests of the coalescing.
    int refreshCount() const { return m_refreshCount; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildContent();
    void setPeriod(StatsRangePeriod period);
    void scheduleRefresh();
    void present(const StatsPageData& data);
    void armMidnight();
    void sayExportFailed(const QString& path, const QString& why);
    QDateTime now() const;

    RecordingsStore& m_store;
    AppIconCache& m_icons;
    std::function<QDateTime()> m_clock;
    QTimeZone m_zone;
    std::function<void()> m_onBack;
    StatsRangePeriod m_period = StatsRangePeriod::thirtyDays;
    bool m_stale = true;
    int m_refreshCount = 0;
    QTimer m_coalesce;
    QTimer m_midnight;

    QAbstractButton* m_back = nullptr;
    RangeSelector* m_selector = nullptr;
    ExportButton* m_export = nullptr;
    QScrollArea* m_scroll = nullptr;
    QList<HeroTileView*> m_tiles;
    InsightBanner* m_banner = nullptr;
    DailyActivityCard* m_daily = nullptr;
    DestinationsCard* m_destinations = nullptr;
    LanguagesCard* m_languages = nullptr;
    HourlyCard* m_hourly = nullptr;
    HeatmapCard* m_heatmap = nullptr;
    ModelsCard* m_models = nullptr;
};
