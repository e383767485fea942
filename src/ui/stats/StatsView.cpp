/*
 * Shows the figures of one period in tiles, a banner and cards, and saves the daily series as CSV.
 * Store changes and the midnight timer go through scheduleRefresh, which marks the page stale and,
 * while it is visible, starts a zero-length timer, so a burst of signals costs one computation.
 * refresh then asks the store once, present hands that same data to the parts, and armMidnight
 * sets the timer for the next day. A hidden page stays stale until showEvent catches up. The
 * export asks the store afresh instead of reusing what is on screen.
 */
#include "ui/stats/StatsView.h"

#include "app/WindowContext.h"
#include "core/OffThread.h"
#include "core/SaveFile.h"
#include "core/WorkPools.h"
#include "stores/RecordingsStore.h"
#include "ui/MRVDesign.h"
#include "ui/kit/BackButton.h"
#include "ui/kit/FileDialogFolders.h"
#include "ui/kit/PlainLabel.h"
#include "ui/stats/DailyActivityCard.h"
#include "ui/stats/DestinationsCard.h"
#include "ui/stats/ExportButton.h"
#include "ui/stats/HeatmapCard.h"
#include "ui/stats/HeroTileView.h"
#include "ui/stats/HourlyCard.h"
#include "ui/stats/InsightBanner.h"
#include "ui/stats/LanguagesCard.h"
#include "ui/stats/ModelsCard.h"
#include "ui/stats/RangeSelector.h"
#include "ui/stats/StatsCsv.h"
#include "ui/stats/StatsPageHeader.h"

#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QScrollArea>
#include <QStandardPaths>
#include <QVBoxLayout>

// The clock gives UTC moments; which calendar day they fall on is decided by the zone, which is
// read once here and kept as long as the page lives.
StatsView::StatsView(const WindowContext& context, std::function<void()> onBack, QWidget* parent)
    : StatsView(context.recordings, context.appIcons, &QDateTime::currentDateTimeUtc,
                QTimeZone::systemTimeZone(), std::move(onBack), parent) {}

StatsView::StatsView(RecordingsStore& store, AppIconCache& icons, std::function<QDateTime()> clock,
                     const QTimeZone& zone, std::function<void()> onBack, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_icons(icons)
    , m_clock(std::move(clock))
    , m_zone(zone)
    , m_onBack(std::move(onBack)) {
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, MRVDesign::cream);
    setPalette(palette);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    column->addWidget(buildContent(), 1);

    // An interval of 0 fires on the next turn of the event loop. Starting it again before that
    // only restarts it, so ten store signals in a row end in one refresh.
    m_coalesce.setSingleShot(true);
    m_coalesce.setInterval(0);
    connect(&m_coalesce, &QTimer::timeout, this, &StatsView::refresh);
    // Midnight goes through scheduleRefresh rather than refresh, so a hidden page is only marked
    // stale and does no work.
    m_midnight.setSingleShot(true);
    connect(&m_midnight, &QTimer::timeout, this, &StatsView::scheduleRefresh);
    connect(&m_store, &RecordingsStore::recordingsChanged, this, &StatsView::scheduleRefresh);
    connect(&m_store, &RecordingsStore::currentUserIDChanged, this, &StatsView::scheduleRefresh);
    // The selector and the export button exist only once buildHeader has run, so these connections
    // have to come after it.
    connect(m_selector, &RangeSelector::selectionChanged, this, &StatsView::setPeriod);
    connect(m_export, &QAbstractButton::clicked, this, &StatsView::exportCSV);
}

QWidget* StatsView::buildHeader() {
    auto* header = new StatsPageHeader;
    // Without a callback m_back stays null, and so does what backButton() returns.
    if (m_onBack) {
        m_back = new BackButton(QStringLiteral("Transcripts"), m_onBack);
        header->row()->addWidget(m_back);
    }
    header->row()->addWidget(plainLabel(QStringLiteral("Stats"),
                                        MRVDesign::gabarito(22, MRVDesign::Weight::heavy),
                                        MRVDesign::ink));
    header->row()->addStretch(1);
    m_selector = new RangeSelector;
    header->row()->addWidget(m_selector);
    m_export = new ExportButton;
    header->row()->addWidget(m_export);
    return header;
}

QWidget* StatsView::buildContent() {
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(24, 18, 24, 32);
    stack->setSpacing(22);

    auto* tiles = new QGridLayout;
    tiles->setSpacing(14);
    for (int i = 0; i < 4; ++i) {
        auto* tile = new HeroTileView;
        tiles->addWidget(tile, 0, i);
        tiles->setColumnStretch(i, 1);
        m_tiles.append(tile);
        // One tile changing its width can move its caption, so the captions of the whole row are
        // aligned again, not just those of the tile that changed.
        connect(tile, &HeroTileView::widthChanged, this,
                [this] { HeroTileView::alignCaptions(m_tiles); });
    }
    stack->addLayout(tiles);

    m_banner = new InsightBanner;
    stack->addWidget(m_banner);
    m_daily = new DailyActivityCard;
    stack->addWidget(m_daily);
    m_destinations = new DestinationsCard(m_icons);
    stack->addWidget(m_destinations);
    m_languages = new LanguagesCard;
    stack->addWidget(m_languages);

    auto* bottom = new QGridLayout;
    bottom->setSpacing(14);
    m_hourly = new HourlyCard;
    m_heatmap = new HeatmapCard;
    m_models = new ModelsCard;
    bottom->addWidget(m_hourly, 0, 0);
    bottom->addWidget(m_heatmap, 0, 1);
    bottom->addWidget(m_models, 0, 2);
    for (int i = 0; i < 3; ++i)
        bottom->setColumnStretch(i, 1);
    stack->addLayout(bottom);
    // Takes up the spare height of a tall window, so the cards keep their own heights at the top.
    stack->addStretch(1);

    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the width of the viewport. With the horizontal bar off, anything wider
    // than that could not be scrolled to.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(content);
    m_scroll->viewport()->setAutoFillBackground(false);
    return m_scroll;
}

