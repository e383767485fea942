// The statistics page over a real recordings store in a temporary folder, driven with the mouse
// and keys on the X server: periods, live updates, the chart's hover, Escape and the CSV export
// through the file dialog.

#include "core/WorkPools.h"
#include "delivery/AppIconCache.h"
#include "fakes/StatsSeed.h"
#include "stores/RecordingsStore.h"
#include "ui/kit/AppIconView.h"
#include "ui/kit/ElidedLabel.h"
#include "ui/stats/DailyActivityCard.h"
#include "ui/stats/DailyChartOverlay.h"
#include "ui/stats/DestRow.h"
#include "ui/stats/DestinationsCard.h"
#include "ui/stats/ExportButton.h"
#include "ui/stats/HeroTileView.h"
#include "ui/stats/HeroValue.h"
#include "ui/stats/HourlyCard.h"
#include "ui/stats/InsightBanner.h"
#include "ui/stats/LanguagesCard.h"
#include "ui/stats/LanguagesLegend.h"
#include "ui/stats/LanguagesStackedBar.h"
#include "ui/stats/ModelRow.h"
#include "ui/stats/ModelsCard.h"
#include "ui/stats/RangeSelector.h"
#include "ui/stats/StatsCardHeader.h"
#include "ui/stats/StatsCsv.h"
#include "ui/stats/StatsView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <functional>
#include <limits>
#include <memory>

namespace {

// Days and hours are cut in UTC, so the expected dates and the peak hour come out the same
// whatever time zone the machine is set to.
const QTimeZone kUtc = QTimeZone::utc();
const QDateTime kNow(QDate(2026, 6, 15), QTime(12, 0), kUtc);
const DeliveryDestination kSlack{"slack", "Slack"};
const DeliveryDestination kFirefox{"firefox", "Firefox"};
const DeliveryDestination kEditor{"org.gnome.TextEditor", "Text Editor"};

// Five recordings at known days before kNow, one for each period boundary.
QList<StoredRecording> fixture() {
    using StatsSeed::said;
    // The arguments are time, words, seconds, destination, language and engine, where true is
    // counted in the online row, false in the offline row and nullopt in neither. The times fall
    // on Jun 15 09:10, Jun 12 14:00, May 26 10:00, Apr 16 10:00 and Nov 27 12:00. Two of them lie
    // within 7 days, three within 30, four within 90 and five in all, and no two are on
    // neighbouring days. Changing one shifts the expected figures in nearly every test below.
    return {
        said(kNow.addSecs(-3 * 3600 + 600), 300, 60, kSlack, "en", true),
        said(kNow.addDays(-3).addSecs(2 * 3600), 100, 30, kFirefox, "de", false),
        said(kNow.addDays(-20).addSecs(-2 * 3600), 500, 100, kSlack, "en", std::nullopt),
        said(kNow.addDays(-60).addSecs(-2 * 3600), 1000, 200, kEditor, "hi", true),
        said(kNow.addDays(-200), 50, 10, std::nullopt, "en", false),
    };
}

// Makes the window the active one, as a click on it would.
void activate(QWidget* window) {
    window->activateWindow();
    QApplication::setActiveWindow(window);
    // A failed QVERIFY in a helper returns from the helper only. The failure is recorded, but the
    // calling test runs on.
    QVERIFY(QTest::qWaitForWindowActive(window));
}

// A user's store in a temporary data folder, the icon cache beside it and a page over both.
class PageBed {
public:
    // The default clock stands still at kNow, which suits the fixture. Tests that ingest
    // recordings or cross midnight pass a clock of their own.
    explicit PageBed(
        const QList<StoredRecording>& recordings,
        std::function<QDateTime()> clock = [] { return kNow; }) {
        // The index is written before the store is opened and switched to the same user, so the
        // seeded recordings are already there when a page is built.
        StatsSeed::writeIndex(m_data.path(), QStringLiteral("tester"), recordings);
        m_store = std::make_unique<RecordingsStore>(m_data.path());
        m_store->switchUser(QStringLiteral("tester"));
        QDir().mkpath(iconFolder());
        m_icons = std::make_unique<AppIconCache>(iconFolder());
        m_clock = std::move(clock);
    }

