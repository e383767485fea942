// The home of the transcripts window over 10,000 and 100,000 recordings: the first paint of a
// new home, one status change, one switch of the filter, the expansion of a day of 2,000
// recordings, and one scroll step with every day open. Each step ends with the list laid out
// and its viewport drawn offscreen.
#include "StoreBenchFixture.h"
#include "app/GlobalShortcuts.h"
#include "app/OneShotTimers.h"
#include "core/UserDefaults.h"
#include "delivery/AppIconCache.h"
#include "platform/HotkeyGrabber.h"
#include "platform/KeySynthesizer.h"
#include "platform/MicrophonePermission.h"
#include "ui/transcripts/TranscriptListModel.h"
#include "ui/transcripts/TranscriptsHome.h"
#include "ui/transcripts/TranscriptsViewState.h"

#include <QApplication>
#include <QImage>
#include <QListView>
#include <QLoggingCategory>
#include <QPainter>
#include <QScrollBar>

#include <benchmark/benchmark.h>

namespace {

using namespace StoreBench;

// Times the transcripts home by changing its store, its list model or its scroll bar and then
// drawing it into an image. The platform services it asks for are small classes with fixed
// answers, such as this one, which grabs no key; one Desktop holds them for the whole process. A
// HomeBench joins them to a store and draws once while it is constructed, so the other benchmarks
// start from a home already laid out. After a change to the content they call draw(), which waits
// for the model before it lays out and paints; scrolling needs only paint().
class NoGrabber : public HotkeyGrabber {
public:
    // Every grab succeeds with the same id, 1, which ungrab() ignores.
    std::variant<int, HotkeyError> grab(QKeyCombination) override { return 1; }
    void ungrab(int) override {}
    bool isShortcutKeyDown() const override { return false; }
};

class GrantedMicrophone : public MicrophonePermission {
public:
    Status status() const override { return Status::authorized; }
    // Finishes without waiting for an answer, so no permission dialog can hold up a run.
    QCoro::Task<Status> request() override { co_return Status::authorized; }
};

class AvailableKeys : public KeySynthesizer {
public:
    bool isAvailable() const override { return true; }
    // Reports success though no key is sent.
    bool send(QKeyCombination) override { return true; }
};

// Everything a home needs but the store, made once.
struct Desktop {
    Desktop()
        : defaults(dir.filePath(QStringLiteral("prefs.ini")))
        , icons(QString())
        , shortcuts(grabber, defaults) {}

    // The order matters: defaults takes a path inside dir, and shortcuts takes grabber and
    // defaults, so each must be initialised before its user.
    QTemporaryDir dir;
    UserDefaults defaults;
    AppIconCache icons;
    NoGrabber grabber;
    GlobalShortcuts shortcuts;
    GrantedMicrophone microphone;
    AvailableKeys keys;
};

// Built at the first call and kept until the process ends, so every home shares the same services
// and only the first one pays for making them.
Desktop& desktop() {
    static Desktop shared;
    return shared;
}

// A shown home over a store, 900 × 640, with its viewport drawn once.
struct HomeBench {
    explicit HomeBench(RecordingsStore& store)
        : state(
              {
                  .store = store,
                  .retryStored = {},
                  .importFile = {},
                  .openUrl = {},
                  .showItem = {},
              },
              QStringLiteral("en"), 0, 0)
        , home({
                   .store = store,
                   .icons = desktop().icons,
                   .shortcuts = desktop().shortcuts,
                   .microphone = desktop().microphone,
                   .keys = desktop().keys,
                   .defaults = desktop().defaults,
                   .timers = OneShotTimers::system(),
                   .openSoundSettings = [] { return true; },
                   .clock = [] { return kNow; },
                   .zone = kZone,
               },
               state,
               {
                   .open = [](const StoredRecording&) {},
                   .act = [](const TranscriptRowAction&, const StoredRecording&) {},
                   .importAudio = [] {},
                   .showStats = [] {},
                   .showFormatHistory = [] {},
                   .openSettings = [] {},
               }) {
        home.resize(900, 640);
        home.show();
        draw();
    }

    // Lays the list out and draws what shows, as the next frame would, once the list holds
    // everything it shows: a long list is grouped on a worker, a big day listed over turns.
    void draw() {
        // Sleeps until an event arrives instead of spinning. The model's progress must therefore
        // reach this thread as events, or the wait would not end.
        while (!home.model().isComplete())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // Delivers the pending layout requests of all widgets first, so that the list has its
        // final size when its items are laid out.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // Lays the items out now; the view would otherwise put this off to a later turn of the
        // event loop.
        home.list()->doItemsLayout();
        paint();
    }
    // Draws what shows, nothing laid out again.
    void paint() {
        QPainter painter(&canvas);
        home.render(&painter);
    }

