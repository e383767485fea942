// The format history page at 5,000 and 20,000 runs: opening it, one keystroke in the search
// field until the list is drawn again (every run matches, at the end of its original text), the
// detail of a 4 KB result, and what the GUI thread spends on a hostile result just under the
// formatting limit.
#include "stores/IndexFile.h"
#include "support/DictationFixture.h"
#include "ui/FontLoader.h"
#include "ui/formathistory/FormatHistoryDetail.h"
#include "ui/formathistory/FormatHistoryView.h"
#include "ui/formathistory/FormatResultView.h"
#include "ui/formathistory/MarkdownBudget.h"
#include "ui/formathistory/MarkdownDocument.h"
#include "ui/formathistory/SearchField.h"

#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QRandomGenerator>
#include <QThreadPool>

#include <benchmark/benchmark.h>
#include <memory>

namespace {

const QDateTime kNow(QDate(2026, 3, 3), QTime(14, 5), Qt::UTC);

QString words(QRandomGenerator& random, int count) {
    static const QStringList kWords{"please", "send",   "the", "report", "to", "Maria",
                                    "before", "Friday", "and", "remind", "me", "tomorrow"};
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << kWords.at(random.bounded(kWords.size()));
    return list.join(u' ');
}

// A coordinator whose store holds `count` runs over the 30 days it keeps.
class Bed : public DictationFixture {
public:
    explicit Bed(int count) {
        m_historyClock = [] { return kNow; };
        setUpCoordinator();
        m_history->switchUser(kUser);
        QRandomGenerator random(7);
        const QString titles[] = {"Polish", "Summarize", "Bullet points", "Reply", "Translate"};
        for (int i = 0; i < count; ++i) {
            FormatHistoryEntry entry;
            entry.id = QUuid::createUuid();
            entry.createdAt = kNow.addSecs(-qint64(29) * 86400 * (count - i) / count);
            entry.formatTitle = titles[random.bounded(5)];
            entry.slot = 1 + random.bounded(9);
            entry.destination = DeliveryDestination{"kate", "Kate"};
            // The search below finds every run, and only at the end of its last field.
            entry.originalText = words(random, 40 + random.bounded(80)) + " signed zoe";
            entry.resultText = words(random, 40 + random.bounded(120));
            entry.pinned = i % 500 == 0;
            entries.append(entry);
        }
        std::reverse(entries.begin(), entries.end());
    }
    ~Bed() override { tearDownCoordinator(); }

    // Writes the runs in one go and reads them as a launch would.
    void load() {
        m_history->record(entries.constLast());
        const QString file = m_dir->filePath(QStringLiteral("users/") + kUser +
                                             QStringLiteral("/format-history.json"));
        // Away from the user first: the store writes what it holds when it lets go.
        m_history->switchUser(std::nullopt);
        IndexFile::write(file, entries);
        m_history->switchUser(kUser);
    }

    AppCoordinator& coordinator() { return *m_coordinator; }
    QList<FormatHistoryEntry> entries;
};

std::unique_ptr<FormatHistoryView> openPage(Bed& bed) {
    auto page = std::make_unique<FormatHistoryView>(
        bed.coordinator().formatHistoryStore(), bed.coordinator().formats(), [] {}, [] {});
    page->setClock([] { return kNow; }, QTimeZone::utc());
    page->resize(900, 640);
    page->show();
    page->listView()->viewport()->repaint();
    return page;
}

void BM_OpenPage(benchmark::State& state) {
    Bed bed(int(state.range(0)));
    bed.load();
    for (auto _ : state) {
        auto page = openPage(bed);
        QApplication::processEvents();
        benchmark::DoNotOptimize(page.get());
    }
}
BENCHMARK(BM_OpenPage)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_Keystroke(benchmark::State& state) {
    Bed bed(int(state.range(0)));
    bed.load();
    auto page = openPage(bed);
    const QStringList terms{"z", "zo", "zoe"};
    int i = 0;
    for (auto _ : state) {
        page->searchField()->setText(terms[i++ % terms.size()]);
        // A search over many runs comes back from a worker: until the list shows it.
        QThreadPool::globalInstance()->waitForDone();
        QApplication::processEvents();
        page->listView()->viewport()->repaint();
    }
    state.SetLabel(page->countLabel()->text().toStdString());
}
BENCHMARK(BM_Keystroke)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_Detail4KB(benchmark::State& state) {
    Bed bed(1);
    FormatHistoryEntry entry = bed.entries.first();
    QString markdown = "# Notes\n\n";
    QRandomGenerator random(3);
    while (markdown.size() < 4096)
        markdown += "- **" + words(random, 2) + "** " + words(random, 12) + "\n";
    entry.resultText = markdown;
    for (auto _ : state) {
        FormatHistoryDetail detail(entry, false, {}, kNow, QTimeZone::utc());
        detail.resize(520, 600);
        detail.show();
        auto document = MarkdownDocument::build(markdown, mrvFormatResult());
        document->setTextWidth(470);
        benchmark::DoNotOptimize(document->size());
    }
}
BENCHMARK(BM_Detail4KB)->Unit(benchmark::kMillisecond);

// The GUI thread's share of a result that cmark-gfm parses slowly: the plain text shown while
// the worker parses.
void BM_HostileResultOnGuiThread(benchmark::State& state) {
    const QString hostile = QString("-|").repeated(int(MarkdownBudget::maxBytes / 2 - 8));
    for (auto _ : state) {
        FormatResultView view;
        view.resize(470, 100);
        view.setMarkdown(hostile);
        view.show();
        view.repaint();
    }
}
BENCHMARK(BM_HostileResultOnGuiThread)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    FontLoader::registerBundledFonts();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
