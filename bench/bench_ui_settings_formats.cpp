// The formats pane's library at 1,000 formats: a list result applied (cache, catalogue), the
// cards shown until the first screen is painted, and one keystroke in the search field with
// them on screen. Goals: under 5 ms, 50 ms and 16 ms.

#include "account/PromptCatalog.h"
#include "app/AppSettings.h"
#include "app/FavouriteSync.h"
#include "app/FormatsPaneModel.h"
#include "core/UserDefaults.h"
#include "service/MurvaneAPI.h"
#include "ui/FontLoader.h"
#include "ui/settings/FormatCardList.h"
#include "ui/settings/SearchBox.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>
#include <memory>

namespace {

// Drives the formats pane's model and its card list with made-up prompts, and times three steps of
// a visit. Each benchmark builds a ModelBed and its prompts before the timed loop, so only the
// step itself counts. The card list asks the model for a card's state through a callback, so a bed
// is declared before the widgets that use it and outlives them. The two widget benchmarks repaint
// directly, and they run the event loop by hand until the list reports itself complete.
QList<V2Prompt> formats(int count) {
    QList<V2Prompt> list;
    for (int i = 0; i < count; ++i) {
        V2Prompt prompt;
        prompt.id = QStringLiteral("p-%1").arg(i);
        prompt.title = QStringLiteral("Format number %1").arg(i);
        prompt.emoji = QStringLiteral("📝");
        prompt.info = QStringLiteral("What format %1 does to the selected text.").arg(i);
        list.append(prompt);
    }
    return list;
}

// The model of one visit, signed out (nothing is sent), over settings in a temporary folder.
struct ModelBed {
    ModelBed() {
        FontLoader::registerBundledFonts();
        defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("Murvane.conf")));
        settings = std::make_unique<AppSettings>(*defaults);
        sync = std::make_unique<FavouriteSync>(api, AccountAccess{});
        model = std::make_unique<FormatsPaneModel>(*settings, api, catalog, AccountAccess{}, *sync);
    }

    // Members are destroyed in reverse order: the model goes first, then what it was built from,
    // and the folder holding the settings file last. For the same reason api stands before
    // catalog, whose initialiser takes it.
    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<AppSettings> settings;
    MurvaneAPI api;
    PromptCatalog catalog{api};
    std::unique_ptr<FavouriteSync> sync;
    std::unique_ptr<FormatsPaneModel> model;
};

// The state callback holds the model by reference, so the model must outlive the list. Favourite
// and slot are read from the model at each call; the other fields are fixed, and the cards get
// empty actions.
std::unique_ptr<FormatCardList> cardList(FormatsPaneModel& model) {
    return std::make_unique<FormatCardList>(
        [&model](const QString& id) {
            return FormatCardRow::State{.isFavorite = model.isFavourite(id),
                                        .canToggleFavorite = true,
                                        .favoriteLimitReached = false,
                                        .assignedSlot = model.assignedSlot(id),
                                        .hasEmptySlot = true};
        },
        [](const QString&) { return FormatCardRow::Actions{}; });
}

void BM_ApplyListResult(benchmark::State& state) {
    ModelBed bed;
    const QList<V2Prompt> list = formats(1000);
    for (auto _ : state)
        bed.model->cache(list);
}
BENCHMARK(BM_ApplyListResult)->Unit(benchmark::kMillisecond);

void BM_ShowCardsFirstScreen(benchmark::State& state) {
    ModelBed bed;
    const QList<V2Prompt> list = formats(1000);
    QScrollArea scroll;
    scroll.setWidgetResizable(true);
    scroll.resize(780, 600);
    auto cards = cardList(*bed.model);
    FormatCardList* shown = cards.get();
    // The scroll area takes ownership here, which is why the pointer is released; shown stays
    // usable for as long as scroll lives.
    scroll.setWidget(cards.release());
    scroll.show();
    for (auto _ : state) {
        shown->setPrompts(list);
        // repaint() draws before it returns, while update() would only post an event and leave the
        // painting outside the measured time.
        scroll.viewport()->repaint();
        state.PauseTiming();
        while (!shown->isComplete())
            QApplication::processEvents();
        // processEvents() does not deliver DeferredDelete events, so they are sent by name;
        // otherwise objects given to deleteLater() would pile up from one iteration to the next.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ShowCardsFirstScreen)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_SearchKeystroke(benchmark::State& state) {
    ModelBed bed;
    QWidget page;
    auto* column = new QVBoxLayout(&page);
    auto* search = new SearchBox(SearchBox::formatLibrary());
    column->addWidget(search);
    // The query goes to the model alone; the cards on screen keep the prompts set below.
    QObject::connect(search, &SearchBox::textChanged, bed.model.get(), &FormatsPaneModel::setQuery);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    auto cards = cardList(*bed.model);
    FormatCardList* shown = cards.get();
    scroll->setWidget(cards.release());
    column->addWidget(scroll, 1);
    page.resize(800, 700);
    page.show();
    shown->setPrompts(formats(1000));
    while (!shown->isComplete())
        QApplication::processEvents();
    int i = 0;
    for (auto _ : state) {
        // The remainder is taken before the addition: i = 0 types "a", 25 types "z" and 26 "a"
        // again. The field is not cleared between iterations, so each letter adds to the text
        // already there.
        search->lineEdit()->insert(QString(QChar(u'a' + i++ % 26)));
        QApplication::processEvents();
        page.repaint();
    }
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace
