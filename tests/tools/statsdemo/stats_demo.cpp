// Renders the statistics page in named states over a real recordings store in a temporary
// folder, each at 900 × 640 and 760 × 500. With --screenshots <folder>, each is saved there as
// <state>-<w>x<h>.png and the program exits; without, they are shown one after the other.

#include "ScreenshotDemo.h"
#include "delivery/AppIconCache.h"
#include "fakes/StatsSeed.h"
#include "stores/RecordingsStore.h"
#include "ui/stats/DailyActivityCard.h"
#include "ui/stats/LanguagesCard.h"
#include "ui/stats/RangeSelector.h"
#include "ui/stats/StatsView.h"

#include <QApplication>
#include <QDir>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace {

const QTimeZone kUtc = QTimeZone::utc();
const QTimeZone kLosAngeles("America/Los_Angeles");
// Noon two days after clocks in Los Angeles went forward on 8 March 2026. It must stay below
// kLosAngeles, as globals in one file are initialised from top to bottom.
const QDateTime kDstNow(QDate(2026, 3, 10), QTime(12, 0), kLosAngeles);

// recordings is a function, so a state's data is built when it is captured, once for each of the
// two sizes.
struct State {
    QString name;
    QDateTime now;
    QTimeZone zone;
    std::function<QList<StoredRecording>()> recordings;
    // What is done to the shown page before it is captured.
    std::function<void(StatsView&)> prepare;
};

