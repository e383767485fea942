// Shows the format history page over a real coordinator and store with fixture runs. With
// --screenshots <folder>, writes <folder>/<state>-<width>.png for each state at 900 × 640 and
// 760 × 500, then exits.

#include "ScreenshotDemo.h"
#include "support/DictationFixture.h"
#include "ui/formathistory/FormatHistoryDetail.h"
#include "ui/formathistory/FormatHistoryView.h"
#include "ui/formathistory/FormatResultView.h"
#include "ui/formathistory/OriginalTextBox.h"
#include "ui/formathistory/PlainTextButton.h"
#include "ui/formathistory/RectIconButton.h"
#include "ui/formathistory/RectPillButton.h"
#include "ui/formathistory/SearchField.h"
#include "ui/formathistory/TimeFilterMenu.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>

#include <functional>

namespace {

using namespace std::chrono_literals;

// One result that uses headings of three levels, bold, italics, a link, a nested list, inline
// code, a quote, a fenced block and a table, so the "markdown" shot covers them together.
const QString kSampler = QStringLiteral(
    "# Launch plan\n\nThe **beta** ships to *forty* teams on Monday; see "
    "[the checklist](https://example.com/checklist).\n\n## Owners\n\n- Design: Priya\n- "
    "Backend: Tomás\n  - API keys\n- Support: `#help-launch`\n\n### Risks\n\n> Traffic may "
    "double in the first hour.\n\n```\nmurvane deploy --stage beta\n```\n\n| Team | Date |\n"
    "|---|---|\n| Web | Mon |\n| Mobile | Wed |\n");

// Replaces the short original of the "Meeting notes" run, so that its original box looks different
// collapsed and expanded.
const QString kLongOriginal = QStringLiteral(
    "hey so i was thinking about the launch, we should probably move the beta to monday "
    "because the api keys arent ready and priya still needs the final designs. also tomas "
    "said backend is fine but support wants a channel set up before anyone gets access. can "
    "you write this up so it looks decent and i can paste it into the doc? thanks!! oh and "
    "mention the traffic thing, last time it doubled in the first hour and we were not ready "
    "for it at all. and the deploy command is the usual one, stage beta.");

// Builds a run that differs from the others only in what the page shows. The slot and the
// application may be left out with nullopt. Each run starts with the same one-line original, which
// seed() replaces where a shot needs a long one.
FormatHistoryEntry makeRun(const QString& title, const QString& emoji, const QDateTime& at,
                           const QString& result, std::optional<int> slot,
                           std::optional<QString> app) {
    FormatHistoryEntry entry;
    entry.id = QUuid::createUuid();
    entry.createdAt = at;
    // Derived from the title alone: "Bullet points" gives "p-bullet points", so two runs with the
    // same title share a format id but not a run id.
    entry.promptId = QStringLiteral("p-") + title.toLower();
    entry.formatTitle = title;
    // An empty emoji leaves the field as the entry was created, which is how the "Bullet points"
    // run comes to have none.
    if (!emoji.isEmpty())
        entry.formatEmoji = emoji;
    entry.slot = slot;
    // Without an application the destination stays unset. With one, its lower-cased name comes
    // first and the name as written second: "Text Editor" gives "text editor" and "Text Editor".
    if (app)
        entry.destination = DeliveryDestination{app->toLower(), *app};
    entry.originalText = QStringLiteral("can you make this sound better, its for the team");
    entry.resultText = result;
    return entry;
}

// The coordinator and stores of the tests, signed in, with the fake service.
class Bed : public DictationFixture {
public:
    // The clock is replaced before the coordinator is set up, so that nothing built there starts
    // from the real time. The user is switched to last, because the history it acts on has to
    // exist by then, and before a run is recorded.
    Bed() {
        m_historyClock = [] { return ScreenshotDemo::fixedNow; };
        setUpCoordinator();
        m_history->switchUser(kUser);
    }
    // Torn down here and not left to the base class, so the coordinator goes while the fixture's
    // members are still alive.
    ~Bed() override { tearDownCoordinator(); }

    // Records runs at fixed distances from the fixed time, so the day groups and times in the
    // shots don't change from one day to the next. Call it once, before the page is made.
    void seed() {
        const QDateTime now = ScreenshotDemo::fixedNow;
        FormatHistoryEntry translate = makeRun("Translate to Spanish", "🌐", now.addDays(-4),
                                               "Hola equipo, el lanzamiento "
                                               "se mueve al lunes.",
                                               7, std::nullopt);
        FormatHistoryEntry reply =
            makeRun("Reply to email", "✉️", now.addDays(-2).addSecs(-3600),
                    "Thanks for the update — Monday works for us.", std::nullopt,
                    QStringLiteral("Thunderbird"));
        // A day back and two hours forward again makes this run 22 hours old.
        FormatHistoryEntry bullets = makeRun(
            "Bullet points", "", now.addDays(-1).addSecs(2 * 3600),
            QStringLiteral("• Move the beta to Monday\n• API keys are not ready\n• Support needs "
                           "a channel first"),
            3, QStringLiteral("Slack"));
        FormatHistoryEntry sampler = makeRun("Meeting notes", "🗒️", now.addSecs(-3 * 3600),
                                             kSampler, 4, QStringLiteral("Text Editor"));
        sampler.originalText = kLongOriginal;
        FormatHistoryEntry summary =
            makeRun("Summarize", "📋", now.addSecs(-2 * 3600 - 55 * 60),
                    QStringLiteral("The beta moves to Monday. API keys and final designs are the "
                                   "blockers; support wants a channel before access opens."),
                    2, QStringLiteral("Firefox"));
        // Pinned, copied to the clipboard and regenerated are put on one run, so a single shot
        // shows all three marks.
        summary.pinned = true;
        summary.outcome = FormatOutcome::copiedToClipboard;
        summary.wasRegenerated = true;
        FormatHistoryEntry polish =
            makeRun("Polish writing", "✍️", now.addSecs(-23 * 60),
                    QStringLiteral("Could you make this sound better? It's for the team, and I'd "
                                   "like it to read clearly before the launch meeting tomorrow."),
                    1, QStringLiteral("Text Editor"));
        // Too much to format: a long plain result and original, and a table of 300 × 300 cells.
        QString minutes;
        // The size is tested before a line is added, so the text ends just past the bound: 446
        // numbered lines and 60,102 characters.
        for (int line = 1; minutes.size() < 60'000; ++line)
            minutes += QStringLiteral("%1. Priya walked through the launch checklist, Tomas "
                                      "confirmed the backend and support asked for a channel "
                                      "before anyone gets access.\n")
                           .arg(line);
        FormatHistoryEntry transcript = makeRun("Clean up transcript", "🧹", now.addDays(-5),
                                                minutes, 5, QStringLiteral("Text Editor"));
        transcript.originalText = minutes;
        // A header and a delimiter row of 300 columns, then 300 rows holding a lone bar, whose
        // missing cells count as empty ones. The text has only 1,804 characters but stands for
        // 90,000 cells, so it tests a bound on cells and not one on length.
        const QString table = QStringLiteral("|a").repeated(300) + QStringLiteral("|\n") +
                              QStringLiteral("|-").repeated(300) + QStringLiteral("|\n") +
                              QStringLiteral("|\n").repeated(300);
        FormatHistoryEntry grid =
            makeRun("Make a table", "📊", now.addDays(-6), table, 6, std::nullopt);
        // Recorded from the oldest to the newest, the order in which real runs would arrive. The
        // order of the definitions above doesn't matter.
        for (const FormatHistoryEntry& entry :
             {grid, transcript, translate, reply, bullets, sampler, summary, polish})
            m_history->record(entry);
    }

    // Adds a run while a page is already open. Let the page settle before looking for the new row.
    void record(const FormatHistoryEntry& entry) { m_history->record(entry); }

    AppCoordinator& coordinator() { return *m_coordinator; }
    FakeMurvaneService& service() { return *m_fake; }
};

// Runs the event loop for the whole time given, even when nothing is left to do, so that timers
// and animations advance as well as paints and layouts.
void settle(int ms = 150) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Until a result to format is formatted and laid out at the width it has on screen.
void waitFormatted(FormatHistoryView& page) {
    // With nothing selected there is no detail and no result to wait for.
    if (!page.detail())
        return settle();
    const FormatResultView* result = page.detail()->resultView();
    // After five seconds this only warns and goes on, so a slow machine still gets its shot,
    // perhaps of an unfinished result.
    if (!QTest::qWaitFor([result] { return !result->isBuilding(); }, 5000))
        qWarning("the result was not formatted in time");
    // The finished result still has to be laid out and painted.
    settle();
}

// Selects the first row whose display text is exactly the title. When no row matches, the
// selection stays as it was without a warning, so a misspelt title shows up only as a wrong
// picture.
void selectTitled(FormatHistoryView& page, const QString& title) {
    QListView* list = page.listView();
    for (int row = 0; row < list->model()->rowCount(); ++row) {
        const QModelIndex index = list->model()->index(row, 0);
        if (index.data().toString() == title) {
            // Brings the row into view first, so that the shot shows the selected row also when it
            // lies below the visible part of the list.
            list->scrollTo(index);
            // Emits the signal of a click instead of setting the current index, so the page takes
            // the same path as for a user.
            emit list->clicked(index);
            return;
        }
    }
}

// Grabs the modal dialog or popup menu that the action opens, then closes it.
void grabPopup(ScreenshotDemo& demo, FormatHistoryView& page, const QString& state,
               const std::function<void()>& open) {
    // Queued before open() is called, because a menu or dialog that runs its own event loop keeps
    // open() from returning until it is closed. The timer then fires inside that loop.
    QTimer::singleShot(300, [&demo, &page, state] {
        // A menu is found as the active popup, a dialog as the active modal widget.
        QWidget* popup = QApplication::activePopupWidget();
        if (!popup)
            popup = QApplication::activeModalWidget();
        if (!popup)
            return;
        // The page with the popup over it, as the user sees them.
        const QPoint at = popup->mapToGlobal(QPoint()) - page.mapToGlobal(QPoint());
        // The popup is a window of its own and is missing from a grab of the page, so it is
        // painted in at its offset: a page at (100, 50) and a popup at (400, 250) give (300, 200).
        QPixmap shot = page.grab();
        {
            // The inner block ends the painter before the pixmap is used again.
            QPainter painter(&shot);
            painter.drawPixmap(at, popup->grab());
        }
        // Checked on the popup itself, since the holder below carries only a picture and has no
        // controls to measure.
        demo.check(*popup, state);
        // save() takes a widget, so the combined picture becomes the background of an otherwise
        // empty one of the same size.
        QWidget holder;
        holder.resize(shot.size());
        QPalette palette;
        palette.setBrush(QPalette::Window, shot);
        holder.setPalette(palette);
        holder.setAutoFillBackground(true);
        demo.save(holder, state);
        // Closing the popup lets a blocked open() return. A dialog is rejected, the answer of a
        // user who cancels. Whatever isn't a menu is taken to be a QDialog, so use this function
        // for no other kind of popup.
        if (auto* menu = qobject_cast<QMenu*>(popup))
            menu->close();
        else
            static_cast<QDialog*>(popup)->reject();
    });
    open();
}

} // namespace

// Goes through the states once for each window size. Each shot starts from what the steps before
// it left behind, the selection, the scroll position and the recorded runs, so moving a step can
// change the pictures after it.
int main(int argc, char** argv) {
    ScreenshotDemo demo;
    QApplication app(argc, argv);
    demo.start(app);

    // The same moment as the history's clock; otherwise the page would count "Today" from another
    // day than the runs.
    const auto fixedClock = [] { return ScreenshotDemo::fixedNow; };
    // The search field is as wide as its design says, narrower than its whole placeholder.
    const QStringList placeholder{QStringLiteral("Search results and originals…")};
    for (const QSize size : {QSize(900, 640), QSize(760, 500)}) {
        const QString suffix = QStringLiteral("-%1").arg(size.width());
        const auto page = [&](Bed& bed) {
            auto* view = new FormatHistoryView(
                bed.coordinator().formatHistoryStore(), bed.coordinator().formats(), [] {}, [] {});
            // UTC keeps the times shown independent of the time zone of the machine.
            view->setClock(fixedClock, QTimeZone::utc());
            view->resize(size);
            view->show();
            settle();
            return std::unique_ptr<FormatHistoryView>(view);
        };
        {
            // The empty state needs a history without runs, so it gets a bed of its own, gone
            // before the seeded one is made.
            Bed bed;
            auto view = page(bed);
            demo.save(*view, "empty" + suffix, placeholder);
        }
        Bed bed;
        bed.seed();
        // Declared after the bed so that it is destroyed first: the page was given the bed's store
        // and formats.
        auto view = page(bed);
        waitFormatted(*view);
        demo.save(*view, "newest" + suffix, placeholder);

        // No seeded run contains this word. A run recorded further down does, so this shot has to
        // come before it.
        view->searchField()->setText(QStringLiteral("quarterly"));
        settle();
        demo.save(*view, "no-matches" + suffix, placeholder);
        // Brings back the rows that the search hid, because selectTitled() looks only through the
        // rows the list has now.
        view->searchField()->setText({});

        selectTitled(*view, QStringLiteral("Summarize"));
        waitFormatted(*view);
        demo.save(*view, "pinned-clipboard-regenerated" + suffix, placeholder);

        QListView* list = view->listView();
        const QRect hovered = list->visualRect(list->model()->index(3, 0));
        // visualRect() answers in the viewport's coordinates, so the pointer is moved relative to
        // the viewport and not to the list.
        QTest::mouseMove(list->viewport(), hovered.center());
        settle();
        demo.save(*view, "row-hover" + suffix, placeholder);
        // Parks the pointer in the bottom right corner, so that the row isn't drawn hovered in the
        // next shots.
        QTest::mouseMove(view.get(), QPoint(size.width() - 5, size.height() - 5));

        selectTitled(*view, QStringLiteral("Meeting notes"));
        waitFormatted(*view);
        demo.save(*view, "markdown" + suffix, placeholder);
        view->detail()->scrollArea()->ensureWidgetVisible(view->detail()->originalBox());
        settle();
        demo.save(*view, "original-collapsed" + suffix, placeholder);
        view->detail()->originalToggle()->click();
        settle();
        // Scrolled to once more, because the box has grown since the first time.
        view->detail()->scrollArea()->ensureWidgetVisible(view->detail()->originalBox());
        settle();
        demo.save(*view, "original-expanded" + suffix, placeholder);
        view->detail()->originalToggle()->click();

        selectTitled(*view, QStringLiteral("Clean up transcript"));
        // This result is too long to be formatted, so a fixed, longer wait for its layout takes
        // the place of waitFormatted().
        settle(600);
        demo.save(*view, "long-plain-result" + suffix, placeholder);
        view->detail()->originalToggle()->click();
        settle();
        view->detail()->scrollArea()->ensureWidgetVisible(view->detail()->originalBox());
        settle();
        demo.save(*view, "long-original-expanded" + suffix, placeholder);

        selectTitled(*view, QStringLiteral("Make a table"));
        settle();
        demo.save(*view, "table-over-bound" + suffix, placeholder);

        selectTitled(*view, QStringLiteral("Bullet points"));
        waitFormatted(*view);
        view->detail()->copyButton()->click();
        settle();
        demo.save(*view, "copied" + suffix, placeholder);

        // The answer is held back for five seconds while settle() waits 150 ms, so the shot falls
        // within the request.
        bed.service().setDelay("POST", "prompt/apply", 5s);
        view->detail()->rerunButton()->click();
        settle();
        demo.save(*view, "rerun-in-flight" + suffix, placeholder);

        // A title longer than the detail column: the one text the page shortens.
        const QString longTitle =
            QStringLiteral("Weekly status report for the whole product and design team");
        bed.record(makeRun(longTitle, "📊", ScreenshotDemo::fixedNow.addSecs(-60),
                           QStringLiteral("Status: on track."), 5, QStringLiteral("Text Editor")));
        // Gives the list time to take up the new run before its row is looked for.
        settle();
        selectTitled(*view, longTitle);
        waitFormatted(*view);
        demo.save(*view, "long-title" + suffix, placeholder + QStringList{longTitle});

        // Every tag on one row, with the longest application name a desktop entry gives, a long
        // format name and an emoji made of several code points.
        const QString longName = QStringLiteral("Pirate-speak rewrite for the quarterly all-hands");
        const QString longApp = QStringLiteral("Microsoft Teams (work or school) — Insiders");
        // Thirty seconds old, so newer than the long title's run of a minute ago.
        FormatHistoryEntry tagged =
            makeRun(longName, QStringLiteral("\U0001F3F4\u200D\u2620"),
                    ScreenshotDemo::fixedNow.addSecs(-30),
                    QStringLiteral("Arr, the beta sails on Monday."), 9, longApp);
        tagged.pinned = true;
        tagged.wasRegenerated = true;
        bed.record(tagged);
        settle();
        selectTitled(*view, longName);
        waitFormatted(*view);
        // The long title is still in the list, so it may elide here too. The last text is the line
        // that starts with the time, as an elision is allowed by how a text begins.
        demo.save(*view, "long-app-every-tag" + suffix,
                  placeholder + QStringList{longName, longTitle, longApp,
                                            QStringLiteral("Today · 2:04 PM · ") + longApp});

        // The popups are taken at one size only, so their names carry no suffix.
        if (size.width() == 900) {
            grabPopup(demo, *view, "clear-dialog", [&] { view->clearButton()->click(); });
            grabPopup(demo, *view, "time-menu", [&] { view->timeMenu()->click(); });
            grabPopup(demo, *view, "delete-dialog",
                      [&] { view->detail()->deleteButton()->click(); });
        }
    }
    return demo.exitCode();
}