    QString iconFolder() const { return m_data.path() + QStringLiteral("/app-icons"); }
    QString path(const QString& name) const { return m_data.filePath(name); }
    RecordingsStore& store() { return *m_store; }

    // A shown page; `onBack` counts the back actions when given.
    std::unique_ptr<StatsView> open(int* backs = nullptr) {
        // Left empty when no counter is given, which is how a test gets a page without a back
        // button. The counter is held by pointer, so it has to outlive the page.
        std::function<void()> onBack;
        if (backs)
            onBack = [backs] { ++*backs; };
        // The page works on the bed's store and icon cache, so it must go before the bed does.
        // Tests declare the bed first and the page after it, and locals are destroyed in reverse
        // order. One bed can open several pages in turn.
        auto page = std::make_unique<StatsView>(*m_store, *m_icons, m_clock, kUtc, onBack);
        page->resize(900, 640);
        page->show();
        activate(page.get());
        return page;
    }

private:
    // Declared first and so destroyed last: the store and the icon cache are gone before the
    // temporary folder is removed.
    QTemporaryDir m_data;
    std::unique_ptr<RecordingsStore> m_store;
    std::unique_ptr<AppIconCache> m_icons;
    std::function<QDateTime()> m_clock;
};

// Joins each tile into "value and unit | delta", in the order words, time saved, delivered words,
// streak. A missing unit or delta leaves nothing in its place, so an empty store's first tile
// reads "0 | ".
QStringList tileTexts(const StatsView& page) {
    QStringList texts;
    for (const HeroTileView* view : page.heroTiles())
        texts << view->tile().value + view->tile().valueUnit.value_or(QString()) + " | " +
                     view->tile().delta.value_or(QString());
    return texts;
}

// Runs `step` on the next modal dialog of that kind once it shows, while the caller waits in a
// modal loop.
template <typename Dialog> void onNextModal(std::function<void(Dialog*)> step) {
    // Must be armed before the click that opens the dialog, because the timer is what acts while
    // that dialog's loop runs. It polls every 20 ms rather than waiting for one signal, since the
    // dialog may appear at any later moment.
    auto* timer = new QTimer(qApp);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, qApp, [timer, step = std::move(step)] {
        // A modal of another kind is passed over and the polling goes on. This lets a file dialog
        // step and a message box step be armed together, each waiting for its own dialog.
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        // Stopped before the step runs: the step may open a further dialog with its own event
        // loop, in which a running timer would fire the step again.
        timer->stop();
        // Deletion is deferred because this code runs inside the timer's own slot, and the slot
        // holds the step. Qt carries it out only after control is back in the outer loop, so the
        // step survives any dialog it opens.
        timer->deleteLater();
        step(dialog);
    });
    timer->start();
}

// Types the path into the save dialog and confirms it.
void saveAs(const QString& path) {
    onNextModal<QFileDialog>([path](QFileDialog* dialog) {
        // This is the object name of the name field in Qt's own file dialog. A native dialog would
        // have no such child, and the check below would fail.
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        name->setText(path);
        // Return in the name field accepts the dialog, and for an existing file it first brings up
        // the overwrite question.
        QTest::keyClick(name, Qt::Key_Return);
    });
}

} // namespace

// Each test after initTestCase builds its own PageBed, so no recordings carry over from one to the
// next. A slot ending in _data fills the rows for the slot of the same name, which then runs once
// for each row.
class TestStatsView : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // The expected texts are in US English form, such as "1,900" and "Jun 15", and must not
        // depend on the machine's own locale.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // The tests move a real pointer and need windows that become active, so another platform
        // plugin stops the run here. When initTestCase fails, Qt Test runs none of the test
        // functions.
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    }

    // The page opens on 30 days, also after leaving it on 7 days.
    void opensOnThirtyDays() {
        PageBed bed(fixture());
        int backs = 0;
        auto page = bed.open(&backs);
        QCOMPARE(page->period(), StatsRangePeriod::thirtyDays);
        QVERIFY(page->rangeSelector()->button(StatsRangePeriod::thirtyDays)->isChecked());
        QTest::mouseClick(page->rangeSelector()->button(StatsRangePeriod::sevenDays),
                          Qt::LeftButton);
        QCOMPARE(page->period(), StatsRangePeriod::sevenDays);
        // Escape only calls the back action. The page does not close itself, so the test destroys
        // it below.
        QTest::keyClick(page.get(), Qt::Key_Escape);
        QCOMPARE(backs, 1);
        page.reset();
        // The second page is built over the same store and icon cache, so a period remembered in
        // either of them would show up here.
        page = bed.open(&backs);
        QCOMPARE(page->period(), StatsRangePeriod::thirtyDays);
        QVERIFY(!page->rangeSelector()->button(StatsRangePeriod::sevenDays)->isChecked());
    }

    void escapeWithoutBack() {
        PageBed bed(fixture());
        auto page = bed.open();
        // With no back action there is no button for it, and Escape must leave the page open.
        QVERIFY(!page->backButton());
        QTest::keyClick(page.get(), Qt::Key_Escape);
        QVERIFY(page->isVisible());
    }

    // Every card follows the period; the figures are worked out by hand from the fixture.
    void periodsChangeEveryCard_data() {
        QTest::addColumn<StatsRangePeriod>("period");
        QTest::addColumn<QStringList>("tiles");
        QTest::addColumn<QString>("peak");
        QTest::addColumn<QString>("apps");
        QTest::addColumn<QString>("languages");
        // The engine texts are, in order, the online row's subtitle and percentage, the offline
        // row's subtitle and percentage, and the note about untagged recordings.
        QTest::addColumn<QStringList>("engines");
        QTest::addColumn<int>("peakHour");
        // Typing 400 words at 40 WPM takes 10 minutes; less the 90 seconds spoken that leaves 8.5,
        // shown as 8m. The average is over days with recordings, 400 / 2 = 200, not over seven
        // days. The 300 words at 09:10 make 9 the peak hour.
        QTest::newRow("7d") << StatsRangePeriod::sevenDays
                            << QStringList{"400 | ≈ 1 page of a book", "8m | at 40 WPM",
                                           "400 | across 2 apps", "1day | 🔥 Best ever: 1 day"}
                            << "peak 300 · avg 200"
                            << "2 apps · 7d"
                            << "2 used English dominant"
                            << QStringList{"1 transcripts · fastest", "50%",
                                           "1 transcripts · private", "50%", ""}
                            << 9;
        // May 26 adds 500 words, so the average is 900 / 3 = 300 and the peak hour moves to 10.
        // Time saved is 22.5 minutes less 190 seconds, shown as 19m. That recording has no engine
        // tag: it appears in the note and is left out of the percentages, which stay at 50.
        QTest::newRow("30d") << StatsRangePeriod::thirtyDays
                             << QStringList{"900 | ≈ 3 pages of a book", "19m | at 40 WPM",
                                            "900 | across 2 apps", "1day | 🔥 Best ever: 1 day"}
                             << "peak 500 · avg 300"
                             << "2 apps · 30d"
                             << "2 used English dominant"
                             << QStringList{"1 transcripts · fastest", "50%",
                                            "1 transcripts · private", "50%",
                                            "1 earlier recording had no engine tag."}
                             << 10;
        // Languages are ranked by words, not by recordings: Hindi's single recording has 1,000
        // words against 800 in two English ones. The online share is 2 of 3 tagged recordings,
        // 67%.
        QTest::newRow("90d") << StatsRangePeriod::ninetyDays
                             << QStringList{"1,900 | ≈ 7 pages of a book", "41m | at 40 WPM",
                                            "1,900 | across 3 apps", "1day | 🔥 Best ever: 1 day"}
                             << "peak 1,000 · avg 475"
                             << "3 apps · 90d"
                             << "3 used Hindi dominant"
                             << QStringList{"2 transcripts · fastest", "67%",
                                            "1 transcripts · private", "33%",
                                            "1 earlier recording had no engine tag."}
                             << 10;
        // The oldest recording has no destination, so 1,950 words were dictated but only 1,900
        // delivered, and there are still three apps. The average is 1,950 / 5 = 390, and Hindi
        // stays ahead of English by 1,000 words to 850.
        QTest::newRow("all time") << StatsRangePeriod::allTime
                                  << QStringList{"1,950 | ≈ 7 pages of a book", "42m | at 40 WPM",
                                                 "1,900 | across 3 apps",
                                                 "1day | 🔥 Best ever: 1 day"}
                                  << "peak 1,000 · avg 390"
                                  << "3 apps · All time"
                                  << "3 used Hindi dominant"
                                  << QStringList{"2 transcripts · fastest", "50%",
                                                 "2 transcripts · private", "50%",
                                                 "1 earlier recording had no engine tag."}
                                  << 10;
    }
    void periodsChangeEveryCard() {
        QFETCH(StatsRangePeriod, period);
        QFETCH(QStringList, tiles);
        QFETCH(QString, peak);
        QFETCH(QString, apps);
        QFETCH(QString, languages);
        QFETCH(QStringList, engines);
        QFETCH(int, peakHour);
        PageBed bed(fixture());
        auto page = bed.open();
        // The page opens on 30 days, so in the "30d" row this clicks the button that is already
        // checked, which must leave the period as it is.
        QTest::mouseClick(page->rangeSelector()->button(period), Qt::LeftButton);
        QCOMPARE(page->period(), period);
        QCOMPARE(tileTexts(*page), tiles);
        QVERIFY(!page->banner()->isHidden());
        QCOMPARE(page->dailyCard()->header()->trailingCaption(), peak);
        QCOMPARE(page->destinationsCard()->header()->trailingCaption(), apps);
        QCOMPARE(page->languagesCard()->header()->caption() + " " +
                     page->languagesCard()->header()->trailingCaption(),
                 languages);
        const ModelsCard* models = page->modelsCard();
        // The extra parentheses keep the commas inside the braces from splitting the list into
        // several macro arguments.
        QCOMPARE((QStringList{models->onlineRow()->subtitle(), models->onlineRow()->percentText(),
                              models->offlineRow()->subtitle(), models->offlineRow()->percentText(),
                              models->noteText()}),
                 engines);
        QCOMPARE(page->hourlyCard()->peakHour(), peakHour);
    }

    void bannerNamesTheBestDay() {
        PageBed bed(fixture());
        auto page = bed.open();
        QTest::mouseClick(page->rangeSelector()->button(StatsRangePeriod::sevenDays),
                          Qt::LeftButton);
        // Jun 15 wins with 300 words against 100 on Jun 12. Only the start of the sentence is
        // compared, up to where the hours follow.
        QVERIFY(page->banner()->narrativeText().startsWith(
            "You dictated 300 words on Monday Jun 15 — your most productive day. Most of it "
            "landed in Slack between "));
    }

    // Twelve destinations in seven languages: eight rows, bars against the first; every
    // language in the bar and the legend.
    void manyDestinationsAndLanguages() {
        PageBed bed(StatsSeed::manyAppsAndLanguages(kNow, kUtc));
        auto page = bed.open();
        QCOMPARE(page->destinationsCard()->header()->trailingCaption(), "12 apps · 30d");
        const QList<const DestRow*> rows = page->destinationsCard()->shownRows();
        // The list stops at eight rows, while the header above it still counts all twelve apps.
        QCOMPARE(rows.size(), 8);
        QCOMPARE(rows.first()->wordsText(), "5,400");
        // The first row has the most words and its bar takes the full length, the row's width less
        // 38. The other bars are measured against it.
        QCOMPARE(rows.first()->barRect().width(), rows.first()->width() - 38.0);
        QVERIFY(rows.last()->barRect().width() < rows.first()->barRect().width());
        QCOMPARE(page->languagesCard()->bar()->segmentRects().size(), 7);
        QCOMPARE(page->languagesCard()->legend()->cellRects().size(), 7);
        const QList<QRectF> bars = page->hourlyCard()->barRects();
        QCOMPARE(bars.size(), 24);
        // The bars are scaled so that the peak hour is 100 high. Hour 0 still gets a bar, 2 high.
        QCOMPARE(bars.at(page->hourlyCard()->peakHour()).height(), 100.0);
        QCOMPARE(bars.at(0).height(), 2.0);
    }

    void emptyStoreShowsEveryPart() {
        PageBed bed({});
        auto page = bed.open();
        // With no recordings the time saved is a dash rather than a zero, while the words and the
        // streak do show zero.
        QCOMPARE(tileTexts(*page),
                 (QStringList{"0 | ", "— | at 40 WPM", "0 | no apps yet", "0days | "}));
        QVERIFY(page->banner()->isHidden());
        QCOMPARE(page->dailyCard()->header()->trailingCaption(), QString());
        // The empty chart still has its full 30 day axis. Both ends count: May 17 to 31 is 15 days
        // and Jun 1 to 15 another 15.
        QCOMPARE(page->dailyCard()->tickTexts(),
                 (QStringList{"May 17", "Jun 1", "Today · Jun 15"}));
        QVERIFY(page->destinationsCard()->showsEmptyText());
        QVERIFY(page->languagesCard()->showsEmptyText());
        QVERIFY(page->modelsCard()->showsEmptyText());
        // -1 stands for no peak hour; 0 would mean midnight.
        QCOMPARE(page->hourlyCard()->peakHour(), -1);
    }

    // A recording that finishes while the page is open shows up without any action; many
    // changes at once are counted in one refresh.
    void followsTheStore() {
        // ingest() is given no time, so the page runs on the real clock here. With the clock fixed
        // at kNow the new recording could fall outside the 30 days shown.
        PageBed bed({}, [] { return QDateTime::currentDateTime(); });
        auto page = bed.open();
        QCOMPARE(page->heroTiles().at(0)->tile().value, "0");
        const int before = page->refreshCount();
        const QString audio = bed.path(QStringLiteral("take.m4a"));
        // An empty file is enough, because the duration is handed to ingest() and the text is set
        // by update().
        QFile file(audio);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const auto recording =
            bed.store().ingest(audio, RecordingSource::recorded, 5.0, /*move=*/false);
        QVERIFY(recording);
        bed.store().update(recording->id, RecordingStatus::succeeded("one two three"));
        bed.store().setDeliveredTo(recording->id, kSlack);
        // The ingest, the text and the destination were all set without returning to the event
        // loop. The page refreshes once this wait lets the loop run, which is why the count below
        // goes up by exactly one.
        QTRY_COMPARE(page->heroTiles().at(0)->tile().value, "3");
        QCOMPARE(page->refreshCount(), before + 1);
        QCOMPARE(page->destinationsCard()->header()->trailingCaption(), "1 apps · 30d");
    }

    // At the next midnight the page moves on to the new day by itself.
    void turnsToTheNextDay() {
        // 300 ms before midnight, so the wait for the new day is short. The clock reads this
        // variable by reference, so it is declared before the bed and the page.
        QDateTime now(QDate(2026, 6, 15), QTime(23, 59, 59, 700), kUtc);
        PageBed bed(fixture(), [&now] { return now; });
        auto page = bed.open();
        QCOMPARE(page->dailyCard()->tickTexts().last(), "Today · Jun 15");
        // This clock does not run by itself. It is moved on only after the page has opened on Jun
        // 15, so that the page finds the new date when its own wait for midnight ends.
        now = QDateTime(QDate(2026, 6, 16), QTime(0, 0, 1), kUtc);
        QTRY_COMPARE(page->dailyCard()->tickTexts().last(), "Today · Jun 16");
    }

    // Pointing at the first, a middle and the last day shows that day in a tooltip that stays
    // inside the plot sideways.
    void hoverKeepsTheTooltipInside_data() {
        // The day is an index into the 30 day series: 0 is May 17, 9 is May 26 with its 500 words,
        // and 29 is Jun 15.
        QTest::addColumn<int>("day");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("words");
        QTest::newRow("first") << 0 << "May 17, 2026"
                               << "0 words";
        QTest::newRow("middle") << 9 << "May 26, 2026"
                                << "500 words";
        QTest::newRow("last") << 29 << "Jun 15, 2026"
                              << "300 words";
    }
    void hoverKeepsTheTooltipInside() {
        QFETCH(int, day);
        QFETCH(QString, date);
        QFETCH(QString, words);
        PageBed bed(fixture());
        auto page = bed.open();
        DailyActivityCard* card = page->dailyCard();
        QWidget* surface = card->plotSurface();
        // Only the pointer's x picks the day; its edges are the first and last days' points.
        const int x = surface->mapFrom(card, card->dayPoint(day).toPoint()).x();
        // Aims 2 pixels inward from the day's point, to the right for the first day and to the
        // left for the others. At either edge the pointer thus stays on the surface, and it is
        // still nearest to the wanted day.
        QTest::mouseMove(surface, QPoint(x + (day == 0 ? 2 : -2), surface->height() / 2));
        // The pointer's move comes back as an event, so the hover may take a moment to show.
        QTRY_COMPARE(card->hoveredIndex(), std::optional<qsizetype>(day));
        const DailyChartOverlay* overlay = card->overlay();
        QCOMPARE(overlay->tooltipDateText(), date);
        QCOMPARE(overlay->tooltipWordsText(), words);
        const QRectF plot = card->plotRect();
        const QRectF tip = overlay->tooltipRect();
        QVERIFY2(tip.left() >= plot.left() && tip.right() <= plot.right(),
                 qPrintable(QStringLiteral("tooltip %1..%2 in plot %3..%4")
                                .arg(tip.left())
                                .arg(tip.right())
                                .arg(plot.left())
                                .arg(plot.right())));
        // Only the sides are held within the plot. Vertically the tooltip follows the point,
        // ending 6 above it.
        QCOMPARE(tip.bottom(), card->dayPoint(day).y() - 6);
        // Another period keeps the day only while it is part of it.
        QTest::mouseClick(page->rangeSelector()->button(StatsRangePeriod::sevenDays),
                          Qt::LeftButton);
        // Seven days run from Jun 9 to Jun 15, so of the three tested days only index 29 is still
        // in the series. Its index there is different, so the day has to be matched by date.
        QCOMPARE(overlay->isShowingDay(), day == 29);
    }

    void exportWritesTheDailySeries() {
        PageBed bed(fixture());
        auto page = bed.open();
        QTest::mouseClick(page->rangeSelector()->button(StatsRangePeriod::sevenDays),
                          Qt::LeftButton);
        const QString target = bed.path(QStringLiteral("week.csv"));
        saveAs(target);
        QTest::mouseClick(page->exportButton(), Qt::LeftButton);
        QFile file(target);
        // The file is written on a worker pool, so it may appear only after the click has
        // returned.
        QTRY_VERIFY(QFile::exists(target));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // One line for each day, oldest first and both ends included. Days without recordings are
        // written as zeros rather than left out.
        QCOMPARE(file.readAll(), QByteArray("date,words,recording_seconds\n"
                                            "2026-06-09,0,0\n"
                                            "2026-06-10,0,0\n"
                                            "2026-06-11,0,0\n"
                                            "2026-06-12,100,30\n"
                                            "2026-06-13,0,0\n"
                                            "2026-06-14,0,0\n"
                                            "2026-06-15,300,60\n"));
    }

    void exportProposesTheFileName() {
        PageBed bed(fixture());
        auto page = bed.open();
        QString proposed;
        QString folder;
        // Exports once and cancels, noting what the dialog proposed. The click returns only after
        // the dialog has closed, so both strings are set when this returns and capturing them by
        // reference works.
        const auto answer = [&] {
            onNextModal<QFileDialog>([&](QFileDialog* dialog) {
                proposed = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
                folder = dialog->directory().absolutePath();
                dialog->reject();
            });
            QTest::mouseClick(page->exportButton(), Qt::LeftButton);
        };
        // Without a Documents folder the dialog opens at home, not in the working folder.
        QVERIFY(QDir().mkpath(QDir::homePath())); // a test's home exists once written to
        const QString documents = QDir::home().filePath(QStringLiteral("Documents"));
        QDir(documents).removeRecursively();
        answer();
        QCOMPARE(proposed, "mrv-stats-30d.csv");
        QCOMPARE(folder, QDir::home().absolutePath());
        QVERIFY(QDir().mkpath(documents));
        // The same page exports again, so the folder has to be looked up for each export and not
        // once when the page is built.
        answer();
        QCOMPARE(folder, QDir(documents).absolutePath());
        QDir(documents).removeRecursively();
    }

    // At the window's least size "TIME SAVED VS TYPING" wraps: the four figures still stand
    // on one line.
    void figuresStandOnOneLineWhenACaptionWraps() {
        PageBed bed(fixture());
        auto page = bed.open();
        page->resize(760, 500);
        QTRY_COMPARE(page->width(), 760);
        QSet<int> captions;
        for (const HeroTileView* tile : page->heroTiles())
            captions << tile->captionHeight();
        QVERIFY(captions.size() > 1); // the captions wrap onto different numbers of lines
        // Each figure's top is mapped to the page, because positions within separate tiles cannot
        // be compared. The tops go into a set, so one entry means that all four figures are level.
        const auto figureTops = [&page] {
            QSet<int> tops;
            for (const HeroTileView* tile : page->heroTiles())
                tops << tile->findChild<HeroValue*>()->mapTo(page.get(), QPoint()).y();
            return tops;
        };
        // The layout may settle only after the resize, so the tops are measured anew on each try.
        QTRY_COMPARE(figureTops().size(), 1);
    }

    void cancelWritesNothing() {
        PageBed bed(fixture());
        auto page = bed.open();
        // The names come sorted, so the two listings can be compared as plain text.
        const QString before = QDir(bed.path({})).entryList(QDir::Files).join(',');
        onNextModal<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
        QTest::mouseClick(page->exportButton(), Qt::LeftButton);
        QCOMPARE(QDir(bed.path({})).entryList(QDir::Files).join(','), before);
        QVERIFY(!QApplication::activeModalWidget());
    }

    // An existing file is replaced whole once the user confirms.
    void exportReplacesAFile() {
        PageBed bed(fixture());
        auto page = bed.open();
        const QString target = bed.path(QStringLiteral("old.csv"));
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // Far longer than the new CSV of 31 short lines. Writing over the start without dropping
        // the rest would leave the size at 5000, so a changed size shows that the old content is
        // gone.
        old.write(QByteArray(5000, 'x'));
        old.close();
        saveAs(target);
        // Armed together with the file dialog's step. It passes over the file dialog and acts on
        // the overwrite question, which opens while that step is still running.
        onNextModal<QMessageBox>(
            [](QMessageBox* question) { question->button(QMessageBox::Yes)->click(); });
        QTest::mouseClick(page->exportButton(), Qt::LeftButton);
        QFile file(target);
        // A new QFileInfo on each try, since one that is kept may go on giving the size it read
        // first.
        QTRY_VERIFY(QFileInfo(target).size() != 5000);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(bytes.startsWith("date,words,recording_seconds\n2026-05-17,0,0\n"));
        // The header and 30 days make 31 lines.
        QCOMPARE(bytes.count('\n'), 31);
    }

    // A file that cannot be written is said, naming the file and why; nothing else changes.
    void failedWriteIsSaid() {
        PageBed bed(fixture());
        auto page = bed.open();
        // Nobody, root included, can create files in /proc.
        const QString target = QStringLiteral("/proc/mrv-stats-30d.csv");
        saveAs(target);
        QString message;
        onNextModal<QMessageBox>([&message](QMessageBox* box) {
            message = box->text();
            box->accept();
        });
        QTest::mouseClick(page->exportButton(), Qt::LeftButton);
        // The write fails on the worker pool, so the message comes after the click. This wait runs
        // the event loop in which the box opens and the step above reads and closes it.
        QTRY_VERIFY(!message.isEmpty());
        // Only the text up to the colon is compared, as the reason after it comes from the system.
        QVERIFY2(message.startsWith("Couldn't save the statistics to \"" + target + "\": "),
                 qPrintable(message));
        QVERIFY(!QFile::exists(target));
    }

    // The page closed right after an export (the window closed, the application quitting) still
    // leaves the whole file.
    void anExportLandsWhenThePageGoesAtOnce() {
        // The bed stands outside the inner block, so the folder outlives the page and the write
        // still has somewhere to go.
        PageBed bed(fixture());
        const QString target = bed.path(QStringLiteral("at-once.csv"));
        {
            auto page = bed.open();
            saveAs(target);
            QTest::mouseClick(page->exportButton(), Qt::LeftButton);
        }
        // Without this wait the file could be opened before the pool has written it.
        WorkPools::fileWrites().waitForDone(); // as the application does when it ends
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll().count('\n'), 31);
    }

    // Numbers and names from a damaged store show as dashes, zeros, shortened names and letter
    // badges.
    void badInputIsShownSafely() {
        PageBed bed({}, [] { return QDateTime::currentDateTime(); });
        const QString longName(10000, QLatin1Char('W'));
        const DeliveryDestination broken{"broken.icon", longName};
        // The file's name is the destination's id with ".png" added, which ties this icon to the
        // destination above.
        QFile corrupt(bed.iconFolder() + QStringLiteral("/broken.icon.png"));
        QVERIFY(corrupt.open(QIODevice::WriteOnly));
        // Starts with a genuine PNG signature, so the file passes for an image by its first bytes
        // and fails only when it is decoded.
        corrupt.write("\x89PNG\r\n\x1a\n not really an image");
        corrupt.close();
        // Not a number, below zero, and far beyond any real length. Each goes in with a one word
        // text, so the store ends up with three words and no usable duration.
        const double durations[] = {std::numeric_limits<double>::quiet_NaN(), -500, 1e300};
        for (const double duration : durations) {
            const QString audio = bed.path(QStringLiteral("take.m4a"));
            QFile file(audio);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.close();
            const auto recording =
                bed.store().ingest(audio, RecordingSource::recorded, duration, false);
            QVERIFY(recording);
            bed.store().update(recording->id, RecordingStatus::succeeded("word"));
            bed.store().setDeliveredTo(recording->id, broken);
        }
        auto page = bed.open();
        QCOMPARE(page->heroTiles().at(1)->tile().value, "—");
        const QList<const DestRow*> rows = page->destinationsCard()->shownRows();
        QCOMPARE(rows.size(), 1);
        QVERIFY(rows.first()->name()->shownText().endsWith(QStringLiteral("…")));
        QVERIFY2(rows.first()->name()->shownText().size() < 200,
                 qPrintable(QStringLiteral("name %1 wide, row %2, page %3, card %4")
                                .arg(rows.first()->name()->width())
                                .arg(rows.first()->width())
                                .arg(page->width())
                                .arg(page->destinationsCard()->width())));
        // Painting the page is what makes the badge choose between icon and letter, so this has to
        // come before the two checks below.
        page->grab();
        QVERIFY(!rows.first()->badge()->showedIcon());
        QCOMPARE(rows.first()->badge()->fallbackLetter(), "W");
        const QByteArray csv = StatsCsv::bytes(
            bed.store()
                .statsPageData(StatsRangePeriod::sevenDays, QDateTime::currentDateTime(), kUtc)
                .daily,
            kUtc);
        // The last line is today's: three words, and 0 seconds because none of the three durations
        // is counted.
        QVERIFY(csv.endsWith(",3,0\n"));
    }
};

// The test class is declared in a .cpp file, so the code that moc generates for it has to be
// included here by hand.
QTEST_MAIN(TestStatsView)
#include "tst_StatsView.moc"