QDateTime StatsView::now() const {
    return m_clock();
}

// The period is stored before the selector is told, so a selectionChanged sent back by
// setSelection would meet the equality check and end there. The refresh is immediate, not
// coalesced, because the user is waiting for it.
void StatsView::setPeriod(StatsRangePeriod period) {
    if (period == m_period)
        return;
    m_period = period;
    m_selector->setSelection(period);
    refresh();
}

void StatsView::scheduleRefresh() {
    m_stale = true;
    if (isVisible())
        m_coalesce.start();
}

// m_stale starts as true, so the first show computes the figures. A later show does so only if
// something changed while the page was hidden.
void StatsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_stale)
        refresh();
}

void StatsView::refresh() {
    // This run covers whatever a pending coalesced refresh was started for, so that one is dropped
    // instead of computing the same figures again.
    m_coalesce.stop();
    m_stale = false;
    ++m_refreshCount;
    present(m_store.statsPageData(m_period, now(), m_zone));
    armMidnight();
}

void StatsView::present(const StatsPageData& data) {
    // Tiles are matched by position: HeroTile::tiles has to give at least as many entries as
    // buildContent made tiles, which is four.
    const QList<HeroTile> tiles = HeroTile::tiles(data);
    for (qsizetype i = 0; i < m_tiles.size(); ++i)
        m_tiles.at(i)->setTile(tiles.at(i));
    HeroTileView::alignCaptions(m_tiles);
    // With no best day the banner keeps its previous text, which is not seen because the banner is
    // hidden.
    if (data.bestDay)
        m_banner->setInsight(*data.bestDay, m_zone);
    m_banner->setVisible(data.bestDay.has_value());
    m_daily->setData(data, m_zone);
    m_destinations->setApps(data.topApps, data.period);
    m_languages->setLanguages(data.languages);
    m_hourly->setHourly(data.hourly);
    m_heatmap->setHeatmap(data.heatmap);
    m_models->setEngines(data.engines);
}

// Starts the single-shot timer for the next start of day in the page's zone; each refresh sets it
// anew. startOfDay gives the first moment that exists, so a day whose clocks skip midnight still
// works.
void StatsView::armMidnight() {
    const QDateTime current = now().toTimeZone(m_zone);
    const QDateTime midnight = current.date().addDays(1).startOfDay(m_zone);
    // At 23:59:30 this waits 30,000 ms. The upper bound is 24 hours: on a day of 25 hours a timer
    // set at its start fires an hour early, and the refresh it causes arms it again for the hour
    // left. The lower bound of 1 keeps the wait above zero.
    m_midnight.start(
        static_cast<int>(std::clamp<qint64>(current.msecsTo(midnight), 1, 86'400'000)));
}

void StatsView::exportCSV() {
    const QString folder = FileDialogFolders::existingOrHome(QStandardPaths::DocumentsLocation);
    const QString proposed = QDir(folder).filePath(StatsCsv::defaultFileName(m_period));
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Export CSV"), proposed,
                                                      QStringLiteral("CSV files (*.csv)"));
    // An empty path means the dialog was cancelled.
    if (path.isEmpty())
        return;
    // Asked for after the dialog closes, so the file holds the figures of the moment of saving.
    // The CSV bytes are made in the lambda's capture, still on this thread; the pool thread gets
    // only the path and the finished bytes and never touches the store or the page.
    const StatsPageData data = m_store.statsPageData(m_period, now(), m_zone);
    // Written on the file-write thread: the write ends in an fsync, which a busy disk holds for
    // hundreds of milliseconds. What went wrong comes back here to be said.
    const QFuture<std::optional<QString>> writing = OffThread::runOnPool(
        WorkPools::fileWrites(), [path, bytes = StatsCsv::bytes(data.daily, m_zone)] {
            QString why;
            return SaveFile::write(path, bytes, &why) ? std::nullopt : std::optional(why);
        });
    // An empty optional means the file was written; otherwise it holds the reason.
    OffThread::whenDone(writing, this, [this, path](const std::optional<QString>& why) {
        if (why)
            sayExportFailed(path, *why);
    });
}

void StatsView::sayExportFailed(const QString& path, const QString& why) {
    // Both places are filled by one arg call, so a "%2" inside the path itself is left as it is.
    QMessageBox failure(QMessageBox::Warning, QStringLiteral("Export CSV"),
                        QStringLiteral("Couldn't save the statistics to \"%1\": %2")
                            .arg(QDir::toNativeSeparators(path), why),
                        QMessageBox::Ok, this);
    // Otherwise a path or reason containing something like "<b>" could be taken for rich text and
    // lose characters.
    failure.setTextFormat(Qt::PlainText);
    failure.exec();
}
