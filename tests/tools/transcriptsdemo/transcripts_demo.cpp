// Shows the home of the transcripts window over fixture stores, the detail page of one
// recording in each of its states, then the whole window with pages and dialogs over one
// another. With --screenshots <folder>, writes <folder>/<state>.png for each state, then exits.

#include "ScreenshotDemo.h"
#include "app/AppCoordinator.h"
#include "app/GlobalShortcuts.h"
#include "core/UserDefaults.h"
#include "delivery/AppIconCache.h"
#include "fakes/FakeHotkeyGrabber.h"
#include "fakes/FakeKeySynthesizer.h"
#include "fakes/FakeMicrophonePermission.h"
#include "fakes/StatsSeed.h"
#include "stores/RecordingsStore.h"
#include "support/TestSupport.h"
#include "support/TestWindowContext.h"
#include "support/TranscriptsFixture.h"
#include "ui/MRVDesign.h"
#include "ui/kit/CopyPillButton.h"
#include "ui/kit/LatestDocumentBuild.h"
#include "ui/transcripts/FilterChip.h"
#include "ui/transcripts/SectionHeader.h"
#include "ui/transcripts/ShortcutHeroPill.h"
#include "ui/transcripts/TranscriptDetailView.h"
#include "ui/transcripts/TranscriptListDelegate.h"
#include "ui/transcripts/TranscriptListModel.h"
#include "ui/transcripts/TranscriptsHome.h"
#include "ui/transcripts/TranscriptsViewState.h"
#include "ui/transcripts/TranscriptsWindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QFile>
#include <QFileDialog>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace {

// The one clock of the home fixtures, so their times and day groups come out the same on each run.
const QDateTime& now() {
    return ScreenshotDemo::fixedNow;
}

const QString transcript = QStringLiteral(
    "Let's move the design review to Thursday afternoon so that the research team can join. "
    "Before then, please collect the notes from the last three interviews and share the "
    "prototype link in the channel.\n\nAlso remind Priya about the budget sheet.");

const DeliveryDestination kSlack{QStringLiteral("com.slack.Slack"), QStringLiteral("Slack")};
const DeliveryDestination kFirefox{QStringLiteral("firefox"), QStringLiteral("Firefox")};
const DeliveryDestination kKate{QStringLiteral("org.kde.kate"), QStringLiteral("Kate")};
const DeliveryDestination kMail{QStringLiteral("thunderbird"), QStringLiteral("Thunderbird")};
const DeliveryDestination kNotes{QStringLiteral("notes"), QStringLiteral("notes")};

