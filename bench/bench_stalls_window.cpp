// The longest stall of the GUI thread's event loop per user action, in the transcripts window
// the app builds (its own WindowContext, over real stores on disk) with hostile data: format
// runs whose results hold tables of 300 × 300 and 1000 × 1000 cells and one in a block quote,
// 40 KB of "-|", 32 KB of "a**b", "~~a" and table rows, 31 KB of backtick runs, a 10 MB result
// and a 10 MB original, and the largest texts that are still formatted, among 5,000 ordinary
// runs; 10,000 and 100,000 recordings with a day of 2,000 and a transcript of a megabyte, and a
// dictation stored into 100,000; imports of a file whose header declares 520 MHz, a FIFO and a
// link to /dev/zero; and the settings window's formats pane over 1,000 formats, ordinary and long.
// Run it on two cores: `taskset -c 0,1 build/bench/bench_stalls_window`.
//
// A heartbeat timer runs on the GUI thread while an action and everything it sets off (layout,
// painting, builds that come back from workers) run; the longest gap between two beats is the
// figure. Each action is one benchmark of one iteration; its counters are the stall and the
// goal in milliseconds. Run it on a quiet machine and note the load (`uptime`).
#include "app/AccountAccess.h"
#include "app/AppCoordinator.h"
#include "app/OneShotTimers.h"
#include "fakes/FakeMurvaneService.h"
#include "fakes/RecordingNotificationPoster.h"
#include "service/MRVEndpoints.h"
#include "stores/FormatHistoryStore.h"
#include "stores/RecordingsStore.h"
#include "support/StallData.h"
#include "support/TestSupport.h"
#include "support/TestWindowContext.h"
#include "ui/FontLoader.h"
#include "ui/formathistory/FormatHistoryDetail.h"
#include "ui/formathistory/FormatHistoryListModel.h"
#include "ui/formathistory/FormatHistoryView.h"
#include "ui/formathistory/FormatResultView.h"
#include "ui/formathistory/OriginalTextBox.h"
#include "ui/formathistory/SearchField.h"
#include "ui/kit/LongTextView.h"
#include "ui/settings/FormatCardList.h"
#include "ui/settings/FormatTabsBar.h"
#include "ui/settings/FormatsPane.h"
#include "ui/settings/SearchBox.h"
#include "ui/stats/RangeSelector.h"
#include "ui/stats/StatsView.h"
#include "ui/transcripts/TranscriptListModel.h"
#include "ui/transcripts/TranscriptsHome.h"
#include "ui/transcripts/TranscriptsViewState.h"
#include "ui/transcripts/TranscriptsWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QListView>
#include <QLoggingCategory>
#include <QScrollBar>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <functional>
#include <map>
#include <memory>
#include <sys/stat.h>

namespace {

const QSize kWindowSize(1100, 760);

// The longest gap between two beats of a timer on the GUI thread while `action` runs and until
// `done` holds and the loop has been quiet for a moment, or `timeoutMs` have passed.
double longestStallMs(const std::function<void()>& action, const std::function<bool()>& done = {},
                      int timeoutMs = 5000) {
    constexpr qint64 kSettleNs = 250'000'000;
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    qint64 longest = 0;
    qint64 doneAt = -1;
    QEventLoop loop;
    QTimer beat;
    beat.setInterval(0);
    QObject::connect(&beat, &QTimer::timeout, &loop, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
        if (doneAt < 0 && (!done || done()))
            doneAt = now;
        if ((doneAt >= 0 && now - doneAt > kSettleNs) || now > qint64(timeoutMs) * 1'000'000)
            loop.quit();
    });
    beat.start();
    QTimer::singleShot(0, &loop, action);
    loop.exec();
    return double(longest) / 1e6;
}

void report(benchmark::State& state, double stallMs, double goalMs) {
    state.counters["stall_ms"] = stallMs;
    state.counters["goal_ms"] = goalMs;
    state.SetLabel(stallMs <= goalMs ? "meets goal" : "OVER GOAL");
}

