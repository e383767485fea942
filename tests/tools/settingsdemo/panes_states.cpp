/*
 * Brings the formats pane and the languages pane into chosen states and saves a picture of each.
 * The formats states run first, against the fake service that seed() fills; the languages states
 * follow, with model sources of their own that can hold a download. Settings and service outlive
 * the single panes, so a state is made by changing them and then building a new pane or letting an
 * open one react. settle() runs the event loop for a fixed time before a picture, so the waits
 * have to fit the delays of the fakes. A QApplication must exist before the entry point is called.
 */
#include "panes_states.h"

#include "ScreenshotDemo.h"
#include "app/AppSettings.h"
#include "app/OneShotTimers.h"
#include "app/WindowContext.h"
#include "fakes/FakeIndicModelSource.h"
#include "fakes/FakeMurvaneService.h"
#include "fakes/FakeWhisperModelSource.h"
#include "fakes/FakeWhisperRecognizer.h"
#include "transcription/IndicModelInstaller.h"
#include "transcription/LocalWhisperService.h"
#include "ui/settings/FormatCardList.h"
#include "ui/settings/FormatCardRow.h"
#include "ui/settings/FormatSlotCell.h"
#include "ui/settings/FormatSlotsGrid.h"
#include "ui/settings/FormatTabsBar.h"
#include "ui/settings/FormatsPane.h"
#include "ui/settings/LanguageDictateDropdown.h"
#include "ui/settings/LanguagePopover.h"
#include "ui/settings/LanguagesPane.h"
#include "ui/settings/SearchBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QJsonArray>
#include <QJsonObject>
#include <QMenu>

#include <memory>

using namespace std::chrono_literals;