// Lets animations (the copy confirmation, hover fades) run to their end.
void settle(int milliseconds = 300) {
    // Loops until the time has passed instead of until the queue is empty, because animations and
    // timers keep posting work after a moment with none.
    QElapsedTimer settling;
    settling.start();
    while (settling.elapsed() < milliseconds)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The file name is the id in upper case without braces, and the size follows the duration at
// 16,000 bytes a second, so 12 s gives 192,000 bytes. The id is random, so two calls make two
// different recordings. Callers that want no audio clear the name and the size afterwards.
StoredRecording made(const QDateTime& at, const RecordingStatus& status, double duration,
                     std::optional<DeliveryDestination> to = std::nullopt,
                     std::optional<QString> language = QStringLiteral("en")) {
    StoredRecording recording;
    recording.id = QUuid::createUuid();
    recording.createdAt = at.toUTC();
    recording.duration = duration;
    recording.status = status;
    recording.fileName = recording.id.toString(QUuid::WithoutBraces).toUpper() + ".m4a";
    recording.fileSize = static_cast<qint64>(duration * 16'000);
    recording.deliveredTo = std::move(to);
    recording.language = std::move(language);
    return recording;
}

// 100,000 recordings over two years, 2,000 of them on the day before yesterday, without audio.
QList<StoredRecording> hundredThousand() {
    static const QStringList words{QStringLiteral("please"), QStringLiteral("send"),
                                   QStringLiteral("the"),    QStringLiteral("report"),
                                   QStringLiteral("to"),     QStringLiteral("Maria"),
                                   QStringLiteral("before"), QStringLiteral("Friday")};
    const DeliveryDestination apps[] = {kSlack, kFirefox, kKate, kMail};
    // The first 2,000 go back from 22:00 in steps of 20 s; the last is 39,980 s earlier, at
    // 10:53:40, so they all stay on that one day.
    const QDateTime busy(now().date().addDays(-2), QTime(22, 0), QTimeZone::utc());
    QList<StoredRecording> list;
    list.reserve(100'000);
    // From i = 2000 on, recordings lie 630 s apart: that one is about 14.6 days old and the last
    // about 729, so none lands on the busy day and the list runs from newest to oldest throughout.
    for (int i = 0; i < 100'000; ++i) {
        // Six to 45 words. Steps of 3 through the 8 words visit all of them before repeating,
        // since 3 and 8 share no factor.
        QStringList said;
        for (int word = 0; word < 6 + i % 40; ++word)
            said << words.at((i + word * 3) % words.size());
        // One in nine fails: i = 4, 13, 22 and so on.
        StoredRecording recording =
            made(i < 2000 ? busy.addSecs(-20 * i) : now().addSecs(-qint64(630) * i),
                 i % 9 == 4 ? RecordingStatus::failed(QStringLiteral("Upload failed."))
                            : RecordingStatus::succeeded(said.join(QLatin1Char(' '))),
                 4.0 + i % 50, apps[i % 4]);
        // HomeScene writes an audio file for a recording with a file name; clearing it spares the
        // disk 100,000 small files.
        recording.fileName.clear();
        recording.fileSize = 0;
        list.append(recording);
    }
    return list;
}

// A recent, busy day: every status, five destinations, icons for some and letters for others.
QList<StoredRecording> busyDays() {
    // Runs from newest to oldest. homeStates clicks the recording at index 2, the finished
    // transcript sent to kSlack, so one added above it would shift the clicks to another row.
    const QDateTime today = now();
    return {
        made(today.addSecs(-4 * 60), RecordingStatus::processing(QStringLiteral("n1")), 42.0),
        made(today.addSecs(-9 * 60), RecordingStatus::awaiting(), 8.4),
        made(today.addSecs(-25 * 60), RecordingStatus::succeeded(transcript), 65.9, kSlack),
        made(today.addSecs(-50 * 60),
             RecordingStatus::failed(QStringLiteral(
                 "The server could not transcribe this recording. Check your connection and "
                 "try again in a moment.")),
             12.0),
        made(today.addSecs(-2 * 3600),
             RecordingStatus::succeeded(
                 QString(QStringLiteral("Ship it. Thanks everyone! ")).repeated(40)),
             3.2, kFirefox, QStringLiteral("de-AT")),
        made(today.addSecs(-3 * 3600),
             RecordingStatus::succeeded(QStringLiteral(
                 "Dear Maria, thank you for the quick reply. I attached the signed contract and "
                 "the invoice for March; let me know if anything is missing.")),
             24.0, kMail),
        made(today.addDays(-1).addSecs(-3600),
             RecordingStatus::succeeded(QStringLiteral("Remember to water the plants.")), 4.0,
             kNotes),
        made(today.addDays(-1).addSecs(-7200),
             RecordingStatus::succeeded(QStringLiteral("Refactor the parser before Friday.")), 31.0,
             kKate),
        made(today.addDays(-5), RecordingStatus::succeeded(QStringLiteral("Old note.")), 2.0,
             kKate),
    };
}

// Data at its worst for the summary: five- and six-digit counts, long application names.
QList<StoredRecording> heavyDestinations() {
    // Makes a text with exactly that many words: the last space is trimmed, so 3 gives "word word
    // word".
    const auto words = [](int count) { return QStringLiteral("word ").repeated(count).trimmed(); };
    const QList<std::pair<DeliveryDestination, int>> sent{
        {{QStringLiteral("org.gnome.Terminal"), QStringLiteral("Terminal")}, 63'581},
        {{QStringLiteral("libreoffice-writer"), QStringLiteral("LibreOffice Writer")}, 124'907},
        {{QStringLiteral("code-insiders"), QStringLiteral("Visual Studio Code - Insiders")},
         48'210},
        {{QStringLiteral("thunderbird-daily"), QStringLiteral("Mozilla Thunderbird Daily")},
         23'456},
        {{QStringLiteral("signal-beta"), QStringLiteral("Signal Desktop (Beta)")}, 10'002},
    };
    QList<StoredRecording> recordings;
    int minutes = 5;
    for (const auto& [to, count] : sent)
        recordings << made(now().addSecs(-60 * (minutes += 7)),
                           RecordingStatus::succeeded(words(count)), 600.0, to);
    return recordings;
}

QImage appIcon(const QColor& colour, const QString& letter, QSize size = {64, 64}) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // Clears the undefined pixels of a new image, so the corners outside the rounded shape stay
    // transparent.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colour);
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(QPointF(), QSizeF(size)), 14, 14);
    painter.setPen(Qt::white);
    painter.setFont(MRVDesign::gabarito(34, MRVDesign::Weight::heavy));
    painter.drawText(QRect(QPoint(), size), Qt::AlignCenter, letter);
    return image;
}

// One home over its own fixture: a store in a folder of its own, the desktop faked.
class HomeScene {
public:
    // The defaults describe a desktop where everything is permitted, so a scene names just what
    // differs. Designated initialisers must follow the order of the fields, so a new field's place
    // matters to the callers.
    struct Options {
        QList<StoredRecording> recordings = {};
        MicrophonePermission::Status microphone = MicrophonePermission::Status::authorized;
        bool pasteAvailable = true;
        QByteArray rawIndex = {}; // written as the index instead of the recordings when set
        bool summaryCollapsed = false;
        int width = 900;
    };

    // Puts index and audio on disk, opens the store over them, sets up the faked desktop, and last
    // builds and shows the home over all of it. Anything that should affect how the home opens has
    // to be set before it is made.
    HomeScene(const QString& root, const Options& options) {
        const QString folder = root + QStringLiteral("/users/demo/recordings");
        QDir().mkpath(folder);
        // A raw index wins over recordings. With neither, no index is written at all, as for
        // "home-empty".
        if (!options.rawIndex.isEmpty()) {
            QFile index(folder + QStringLiteral("/index.json"));
            index.open(QIODevice::WriteOnly);
            index.write(options.rawIndex);
        } else if (!options.recordings.isEmpty()) {
            StatsSeed::writeIndex(root, QStringLiteral("demo"), options.recordings);
        }
        for (const StoredRecording& recording : options.recordings) {
            if (recording.fileName.isEmpty())
                continue;
            // Sixteen bytes are enough for the file to exist when the store loads; they are no
            // real audio.
            QFile audio(folder + QLatin1Char('/') + recording.fileName);
            audio.open(QIODevice::WriteOnly);
            audio.write(QByteArray(16, 'a'));
        }
        m_store = std::make_unique<RecordingsStore>(root);
        m_store->switchUser(QStringLiteral("demo"));
        m_defaults = std::make_unique<UserDefaults>(root + QStringLiteral("/prefs.ini"));
        m_defaults->setValue(TranscriptsHome::summaryCollapsedKey, options.summaryCollapsed);
        QDir().mkpath(root + QStringLiteral("/app-icons"));
        m_icons = std::make_unique<AppIconCache>(root + QStringLiteral("/app-icons"));
        m_icons->store(appIcon(QColor(74, 21, 75), QStringLiteral("#")), kSlack.bundleID);
        m_icons->store(appIcon(QColor(230, 96, 0), QStringLiteral("f")), kFirefox.bundleID);
        m_icons->store(appIcon(QColor(29, 153, 243), QStringLiteral("K"), {64, 40}),
                       kKate.bundleID);
        m_shortcuts = std::make_unique<GlobalShortcuts>(m_grabber, *m_defaults);
        m_microphone.current = options.microphone;
        m_microphone.answer = options.microphone;
        m_keys.available = options.pasteAvailable;
        m_state = std::make_unique<TranscriptsViewState>(
            TranscriptsFixture::inertViewServices(*m_store), QStringLiteral("en"), 0, 0);
        // Clock and zone are fixed, so "today" and the times shown depend neither on the day of
        // the run nor on the machine's time zone. Opening the sound settings is answered with true
        // and does nothing else.
        TranscriptsHome::Services services{
            .store = *m_store,
            .icons = *m_icons,
            .shortcuts = *m_shortcuts,
            .microphone = m_microphone,
            .keys = m_keys,
            .defaults = *m_defaults,
            .timers = OneShotTimers::system(),
            .openSoundSettings = [] { return true; },
            .clock = [] { return now(); },
            .zone = QTimeZone::utc(),
        };
        home = std::make_unique<TranscriptsHome>(std::move(services), *m_state,
                                                 TranscriptsFixture::inertHomeActions());
        home->resize(options.width, 640);
        home->show();
        settle(50);
        // A list view may put its layout off to a later event. Asking for it here makes the row
        // positions valid before clickRow or a picture uses them.
        home->list()->doItemsLayout();
        QApplication::processEvents();
    }

    // Clicks a point of a recording's row, given in the row's own coordinates.
    void clickRow(int index, const std::function<QPointF(const TranscriptRowLayout&)>& where) {
        // index counts the store's recordings, not the list's rows, which also hold rows for the
        // days; the model translates by id. The point that where returns is relative to the row,
        // so with the row's content at (20, 130) and an answer of (600, 40) the click goes to
        // (620, 170) in the viewport. The row must be listed and in view.
        TranscriptListModel& model = home->model();
        const StoredRecording recording = m_store->recordings().at(index);
        const QModelIndex item = model.index(model.rowOf(recording.id));
        const QPointF origin = home->delegate().contentRect(item).topLeft();
        const QPoint at = (origin + where(home->delegate().rowLayout(recording))).toPoint();
        QTest::mouseClick(home->list()->viewport(), Qt::LeftButton, {}, at);
    }

    RecordingsStore& store() { return *m_store; }

    std::unique_ptr<TranscriptsHome> home;

private:
    FakeHotkeyGrabber m_grabber;
    FakeMicrophonePermission m_microphone;
    FakeKeySynthesizer m_keys;
    std::unique_ptr<RecordingsStore> m_store;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<AppIconCache> m_icons;
    std::unique_ptr<GlobalShortcuts> m_shortcuts;
    std::unique_ptr<TranscriptsViewState> m_state;
};

void hover(QWidget* widget) {
    // Sends the enter event straight to the widget, so the pointer stays where it is and the
    // widget has been told by the time this returns.
    const QPointF inside = QRectF(widget->rect()).center();
    QEnterEvent enter(inside, inside, widget->mapToGlobal(inside));
    QApplication::sendEvent(widget, &enter);
}

void homeStates(ScreenshotDemo& demo) {
    // Numbers the scenes so that each render gets a folder of its own; a shared one would let one
    // state's index and settings show up in the next.
    int scene = 0;
    // Builds a scene, lets setUp change the shown home, then saves it; the scene is gone when
    // render returns. mayElide lists texts that may be shortened in this picture.
    const auto render = [&demo, &scene](const QString& name, HomeScene::Options options,
                                        const std::function<void(HomeScene&)>& setUp = {},
                                        const QStringList& mayElide = {}) {
        HomeScene home(demo.home() + QStringLiteral("/scene-%1").arg(++scene), options);
        if (setUp)
            setUp(home);
        QApplication::processEvents();
        demo.save(*home.home, name, mayElide);
    };

    render(QStringLiteral("home-empty"), {});
    render(QStringLiteral("home-today"), {.recordings = busyDays()});
    render(QStringLiteral("summary-collapsed"),
           {.recordings = busyDays(), .summaryCollapsed = true});
    render(QStringLiteral("filter-long-empty"),
           {.recordings = {made(now().addSecs(-60),
                                RecordingStatus::succeeded(QStringLiteral("Short one.")), 4.0)}},
           [](HomeScene& home) {
               // The one recording lasts 4 s and the last chip filters it out, which leaves the
               // list empty. The layout is forced again because the rows have just changed.
               home.home->sectionHeader()->chips().last()->click();
               home.home->list()->doItemsLayout();
           });
    render(QStringLiteral("banner-both"), {.recordings = busyDays(),
                                           .microphone = MicrophonePermission::Status::denied,
                                           .pasteAvailable = false});
    render(QStringLiteral("banner-mic-not-asked"),
           {.recordings = busyDays(), .microphone = MicrophonePermission::Status::notDetermined});
    render(QStringLiteral("hero-idle"), {.recordings = busyDays()});
    render(QStringLiteral("hero-hover"), {.recordings = busyDays()},
           [](HomeScene& home) { hover(home.home->heroPill()); });
    render(QStringLiteral("hero-recording"), {.recordings = busyDays()},
           [](HomeScene& home) { home.home->heroPill()->setPhase(AppPhase::recording()); });
    render(QStringLiteral("hero-processing"), {.recordings = busyDays()},
           [](HomeScene& home) { home.home->heroPill()->setPhase(AppPhase::transcribing()); });
    render(QStringLiteral("copy-confirmed"), {.recordings = busyDays()}, [](HomeScene& home) {
        // The row must have a copy button; index 2, a finished transcript, does. The wait lets the
        // confirmation appear before the picture.
        home.clickRow(2, [](const TranscriptRowLayout& layout) { return layout.copy->center(); });
        settle();
    });
    {
        // Not done through render, because the menu is a window of its own and is what gets saved.
        // It belongs to the open home, so the scene has to live until then.
        HomeScene home(demo.home() + QStringLiteral("/scene-menu"), {.recordings = busyDays()});
        home.clickRow(2, [](const TranscriptRowLayout& layout) { return layout.more.center(); });
        settle(50);
        if (QMenu* menu = home.home->moreMenu())
            demo.save(*menu, QStringLiteral("more-menu"));
    }
    {
        // A failed recording whose audio is gone: "Delete" alone, after its rule.
        StoredRecording lost = made(now().addSecs(-60),
                                    RecordingStatus::failed(QStringLiteral("Upload failed.")), 3.0);
        lost.fileName.clear();
        lost.fileSize = 0;
        HomeScene home(demo.home() + QStringLiteral("/scene-menu-lost"), {.recordings = {lost}});
        home.clickRow(0, [](const TranscriptRowLayout& layout) { return layout.more.center(); });
        settle(50);
        if (QMenu* menu = home.home->moreMenu())
            demo.save(*menu, QStringLiteral("more-menu-no-audio"));
    }
    StoredRecording longLine =
        made(now().addSecs(-60), RecordingStatus::succeeded(QString(1'000'000, QLatin1Char('w'))),
             1e300, DeliveryDestination{QStringLiteral("x"), QString()});
    // Tags and an ampersand in a transcript are plain text, and this row shows whether they are
    // drawn as typed.
    StoredRecording markup =
        made(now().addSecs(-120), RecordingStatus::succeeded(QStringLiteral("<b>x</b> & <i>y</i>")),
             5.0, std::nullopt, QString());
    // "⏱ 0:05 · 6 KB" fills the time column's first line but for the unit: the size moves whole.
    markup.fileSize = 6'000;
    // The scene writes this file one folder up, in users/demo, so the name does lead to a file
    // that exists, but outside the recordings folder.
    StoredRecording escaping = made(now().addSecs(-180), RecordingStatus::awaiting(), 2.0);
    escaping.fileName = QStringLiteral("../x.m4a");
    render(QStringLiteral("row-bad-data"), {.recordings = {longLine, markup, escaping}});
    // A transcript in Arabic keeps to the right, as on its detail page.
    render(QStringLiteral("row-arabic"),
           {.recordings = {made(now().addSecs(-60),
                                RecordingStatus::succeeded(QStringLiteral(
                                    "مرحبا بالجميع، الاجتماع يوم الاثنين في الساعة العاشرة.")),
                                6.0, kNotes, QStringLiteral("ar"))}});
    render(QStringLiteral("corrupt-index"), {.rawIndex = "{ this is not an index"});
    render(QStringLiteral("width-760"), {.recordings = busyDays(), .width = 760});
    const QStringList longNames{QStringLiteral("LibreOffice Writer"),
                                QStringLiteral("Visual Studio Code - Insiders"),
                                QStringLiteral("Mozilla Thunderbird Daily"),
                                QStringLiteral("Signal Desktop (Beta)"),
                                QStringLiteral("Terminal"),
                                QStringLiteral("WORDS DELIVERED")};
    render(QStringLiteral("summary-heavy"), {.recordings = heavyDestinations()}, {}, longNames);
    render(QStringLiteral("summary-heavy-760"), {.recordings = heavyDestinations(), .width = 760},
           {}, longNames);
    render(QStringLiteral("width-1280"), {.recordings = busyDays(), .width = 1280});
    // At 100,000 recordings, grouped on a worker: the home as it opens, then the day of 2,000
    // opened and scrolled to its middle once it lists every row, at the default and the
    // narrowest width.
    HomeScene many(demo.home() + QStringLiteral("/scene-many"), {.recordings = hundredThousand()});
    TranscriptListModel& model = many.home->model();
    // Waits until the model has all its rows, for a minute at most; after that the demo goes on
    // with the rows there are.
    const auto complete = [&model] {
        QElapsedTimer waiting;
        waiting.start();
        while (!model.isComplete() && waiting.elapsed() < 60'000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        settle(50);
    };
    complete();
    demo.save(*many.home, QStringLiteral("home-100k"));
    // The same day as busy in hundredThousand; the two must be kept alike.
    const QDate busy = now().date().addDays(-2);
    model.toggleExpansion(busy);
    // Opening the day gives the model more rows to list, so it must be complete again before row
    // numbers are used.
    complete();
    // The day's own row plus 1,000, so about halfway through its 2,000 recordings.
    const QModelIndex middle = model.index(model.rowOfDay(busy) + 1000);
    many.home->list()->scrollTo(middle, QAbstractItemView::PositionAtTop);
    settle(50);
    demo.save(*many.home, QStringLiteral("home-100k-big-day"));
    // Narrowed while the block above the list is in view, as a user drags the window's edge.
    many.home->list()->scrollToTop();
    many.home->resize(760, 640);
    settle();
    // The narrower width changes how rows are laid out, so positions are worked out anew before
    // scrolling. middle is an ordinary QModelIndex and stays good only while the model's rows do
    // not change.
    many.home->list()->doItemsLayout();
    many.home->list()->scrollTo(middle, QAbstractItemView::PositionAtTop);
    settle(50);
    // Six-digit totals in the summary shorten its captions, as with the longest names.
    demo.save(*many.home, QStringLiteral("home-100k-big-day-760"),
              {QStringLiteral("WORDS DELIVERED")});
}

// A recording as the detail page is opened with; the store holds none, so the page shows this
// copy.
StoredRecording detailRecording(const RecordingStatus& status, bool audio) {
    StoredRecording recording = made(now(), status, 65.9, kSlack);
    if (!audio) {
        recording.fileName.clear();
        recording.fileSize = 0;
    }
    return recording;
}

void detailStates(ScreenshotDemo& demo, QWidget& window, TranscriptsViewState& state,
                  AppIconCache& icons) {
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* page = new TranscriptDetailView(state, icons, [] {});
    layout->addWidget(page);

    struct State {
        QString name;
        RecordingStatus status;
        bool audio = true;
    };
    const QList<State> states{
        {QStringLiteral("detail-succeeded"), RecordingStatus::succeeded(transcript)},
        {QStringLiteral("detail-awaiting"), RecordingStatus::awaiting()},
        {QStringLiteral("detail-processing"), RecordingStatus::processing(QStringLiteral("n1"))},
        {QStringLiteral("detail-failed"), RecordingStatus::failed(QStringLiteral(
                                              "The server could not transcribe this recording."))},
        {QStringLiteral("detail-no-audio"), RecordingStatus::awaiting(), false},
        {QStringLiteral("detail-copied"), RecordingStatus::succeeded(transcript)},
    };
    for (const State& each : states) {
        state.openDetail(detailRecording(each.status, each.audio));
        // Deferred deletions asked for outside a running event loop are not carried out by
        // processEvents, so they are sent here by hand. Otherwise the old page's widgets would
        // still be children, and the findChild below could pick a copy button of an earlier state.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the last page's
        if (each.name == QStringLiteral("detail-copied")) {
            page->findChild<CopyPillButton*>()->click();
            settle();
        }
        QApplication::processEvents();
        demo.save(window, each.name);
    }
    // The page at the window's smallest size.
    state.openDetail(detailRecording(RecordingStatus::succeeded(transcript), true));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Put back to 900 × 640 after the picture, so the next state starts at the usual size.
    window.resize(760, 500);
    QApplication::processEvents();
    demo.save(window, QStringLiteral("detail-succeeded-760x500"));
    window.resize(900, 640);

    // A transcript of a megabyte scrolls inside its card, at the default and smallest size.
    QString megabyte;
    // 1 << 20 is 1,048,576 characters. Whole copies are added, so the text ends a little past that
    // and not inside a sentence.
    while (megabyte.size() < (1 << 20))
        megabyte += transcript + u' ';
    state.openDetail(detailRecording(RecordingStatus::succeeded(megabyte), true));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // So large a document may still be in the making when the page is open; the picture has to
    // wait for it, and settle then lets the page take it up.
    LatestDocumentBuild::waitForAll(10000);
    settle();
    demo.save(window, QStringLiteral("detail-megabyte"));
    window.resize(760, 500);
    settle();
    demo.save(window, QStringLiteral("detail-megabyte-760x500"));
    window.resize(900, 640);
}

// Puts a window-modal dialog where a window manager would: over the middle of its window.
void centreOver(QWidget& dialog, const QWidget& window) {
    // Moves the frame and not the bare window, since move places a window by its outer corner,
    // title bar included. Both windows must be on screen already, or their frames are not known.
    QRect frame = dialog.frameGeometry();
    frame.moveCenter(window.frameGeometry().center());
    dialog.move(frame.topLeft());
    settle(100);
}

// The window over a year of dictation and one recording with its audio, with its pages and
// dialogs over one another.
void windowStates(ScreenshotDemo& demo) {
    // Starts with no user, so that no recordings are loaded until the index and audio are on disk
    // and switchUser is called.
    TestWindowContext services({.user = std::nullopt});
    const QString user = TestWindowContext::defaultUser;
    StoredRecording shown = detailRecording(RecordingStatus::succeeded(transcript), true);
    // Seeded back from the real time and not from fixedNow, so these pictures change with the day
    // of the run.
    QList<StoredRecording> recordings =
        StatsSeed::seededYear(QDateTime::currentDateTimeUtc(), QTimeZone::utc());
    recordings.append(shown);
    // QFile::copy makes no folders, so the user's recordings folder has to exist before the audio
    // is copied.
    StatsSeed::writeIndex(services.home(), user, recordings);
    // The audio goes in first: the store forgets file names whose file it does not find.
    QFile::copy(TestSupport::testData(QStringLiteral("speech-en-11s.wav")),
                QDir(services.home())
                    .filePath(QStringLiteral("users/%1/recordings/%2").arg(user, shown.fileName)));
    services.switchUser(user);
    const QString audioFolder = QDir(services.home()).filePath(QStringLiteral("Audio"));
    QDir().mkpath(audioFolder);
    for (const char* name : {"Interview.m4a", "Standup 3 March.wav", "voice-memo.MP3"})
        QFile::copy(TestSupport::testData(QStringLiteral("speech-en-11s.wav")),
                    QDir(audioFolder).filePath(QLatin1String(name)));

    TranscriptsWindow window(services.context(),
                             {.openSettings = [] {}, .manageFormats = [] {}, .openUrl = {}});
    // The window is a local variable: if closing it deleted it, it would be destroyed a second
    // time at the end of the function.
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.show();
    TranscriptsViewState& state = window.state();
    state.openDetail(shown);
    // The question comes up over the detail page without blocking, so the code goes on and finds
    // the dialog.
    state.handle(TranscriptRowAction::deleteRecording(), shown);
    settle();
    if (QMessageBox* box = window.deleteDialog()) {
        centreOver(*box, window);
        demo.saveScreen(window, QStringLiteral("delete-over-detail"));
        // Declined, so the recording and its detail page are still there for the pictures that
        // follow.
        box->reject();
    }
    settle();

    window.importAudioFile();
    if (QFileDialog* dialog = window.importDialog()) {
        dialog->setDirectory(audioFolder);
        // The file dialog reads the folder in the background, so its list needs longer to fill.
        settle(600);
        centreOver(*dialog, window);
        demo.saveScreen(window, QStringLiteral("import-dialog"));
        dialog->reject();
    }

    services.coordinator().requestStatsPage();
    settle();
    demo.save(window, QStringLiteral("stats-over-detail"));
    services.coordinator().requestFormatHistoryPage();
    settle();
    demo.save(window, QStringLiteral("history-over-stats"),
              {QStringLiteral("Search results and originals…")});

    // Takes the pages away again from the top down; the detail page under them is not closed here.
    state.setShowingFormatHistory(false);
    state.setShowingStats(false);
    // The picture's name states the size, so the window's minimum has to be 760 × 500 for the two
    // to agree.
    window.resize(window.minimumSize());
    settle();
    demo.save(window, QStringLiteral("window-760x500"));
}

} // namespace

int main(int argc, char** argv) {
    ScreenshotDemo demo;
    QApplication app(argc, argv);
    demo.start(app);

    homeStates(demo);

    QWidget window;
    window.resize(900, 640);
    // A bare widget would have the style's own background, so it gets the cream one by hand.
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, MRVDesign::cream);
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    RecordingsStore store(demo.home());
    store.switchUser(QStringLiteral("demo"));
    TranscriptsViewState state(TranscriptsFixture::inertViewServices(store), QStringLiteral("en"),
                               0, 0);
    QDir().mkpath(demo.home() + QStringLiteral("/app-icons"));
    AppIconCache icons(demo.home() + QStringLiteral("/app-icons"));
    // detailRecording delivers to kSlack, so this one icon is enough.
    icons.store(appIcon(QColor(74, 21, 75), QStringLiteral("#")), kSlack.bundleID);
    detailStates(demo, window, state, icons);
    // Without a folder to write to, the window scenes are skipped, and the detail page stays open
    // on its last state.
    if (demo.writing()) {
        windowStates(demo);
        return demo.exitCode();
    }
    window.show();
    return QApplication::exec();
}