// A home folder with `recordings` recordings (one day of 2,000 among them, the newest with a
// transcript of a megabyte) and 5,000 ordinary format runs plus the hostile ones, pinned.
class Bed {
public:
    explicit Bed(int recordings) {
        FontLoader::registerBundledFonts();
        services = std::make_unique<TestWindowContext>(TestWindowContext::Options{});
        const QDateTime now = QDateTime::currentDateTime();
        StallData::writeRecordings(services->home(), TestWindowContext::defaultUser, recordings,
                                   now);
        busyDate = StallData::busyDay(now);
        hostileIDs =
            StallData::writeFormatRuns(services->home(), TestWindowContext::defaultUser, now);
        services->switchUser(TestWindowContext::defaultUser);
        // As at launch: the store has loaded (and counted its words in the background) a while
        // before the window opens.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }

    std::unique_ptr<TranscriptsWindow> openWindow() const {
        auto window = std::make_unique<TranscriptsWindow>(
            services->context(), TranscriptsWindow::Callbacks{.openSettings = [] {},
                                                              .manageFormats = [] {},
                                                              .openUrl = [](const QUrl&) {}});
        window->resize(kWindowSize);
        window->show();
        return window;
    }

    std::unique_ptr<TestWindowContext> services;
    QDate busyDate;
    std::vector<std::pair<QString, QUuid>> hostileIDs;
};

Bed& bed(int recordings) {
    static std::map<int, std::unique_ptr<Bed>> beds;
    auto& slot = beds[recordings];
    if (!slot)
        slot = std::make_unique<Bed>(recordings);
    return *slot;
}

// Lets the window finish what opening it started.
void settle() {
    longestStallMs([] {}, {}, 400);
}

// Lets the window finish what it started, waiting until `done` holds.
void settleUntil(const std::function<bool()>& done) {
    longestStallMs([] {}, done, 60'000);
}

TranscriptsHome& homeOf(TranscriptsWindow& window) {
    return *static_cast<TranscriptsHome*>(window.home());
}

void BM_OpenWindow(benchmark::State& state) {
    Bed& b = bed(int(state.range(0)));
    for (auto _ : state) {
        std::unique_ptr<TranscriptsWindow> window;
        // Until the list holds its days, which are grouped on a worker.
        report(state,
               longestStallMs([&] { window = b.openWindow(); },
                              [&] { return window && homeOf(*window).model().isComplete(); }),
               150);
    }
}

void BM_ExpandLargestDay(benchmark::State& state) {
    Bed& b = bed(int(state.range(0)));
    const bool collapse = state.range(1) == 1;
    const double goal = state.range(0) > 10'000 ? 150 : 100;
    for (auto _ : state) {
        auto window = b.openWindow();
        QListView* list = homeOf(*window).list();
        auto* model = static_cast<TranscriptListModel*>(list->model());
        settleUntil([&] { return model->isComplete(); });
        if (collapse) {
            model->toggleExpansion(b.busyDate);
            settleUntil([&] { return model->isComplete(); });
        }
        const int row = model->rowOfDay(b.busyDate);
        list->scrollTo(model->index(row), QAbstractItemView::PositionAtTop);
        settle();
        const QPoint at = list->visualRect(model->index(row)).center();
        // Until the day lists all its rows, a batch a turn.
        report(state,
               longestStallMs([&] { QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at); },
                              [&] { return model->isComplete(); }),
               goal);
    }
    state.SetLabel(std::string(collapse ? "collapse, " : "expand, ") +
                   (state.counters["stall_ms"] <= goal ? "meets goal" : "OVER GOAL"));
}

// Three steps of the wheel at a time down the list with every day open, 60 times: the median
// frame (against the goal) and the longest.
void BM_ScrollEveryDayOpen(benchmark::State& state) {
    Bed& b = bed(int(state.range(0)));
    for (auto _ : state) {
        auto window = b.openWindow();
        QListView* list = homeOf(*window).list();
        auto* model = static_cast<TranscriptListModel*>(list->model());
        settleUntil([&] { return model->isComplete(); });
        for (const DayGroup& group : QList<DayGroup>(model->groups()))
            if (!model->isExpanded(DayGrouping::dayOf(group)))
                model->toggleExpansion(DayGrouping::dayOf(group));
        settleUntil([&] { return model->isComplete(); });
        std::vector<double> frames;
        QScrollBar* bar = list->verticalScrollBar();
        for (int frame = 0; frame < 60; ++frame)
            frames.push_back(longestStallMs([&] {
                bar->setValue(bar->value() + 3 * bar->singleStep());
                list->viewport()->repaint();
            }));
        std::sort(frames.begin(), frames.end());
        state.counters["longest_ms"] = frames.back();
        report(state, frames[frames.size() / 2], 8);
    }
}

void BM_OpenTranscriptOfAMegabyte(benchmark::State& state) {
    Bed& b = bed(int(state.range(0)));
    for (auto _ : state) {
        auto window = b.openWindow();
        settle();
        const StoredRecording largest = b.services->recordings().recordings().first();
        report(state, longestStallMs([&] { window->state().openDetail(largest); }), 300);
    }
}

void BM_Statistics(benchmark::State& state) {
    Bed& b = bed(int(state.range(0)));
    for (auto _ : state) {
        auto window = b.openWindow();
        settle();
        const double open = longestStallMs([&] { window->state().setShowingStats(true); });
        auto* page = static_cast<StatsView*>(window->statsPage());
        double longest = 0;
        for (StatsRangePeriod period :
             {StatsRangePeriod::sevenDays, StatsRangePeriod::ninetyDays, StatsRangePeriod::allTime,
              StatsRangePeriod::thirtyDays, StatsRangePeriod::allTime}) {
            QAbstractButton* button = page->rangeSelector()->button(period);
            longest =
                std::max(longest, longestStallMs([&] {
                             QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
                         }));
        }
        state.counters["open_ms"] = open;
        report(state, longest, 150);
    }
}

// The store changes of one dictation (stored, transcribed, delivered, marked online) at
// 100,000 recordings, with the transcripts window open or closed (a closed window is hidden and
// kept, as the app keeps it): the longest of their stalls.
void BM_DictationStored(benchmark::State& state) {
    Bed& b = bed(100'000);
    const bool open = state.range(0) == 1;
    RecordingsStore& store = b.services->recordings();
    for (auto _ : state) {
        auto window = b.openWindow();
        settleUntil([&] { return homeOf(*window).model().isComplete(); });
        if (!open) {
            window->hide();
            settle();
        }
        const QString audio = b.services->home() + "/dictation.m4a";
        QFile file(audio);
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray(4096, '\0'));
        file.close();
        std::optional<StoredRecording> stored;
        double longest = longestStallMs(
            [&] { stored = store.ingest(audio, RecordingSource::recorded, 4.2, true); });
        const QUuid id = stored ? stored->id : QUuid();
        for (const std::function<void()>& change : std::initializer_list<std::function<void()>>{
                 [&] { store.update(id, RecordingStatus::succeeded("please send the report")); },
                 [&] {
                     store.setDeliveredTo(id, DeliveryDestination{"org.kde.kate", "Kate"});
                 },
                 [&] { store.setOnline(id, true); },
             })
            longest = std::max(longest, longestStallMs(change));
        report(state, longest, 50);
        if (stored)
            store.deleteRecording(*stored);
        settle();
    }
    state.SetLabel(std::string(open ? "window open, " : "window closed, ") +
                   (state.counters["stall_ms"] <= 50 ? "meets goal" : "OVER GOAL"));
}

FormatHistoryView* openFormatHistory(TranscriptsWindow& window, double* stall = nullptr) {
    const double opened = longestStallMs([&] { window.state().setShowingFormatHistory(true); });
    if (stall)
        *stall = opened;
    return static_cast<FormatHistoryView*>(window.formatHistoryPage());
}

void BM_OpenFormatHistory(benchmark::State& state) {
    Bed& b = bed(10'000);
    for (auto _ : state) {
        auto window = b.openWindow();
        settle();
        double stall = 0;
        openFormatHistory(*window, &stall);
        report(state, stall, 150);
    }
}

// Selects a hostile run with a click in the list, until its detail is done.
void BM_SelectRun(benchmark::State& state) {
    Bed& b = bed(10'000);
    const auto& [name, id] = b.hostileIDs.at(std::size_t(state.range(0)));
    for (auto _ : state) {
        auto window = b.openWindow();
        settle();
        FormatHistoryView* page = openFormatHistory(*window);
        settle();
        auto* model = static_cast<FormatHistoryListModel*>(page->listView()->model());
        const auto rowOf = [model](const QUuid& run) {
            for (int i = 0; i < model->rowCount(); ++i)
                if (model->rowAt(i).run && model->rowAt(i).run->id == run)
                    return i;
            return -1;
        };
        QListView* list = page->listView();
        const auto click = [&](int row) {
            list->scrollTo(model->index(row, 0), QAbstractItemView::PositionAtTop);
            settle();
            const QPoint at = list->visualRect(model->index(row, 0)).center();
            return [list, at] { QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at); };
        };
        // Another run first: the page may have selected this one when it opened.
        const QUuid other = b.hostileIDs.at(id == b.hostileIDs.front().second ? 1 : 0).second;
        click(rowOf(other))();
        settle();
        const auto done = [page, id = id] {
            FormatHistoryDetail* detail = page->detail();
            if (!detail || detail->entry().id != id)
                return false;
            const bool resultDone = detail->longResultView()->isVisible()
                                        ? detail->longResultView()->isComplete()
                                        : !detail->resultView()->isBuilding();
            const LongTextView* original = detail->originalBox()->longTextView();
            return resultDone && (original->isHidden() || original->isComplete());
        };
        const std::function<void()> select = click(rowOf(id));
        QElapsedTimer shown;
        shown.start();
        const double stall = longestStallMs(select, done, 20'000);
        state.counters["done_ms"] = double(shown.elapsed()) - 250;
        report(state, stall, 50);
    }
    state.SetLabel(name.toStdString() + ", " +
                   (state.counters["stall_ms"] <= 50 ? "meets goal" : "OVER GOAL"));
}

// "zoe" typed into the search field one key at a time; every run matches at the end of its
// original text. The longest of the three keystrokes.
void BM_TypeInFormatSearch(benchmark::State& state) {
    Bed& b = bed(10'000);
    for (auto _ : state) {
        auto window = b.openWindow();
        settle();
        FormatHistoryView* page = openFormatHistory(*window);
        settle();
        QLineEdit* field = page->searchField()->lineEdit();
        field->setFocus();
        double longest = 0;
        for (const char key : {'z', 'o', 'e'})
            longest =
                std::max(longest, longestStallMs([&] { QTest::keyClick(field, key); }, {}, 3000));
        report(state, longest, 50);
    }
}

// Importing what once held the GUI thread, with the window open: a 108-byte WAV whose header
// declares 520,105,792 Hz (10 s and 1.1 GB in the resampler's set-up), a FIFO (an open that never
// returned) and a link to /dev/zero. The file is checked off the GUI thread and refused before
// anything opens or is built from it; the figure runs until the refusal is told.
void BM_ImportHostileFile(benchmark::State& state) {
    Bed& b = bed(10'000);
    const QString chosen = b.services->home() + QStringLiteral("/hostile.wav");
    QFile::remove(chosen);
    switch (state.range(0)) {
    case 0: {
        QFile file(chosen);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(TestSupport::wavHeader(520'105'792, 1, 64) + QByteArray(64, '\x01')) != 108)
            state.SkipWithError("cannot write the file");
        break;
    }
    case 1:
        if (::mkfifo(QFile::encodeName(chosen).constData(), 0600) != 0)
            state.SkipWithError("cannot make the FIFO");
        break;
    default:
        if (!QFile::link(QStringLiteral("/dev/zero"), chosen))
            state.SkipWithError("cannot make the link");
        break;
    }
    const std::string label = state.range(0) == 0   ? "WAV declaring 520 MHz, "
                              : state.range(0) == 1 ? "FIFO, "
                                                    : "link to /dev/zero, ";
    for (auto _ : state) {
        auto window = b.openWindow();
        settle();
        std::optional<QCoro::Task<std::optional<StoredRecording>>> importing;
        // Until the import has ended, its refusal told.
        report(
            state,
            longestStallMs([&] { importing.emplace(b.services->coordinator().importFile(chosen)); },
                           [&] { return importing && importing->isReady(); }, 20000),
            50);
        if (!importing || !importing->isReady())
            state.SkipWithError("the import did not end");
        state.SetLabel(label + (state.counters["stall_ms"] <= 50 ? "meets goal" : "OVER GOAL"));
    }
    QFile::remove(chosen);
}

// The formats pane at the settings window's size, signed in on the fake service, which holds
// 1,000 formats of one category, ordinary or long (a title of 300 characters, which the card
// wraps, and a description of 20,000, which it cuts to a line). "Format" typed into the search
// a key at a time (every format matches), or the category's tab chosen: the longest stall until
// all 1,000 cards are built.
void BM_FormatsPane(benchmark::State& state) {
    Bed& b = bed(10'000);
    const bool search = state.range(0) == 0;
    const bool longFormats = state.range(1) == 1;
    const QString longTitle = QStringLiteral(" with a title that goes on").repeated(12);
    const QString longInfo = QStringLiteral(" and then some more of what it does").repeated(570);
    FakeMurvaneService& service = *b.services->service();
    service.setCategories(QJsonArray{
        QJsonObject{{"_id", "w"}, {"title", "Writing"}, {"identifier", "w"}, {"priority", 1}}});
    QJsonArray formats;
    for (int i = 0; i < 1000; ++i)
        formats.append(QJsonObject{{"_id", QStringLiteral("p-%1").arg(i)},
                                   {"title", QStringLiteral("Format number %1").arg(i) +
                                                 (longFormats ? longTitle : QString())},
                                   {"info", QStringLiteral("What format %1 does to the selected "
                                                           "text, in a sentence or two.")
                                                    .arg(i) +
                                                (longFormats ? longInfo : QString())},
                                   {"emoji", "📝"},
                                   {"isFavourite", false},
                                   {"isCustom", false},
                                   {"catId", "w"}});
    service.setPrompts(formats);
    // The client talks to the fake service of the bed made last; this bed's holds the formats.
    MRVEndpoints::apiBaseOverride() = service.baseUrl();
    AccountAccess access;
    access.signedInUserID = [] { return std::optional<QString>(TestWindowContext::defaultUser); };
    access.accessToken = [] { return std::optional<QString>(QStringLiteral("token")); };
    for (auto _ : state) {
        FormatsPane pane(b.services->context(), access, OneShotTimers::system());
        pane.resize(760, 640);
        pane.show();
        settle();
        FormatCardList* cards = pane.cardList();
        const auto allShown = [cards] {
            return cards->isComplete() && cards->cards().size() == 1000;
        };
        double longest = 0;
        if (search) {
            QLineEdit* field = pane.searchField()->lineEdit();
            field->setFocus();
            const QString typed = QStringLiteral("Format");
            for (qsizetype i = 0; i < typed.size(); ++i) {
                const bool last = i + 1 == typed.size();
                longest = std::max(
                    longest, longestStallMs([&] { QTest::keyClick(field, typed.at(i).toLatin1()); },
                                            last ? std::function<bool()>(allShown) : nullptr,
                                            last ? 20'000 : 120));
            }
        } else {
            QAbstractButton* tab = nullptr;
            const bool tabs = QTest::qWaitFor([&] {
                for (QAbstractButton* each : pane.tabsBar()->buttons())
                    if (each->text() == u"Writing")
                        tab = each;
                return tab != nullptr;
            });
            if (!tabs) {
                state.SkipWithError("the category's tab never came");
                return;
            }
            longest = longestStallMs(
                [&] { QTest::mouseClick(tab, Qt::LeftButton, {}, tab->rect().center()); }, allShown,
                20'000);
        }
        state.counters["cards"] = double(cards->cards().size());
        report(state, longest, 50);
    }
    state.SetLabel(std::string(search ? "search, " : "tab, ") + (longFormats ? "long, " : "") +
                   (state.counters["stall_ms"] <= 50 ? "meets goal" : "OVER GOAL"));
}

void hostileRunArguments(benchmark::internal::Benchmark* bench) {
    for (int i = 0; i < StallData::hostileRunCount; ++i)
        bench->Arg(i);
}

[[maybe_unused]] const bool quiet = [] {
    QLoggingCategory::setFilterRules(QStringLiteral("com.murvane.mac.*.info=false"));
    return true;
}();

} // namespace

BENCHMARK(BM_OpenWindow)->Arg(10'000)->Arg(100'000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExpandLargestDay)
    ->ArgsProduct({{10'000, 100'000}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollEveryDayOpen)->Arg(10'000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenTranscriptOfAMegabyte)->Arg(10'000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DictationStored)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Statistics)->Arg(100'000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenFormatHistory)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectRun)->Apply(hostileRunArguments)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormatsPane)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypeInFormatSearch)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportHostileFile)->DenseRange(0, 2)->Iterations(1)->Unit(benchmark::kMillisecond);