// dayPoint answers in the card's coordinates, so the point is mapped to the plot surface, which
// must lie inside the card. The event is delivered before sendEvent returns, and the real pointer
// is not moved. index counts the plotted days from 0.
void hoverDay(StatsView& page, qsizetype index) {
    DailyActivityCard* card = page.dailyCard();
    QWidget* surface = card->plotSurface();
    const QPointF at = surface->mapFrom(card, card->dayPoint(index).toPoint());
    QMouseEvent move(QEvent::MouseMove, at, surface->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(surface, &move);
}

void scrollTo(StatsView& page, QWidget* card) {
    page.scrollArea()->ensureWidgetVisible(card, 0, 0);
}

QList<State> states() {
    const auto none = [](StatsView&) {};
    const auto year = [] { return StatsSeed::seededYear(ScreenshotDemo::fixedNow, kUtc); };
    // Returns the step to run later, so index is captured by value: the call that made it has long
    // ended by then. Events run between scrolling and hovering so that the day's point is asked
    // for on a settled page.
    const auto hover = [](qsizetype index) {
        return [index](StatsView& page) {
            scrollTo(page, page.dailyCard());
            QCoreApplication::processEvents();
            hoverDay(page, index);
        };
    };
    return {
        {"empty", ScreenshotDemo::fixedNow, kUtc, [] { return QList<StoredRecording>{}; }, none},
        {"year-30d", ScreenshotDemo::fixedNow, kUtc, year, none},
        {"dst-7d", kDstNow, kLosAngeles,
         [] {
             using StatsSeed::said;
             const DeliveryDestination editor{"org.gnome.TextEditor", "Text Editor"};
             // Near the change of clocks and near midnight: 01:30 and 03:30 on 8 March are one
             // hour apart (09:30 and 10:30 UTC), and 22:30 on 7 March is already 06:30 on 8 March
             // in UTC. Counting days by UTC would put the first recording on the wrong day.
             return QList<StoredRecording>{
                 said(QDateTime(QDate(2026, 3, 7), QTime(22, 30), kLosAngeles), 120, 50, editor,
                      "en", true),
                 said(QDateTime(QDate(2026, 3, 8), QTime(1, 30), kLosAngeles), 80, 40, editor, "en",
                      false),
                 said(QDateTime(QDate(2026, 3, 8), QTime(3, 30), kLosAngeles), 260, 90, editor,
                      "en", true),
                 said(QDateTime(QDate(2026, 3, 9), QTime(23, 30), kLosAngeles), 40, 20,
                      std::nullopt, "de", std::nullopt)};
         },
         [](StatsView& page) { page.rangeSelector()->setSelection(StatsRangePeriod::sevenDays); }},
        {"all-time-one", ScreenshotDemo::fixedNow, kUtc,
         [] {
             return QList<StoredRecording>{StatsSeed::said(ScreenshotDemo::fixedNow.addSecs(-3600),
                                                           1, 12, DeliveryDestination{"", "Notes"},
                                                           "en", false)};
         },
         [](StatsView& page) { page.rangeSelector()->setSelection(StatsRangePeriod::allTime); }},
        {"many-apps", ScreenshotDemo::fixedNow, kUtc,
         [] { return StatsSeed::manyAppsAndLanguages(ScreenshotDemo::fixedNow, kUtc); }, none},
        {"many-apps-cards", ScreenshotDemo::fixedNow, kUtc,
         [] { return StatsSeed::manyAppsAndLanguages(ScreenshotDemo::fixedNow, kUtc); },
         [](StatsView& page) { scrollTo(page, page.languagesCard()); }},
        {"hover-first", ScreenshotDemo::fixedNow, kUtc, year, hover(0)},
        {"hover-middle", ScreenshotDemo::fixedNow, kUtc, year, hover(15)},
        {"hover-last", ScreenshotDemo::fixedNow, kUtc, year, hover(29)},
        {"bottom", ScreenshotDemo::fixedNow, kUtc, year,
         [](StatsView& page) {
             // The maximum is known once the page has been laid out, which capture sees to before
             // it calls prepare.
             QScrollBar* bar = page.scrollArea()->verticalScrollBar();
             bar->setValue(bar->maximum());
         }},
    };
}

// Some destinations have icons, the others show their letter.
void storeIcons(AppIconCache& icons) {
    const QList<QPair<QString, QColor>> apps{{"firefox", QColor(255, 112, 57)},
                                             {"slack", QColor(74, 21, 75)},
                                             {"app1", QColor(37, 99, 235)}};
    for (const auto& [bundleID, color] : apps) {
        // A new QImage holds undefined pixels, so it is filled before the ring is drawn.
        QImage image(64, 64, QImage::Format_ARGB32);
        image.fill(color);
        QPainter painter(&image);
        painter.setPen(QPen(Qt::white, 6));
        painter.drawEllipse(QRect(16, 16, 32, 32));
        // Ends painting before the image is handed to the cache.
        painter.end();
        icons.store(image, bundleID);
    }
}

void capture(ScreenshotDemo& demo, const State& state) {
    // Each size starts from a new folder, store and page, so nothing done by prepare carries over.
    // The locals are destroyed in reverse order: the page goes before the store and icons it uses,
    // and the folder is deleted last.
    for (const QSize size : {QSize(900, 640), QSize(760, 500)}) {
        QTemporaryDir data(demo.home() + QStringLiteral("/data-XXXXXX"));
        // The index must be on disk before switchUser, so the store finds it when it turns to that
        // user.
        StatsSeed::writeIndex(data.path(), QStringLiteral("demo"), state.recordings());
        RecordingsStore store(data.path());
        store.switchUser(QStringLiteral("demo"));
        QDir().mkpath(data.path() + QStringLiteral("/app-icons"));
        AppIconCache icons(data.path() + QStringLiteral("/app-icons"));
        storeIcons(icons);
        const QDateTime now = state.now;
        StatsView page(
            store, icons, [now] { return now; }, state.zone, [] {});
        page.resize(size);
        page.show();
        QCoreApplication::processEvents();
        state.prepare(page);
        QCoreApplication::processEvents();
        // The one application name longer than any row, shortened by design.
        demo.save(page,
                  QStringLiteral("%1-%2x%3").arg(state.name).arg(size.width()).arg(size.height()),
                  {QStringLiteral("An Application With A Remarkably Long Name")});
        // qWait keeps handling events, so the page stays live for its second and a half on screen.
        if (!demo.writing())
            QTest::qWait(1500);
    }
}

} // namespace

int main(int argc, char** argv) {
    ScreenshotDemo demo;
    QApplication app(argc, argv);
    demo.start(app);
    // Silences the log categories whose names start with this prefix, whatever their level.
    QLoggingCategory::setFilterRules(QStringLiteral("com.murvane.mac.*=false"));
    for (const State& state : states())
        capture(demo, state);
    return demo.exitCode();
}