    // Must stay before home, whose initialiser takes it. The canvas may come last, because all
    // members are ready before the constructor's body draws.
    TranscriptsViewState state;
    TranscriptsHome home;
    QImage canvas{900, 640, QImage::Format_ARGB32_Premultiplied};
};

void BM_FirstPaint(benchmark::State& state) {
    RecordingsStore& store = fixture(static_cast<int>(state.range(0))).store();
    // The home is destroyed at the end of each iteration, so the time covers building it, drawing
    // it and taking it down.
    for (auto _ : state)
        HomeBench bench(store);
}

void BM_StatusChange(benchmark::State& state) {
    RecordingsStore& store = fixture(static_cast<int>(state.range(0))).store();
    HomeBench bench(store);
    // A copy of the id, so it does not depend on the store's list while update() changes that
    // list.
    const QUuid id = store.recordings().first().id;
    bool failed = false;
    for (auto _ : state) {
        // Flips before use: the first iteration sets failed, the second succeeded, so each update
        // differs from the one before it.
        failed = !failed;
        store.update(id, failed ? RecordingStatus::failed(QStringLiteral("No network."))
                                : RecordingStatus::succeeded(QStringLiteral("send the report")));
        bench.draw();
    }
}

void BM_FilterSwitch(benchmark::State& state) {
    RecordingsStore& store = fixture(static_cast<int>(state.range(0))).store();
    HomeBench bench(store);
    bool offline = false;
    for (auto _ : state) {
        offline = !offline;
        bench.home.model().setActiveFilter(offline ? TranscriptFilter::offline
                                                   : TranscriptFilter::all);
        bench.draw();
    }
}

// A store whose newest day holds 2,000 recordings, after the others of the fixture.
class BigDay {
public:
    explicit BigDay(int count) {
        const QString folder = m_dir.path() + "/users/bench/recordings";
        QDir().mkpath(folder);
        QFile marker(m_dir.path() + "/.legacy-store-migrated");
        // Opening for writing creates the file, empty, before the store below is made over this
        // folder.
        marker.open(QIODevice::WriteOnly);
        QList<StoredRecording> records = fixture(count).store().recordings().toList();
        const QDate day = kNow.date().addDays(-1);
        for (int i = 0; i < 2000; ++i) {
            // records grows by one each turn, so its size stays above i and the index is simply i:
            // with 10,000 recordings, the first 2,000 are copied. The fixture must not be empty,
            // or the remainder would divide by zero.
            StoredRecording r = records.at(i % records.size());
            // The copy needs an id of its own, or it would share that of the recording it came
            // from.
            r.id = QUuid::createUuid();
            // One every 20 seconds from 08:00: the last, i = 1999, is 39,980 seconds later, at
            // 19:06:20, so all stay within the one day.
            r.createdAt = QDateTime(day, QTime(8, 0), kZone).addSecs(i * 20);
            records.append(r);
        }
        IndexFile::write(folder + "/index.json", records);
        // Made only after the index is written; the user switched to is the one whose folder holds
        // it.
        store = std::make_unique<RecordingsStore>(m_dir.path());
        store->switchUser(QStringLiteral("bench"));
        this->day = day;
    }

    std::unique_ptr<RecordingsStore> store;
    QDate day;

private:
    QTemporaryDir m_dir;
};

void BM_ExpandBigDay(benchmark::State& state) {
    BigDay big(static_cast<int>(state.range(0)));
    // Declared after big, so the home is gone before the store it shows.
    HomeBench bench(*big.store);
    for (auto _ : state) {
        bench.home.model().toggleExpansion(big.day); // open
        bench.draw();
        // The second toggle puts the day back as the iteration found it, so the next timed toggle
        // opens it again. Its drawing is done here too, so none of that work falls into the next
        // measurement.
        state.PauseTiming();
        bench.home.model().toggleExpansion(big.day); // closed again
        bench.draw();
        state.ResumeTiming();
    }
}

void BM_ScrollAllOpen(benchmark::State& state) {
    RecordingsStore& store = fixture(static_cast<int>(state.range(0))).store();
    HomeBench bench(store);
    TranscriptListModel& model = bench.home.model();
    QList<QDate> days;
    // The dates are gathered first, because toggling inside this loop would change the model while
    // its groups are being read. Days already open are left out, since a toggle would close them.
    for (const DayGroup& group : model.groups())
        if (!model.isExpanded(group.date.date()))
            days << group.date.date();
    for (const QDate day : days)
        model.toggleExpansion(day);
    bench.draw();
    QScrollBar* bar = bench.home.list()->verticalScrollBar();
    for (auto _ : state) {
        // Moves on 240 and wraps at the end: with a maximum of 1,000, 960 is followed by 1,200 %
        // 1,000 = 200. When everything fits, the maximum is 0 and the divisor 1 avoids a division
        // by zero.
        bar->setValue((bar->value() + 240) % std::max(bar->maximum(), 1));
        bench.paint();
    }
}

} // namespace

BENCHMARK(BM_FirstPaint)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatusChange)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterSwitch)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
// The argument counts the fixture's recordings; the big day adds its 2,000 to them, so 10,000
// means a store of 12,000.
BENCHMARK(BM_ExpandBigDay)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollAllOpen)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