namespace {

// Set when a formats pane is built and again before each picture by shoot(), so showing the pane
// does not change its layout.
constexpr QSize paneSize{839, 720};

void settle(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Builds one format as the service would send it. The emoji is a JSON value so that two cases can
// be told apart: a null value leaves the key out (p-html), while an empty string sends the key
// with nothing in it (p-blank). An empty info always leaves its key out.
QJsonObject format(const QString& id, const QString& title, const QJsonValue& emoji,
                   const QString& info, const QString& category, bool favourite) {
    QJsonObject object{{QStringLiteral("_id"), id},
                       {QStringLiteral("title"), title},
                       {QStringLiteral("isFavourite"), favourite},
                       {QStringLiteral("isCustom"), false},
                       {QStringLiteral("catId"), category}};
    if (!emoji.isNull())
        object.insert(QStringLiteral("emoji"), emoji);
    if (!info.isEmpty())
        object.insert(QStringLiteral("info"), info);
    return object;
}

// The formats of the fixture, `favourites` of them favourites, and `library` more in a third
// category.
void seed(FakeMurvaneService& fake, int favourites, int library = 0) {
    const QString writing = QStringLiteral("cat-writing");
    const QString work = QStringLiteral("cat-work");
    const QList<QJsonObject> formats{
        format("p-formal", "Make formal", "🎩", "Polished, professional tone.", writing, true),
        format("p-short", "Shorten", "✂️", "Half the words, same meaning.", writing, true),
        format("p-email", "Write as e-mail", "📧", "Greeting, body and sign-off.", work, false),
        format("p-amp", "Pros & cons", "⚖️", "Two lists, side by side.", work, false),
        format("p-html", "<b>Bold</b> headings", QJsonValue(), "", writing, false),
        format("p-blank", "Bullet points", "", QString(2000, QLatin1Char('x')), work, false),
        format("p-fix", "Fix grammar", "🩹", "Spelling and grammar only.", writing, false),
        format("p-tldr", "TL;DR", "🧾", "One sentence summary.", work, false),
    };
    QJsonArray list;
    for (qsizetype i = 0; i < formats.size(); ++i) {
        QJsonObject object = formats[i];
        // Replaces the flag given in the table above, so only the position counts: with favourites
        // = 2 these are p-formal and p-short, with 5 the list goes on through p-email, p-amp and
        // p-html. The library formats added below are not favourites.
        object.insert(QStringLiteral("isFavourite"), i < favourites);
        list.append(object);
    }
    for (int i = 0; i < library; ++i)
        list.append(format(QStringLiteral("p-lib-%1").arg(i),
                           QStringLiteral("Library format %1").arg(i + 1), "📚",
                           QStringLiteral("One of many formats in the library."),
                           QStringLiteral("cat-library"), false));
    fake.setPrompts(list);
    fake.setCustomPrompts(QJsonArray{
        format("c-pirate", "Talk like a pirate", "🏴‍☠️", "", QString(), false)});
    fake.setCategories(QJsonArray{
        QJsonObject{{"_id", writing}, {"title", "Writing"}, {"identifier", "w"}, {"priority", 1}},
        QJsonObject{{"_id", work}, {"title", "Work & life"}, {"identifier", "k"}, {"priority", 2}},
        QJsonObject{
            {"_id", "cat-library"}, {"title", "Library"}, {"identifier", "l"}, {"priority", 3}}});
}

// Fills the slots from the left; a null id leaves its slot empty, and slots past the end of the
// list stay empty too. {"p-formal", "p-short", "gone", nullptr, "p-amp"} sets slots 0, 1, 2 and 4.
// The list must not be longer than formatSlotCount, as the index is not checked.
AppSettings::FormatSlots slotList(std::initializer_list<const char*> ids) {
    AppSettings::FormatSlots list(AppSettings::formatSlotCount);
    int i = 0;
    for (const char* id : ids) {
        if (id)
            list[i] = QString::fromUtf8(id);
        ++i;
    }
    return list;
}

// A signed-in account without any sign-in: fixed answers from functions that capture nothing. The
// user id must stay the one given to switchFormatUser() below.
AccountAccess demoUser() {
    AccountAccess access;
    access.signedInUserID = [] { return std::optional<QString>(QStringLiteral("demo")); };
    access.accessToken = [] { return std::optional<QString>(QStringLiteral("access-0")); };
    return access;
}

// Shows the pane, waits for it and saves it. It can be called again on a pane already on screen,
// which then only gets time to react to what was changed. mayElide is handed to save() for text
// that is expected to be cut short.
template <typename Pane>
void shoot(ScreenshotDemo& demo, Pane& pane, const QString& state,
           const QStringList& mayElide = {}) {
    pane.resize(paneSize);
    pane.show();
    settle(700);
    demo.save(pane, state, mayElide);
}

// The card subtitle of 2,000 letters, on one line by design.
const QStringList kLongSubtitle{QString(40, QLatin1Char('x'))};

// Returned on the heap so that a state can end its pane with reset() before the settings change
// for the next one. The context must outlive the pane.
std::unique_ptr<FormatsPane> formatsPane(const WindowContext& context) {
    auto pane = std::make_unique<FormatsPane>(context, demoUser(), OneShotTimers::system());
    pane->resize(paneSize);
    return pane;
}

// The title must equal the button's text exactly. If no tab has it, nothing is clicked and the
// current tab stays on show after the wait.
void chooseTab(FormatsPane& pane, const QString& title) {
    for (QAbstractButton* tab : pane.tabsBar()->buttons())
        if (tab->text() == title)
            tab->click();
    settle(700);
}

void saveFormatsStates(ScreenshotDemo& demo, const WindowContext& context,
                       FakeMurvaneService& fake) {
    AppSettings& settings = context.settings;
    seed(fake, 2);
    {
        // Built without an account access, unlike the panes from formatsPane().
        FormatsPane pane(context);
        shoot(demo, pane, QStringLiteral("formats-signed-out"));
    }
    settings.switchFormatUser(QStringLiteral("demo"));
    settings.setFormatSlots(slotList({"p-formal", "p-short", "gone", nullptr, "p-amp"}));

    // The three answers come after 3 s while shoot() waits only 0.7 s, so the picture is taken
    // with the pane still loading.
    for (const char* path : {"prompt/list", "prompt/custom", "prompt/categories"})
        fake.setDelay(QStringLiteral("GET"), QString::fromLatin1(path), 3s);
    {
        auto pane = formatsPane(context);
        shoot(demo, *pane, QStringLiteral("formats-loading"));
        pane->hide();
    }
    for (const char* path : {"prompt/list", "prompt/custom", "prompt/categories"})
        fake.setDelay(QStringLiteral("GET"), QString::fromLatin1(path), 0ms);
    // Longer than the 3 s delay, so the late answers are over before the next pane is built.
    settle(3500);

    auto pane = formatsPane(context);
    pane->show();
    settle(900);
    FormatSlotCell* first = pane->slotsGrid()->cells().first();
    // Hovers the first slot without a real pointer. The cell stays hovered through the wait in
    // shoot(), until the leave event below ends it.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(first, &enter);
    shoot(demo, *pane, QStringLiteral("formats-library"));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(first, &leave);

    chooseTab(*pane, QStringLiteral("Work & life"));
    // The format with the subtitle of 2,000 letters is in this category, so the elided text is
    // allowed here and in the other picture of this tab.
    shoot(demo, *pane, QStringLiteral("formats-category"), kLongSubtitle);
    for (FormatCardRow* card : pane->cardList()->cards()) {
        // Only cards that have a slot menu qualify, and the first one is enough. The menu is a
        // widget of its own and is saved without the pane, then closed so that it does not stay
        // open over the next state.
        if (card->slotMenu()) {
            qobject_cast<QAbstractButton*>(card->assignControl())->click();
            settle(300);
            demo.save(*card->slotMenu(), QStringLiteral("formats-card-menu"));
            card->slotMenu()->close();
            break;
        }
    }
    // No seeded title or description contains these letters.
    pane->searchField()->setText(QStringLiteral("  zzz "));
    shoot(demo, *pane, QStringLiteral("formats-no-match"));
    pane.reset();

    // Nine slots, the last with an id that no seeded format has.
    settings.setFormatSlots(slotList({"p-formal", "p-short", "p-email", "p-amp", "p-html",
                                      "p-blank", "p-fix", "c-pirate", "gone"}));
    pane = formatsPane(context);
    pane->show();
    settle(900);
    chooseTab(*pane, QStringLiteral("Work & life"));
    shoot(demo, *pane, QStringLiteral("formats-full"), kLongSubtitle);
    pane.reset();

    seed(fake, 5);
    settings.setFormatSlots(slotList({"p-formal"}));
    pane = formatsPane(context);
    pane->show();
    settle(900);
    // Three of the five favourites are in this tab: p-formal, p-short and p-html.
    chooseTab(*pane, QStringLiteral("Writing"));
    shoot(demo, *pane, QStringLiteral("formats-five-favourites"));
    pane.reset();

    // A thousand formats in one tab: the first cards while the rest are still being added,
    // then the whole list, its middle scrolled into view.
    seed(fake, 2, 1000);
    settings.setFormatSlots(slotList({"p-formal"}));
    pane = formatsPane(context);
    pane->show();
    settle(900);
    QElapsedTimer building;
    building.start();
    QAbstractButton* library = nullptr;
    // The tab appears only once the formats have arrived, so it is looked for again every 50 ms,
    // for ten seconds at most.
    while (!library && building.elapsed() < 10'000) {
        for (QAbstractButton* tab : pane->tabsBar()->buttons())
            if (tab->text() == QStringLiteral("Library"))
                library = tab;
        settle(50);
    }
    if (library)
        library->click();
    building.restart();
    // Short slices of 5 ms stop the wait soon after the first batch is there; a longer settle()
    // could let many more cards in before the picture.
    while (pane->cardList()->cards().size() < FormatCardList::firstBatch &&
           building.elapsed() < 10'000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    demo.save(*pane, QStringLiteral("formats-thousand-building"));
    // Both conditions are needed: the thousand cards exist and the list says it is complete. The
    // timer still runs from the click on the tab, so the limit of 30 s includes the wait for the
    // first batch.
    while ((pane->cardList()->cards().size() < 1000 || !pane->cardList()->isComplete()) &&
           building.elapsed() < 30'000)
        settle(50);
    settle(300);
    demo.save(*pane, QStringLiteral("formats-thousand"));
    const QList<FormatCardRow*>& cards = pane->cardList()->cards();
    // Guards the index below in case the time ran out before the list was long enough.
    if (cards.size() > 500) {
        pane->scrollArea()->ensureWidgetVisible(cards[500]);
        settle(100);
        demo.save(*pane, QStringLiteral("formats-thousand-middle"));
    }
}

void saveLanguagesStates(ScreenshotDemo& demo, const WindowContext& appContext) {
    AppSettings& settings = appContext.settings;
    auto hub = std::make_shared<FakeWhisperModelSource>();
    // A held source leaves a download open until the code below reports progress or failure, so
    // each state can last as long as its picture needs.
    hub->setHeld(true);
    LocalWhisperService whisper(hub, std::make_shared<FakeWhisperRecognizerFactory>());
    FakeIndicModelSource source;
    source.addModelFile(QStringLiteral("model.onnx"), FakeIndicModelSource::content(4000, 1));
    source.publishManifest(true);
    // Holding the manifest stops the install at its first request.
    source.setBehaviour(QStringLiteral("manifest.json"), FakeIndicModelSource::Behaviour::Held);
    IndicModelInstaller installer(source.baseUrl(), demo.home() + QStringLiteral("/indic"));
    WindowContext context = appContext;
    // Same context as the caller's, except for the speech service and the installer, which are the
    // local ones backed by fakes. The values are matched by position, so their order must follow
    // the members of WindowContext. The pane is declared after these locals and so is destroyed
    // before them.
    WindowContext withModels{
        context.settings,  context.recordings, context.formatHistory, context.coordinator,
        context.formats,   context.account,    context.api,           context.prompts,
        whisper,           installer,          context.microphone,    context.keys,
        context.shortcuts, context.updater,    context.appIcons,      context.notifications};

    settings.setPreferredLanguage(QStringLiteral("en"));
    settings.setActiveLanguageCodes({QStringLiteral("en")});
    settings.setProcessingMode(ProcessingMode::online);
    LanguagesPane pane(withModels);
    shoot(demo, pane, QStringLiteral("languages"));
    shoot(demo, pane, QStringLiteral("models-en-not-installed"));

    pane.dropdown()->click();
    settle(500);
    LanguagePopover* popover = pane.dropdown()->popover();
    demo.save(*popover, QStringLiteral("languages-popover"));
    // Changed while the popover is open, so the picture shows it following the settings.
    settings.setActiveLanguageCodes({QStringLiteral("fr"), QStringLiteral("hi")});
    settle(300);
    demo.save(*popover, QStringLiteral("languages-popover-favourites"));
    popover->searchBox()->setText(QStringLiteral("xyz"));
    settle(300);
    demo.save(*popover, QStringLiteral("languages-popover-no-match"));
    popover->searchBox()->setText(QString());
    popover->close();

    whisper.ensureLoaded(WhisperKitModel::distilLargeV3TurboCompressed);
    settle(100);
    // Progress of 42.9 %, no whole percentage. The Indic install started next waits for its held
    // manifest, so the picture has both under way.
    hub->report(0.429);
    installer.install();
    settle(500);
    shoot(demo, pane, QStringLiteral("models-downloading"));
    // Ends only the Whisper download; the Indic install is still waiting for its manifest in this
    // picture and the next.
    hub->fail(QStringLiteral("Couldn't download the model: the connection was lost."));
    settle(300);
    shoot(demo, pane, QStringLiteral("models-failed"));

    settings.setPreferredLanguage(QStringLiteral("hi"));
    shoot(demo, pane, QStringLiteral("models-hi"));

    // The manifest is set to be served before the waiting request is let go, and the hub stops
    // holding before the model is asked for again. That second ensureLoaded() is needed because
    // the first attempt ended in the failure above.
    source.setBehaviour(QStringLiteral("manifest.json"), FakeIndicModelSource::Behaviour::Serve);
    source.release();
    hub->setHeld(false);
    settings.setPreferredLanguage(QStringLiteral("en"));
    whisper.ensureLoaded(WhisperKitModel::distilLargeV3TurboCompressed);
    settle(2500);
    shoot(demo, pane, QStringLiteral("models-ready"));
}

} // namespace

// The two parts do not build on each other: the languages states set the language settings they
// need themselves and do not use the fake service passed in here.
void savePaneStates(ScreenshotDemo& demo, const WindowContext& context, FakeMurvaneService& fake) {
    saveFormatsStates(demo, context, fake);
    saveLanguagesStates(demo, context);
}
