/*
 * Drives the format history view through its own buttons, menus, search field and list, and checks
 * the result both in the widgets and in the store behind them. A test that needs runs fills the
 * store first and then calls makePage(), so the page opens on finished data with the newest run
 * selected. The view is built over the fixture's store and formats, and its time comes from a
 * fixed clock, which makes day headings and time filters repeatable. Dialogs and menus block the
 * click that opens them, so their answers are put on a timer before that click.
 */
#include "support/DictationFixture.h"
#include "ui/formathistory/FilterMenu.h"
#include "ui/formathistory/FormatHistoryDetail.h"
#include "ui/formathistory/FormatHistoryListModel.h"
#include "ui/formathistory/FormatHistoryView.h"
#include "ui/formathistory/FormatResultView.h"
#include "ui/formathistory/OriginalTextBox.h"
#include "ui/formathistory/PlainTextButton.h"
#include "ui/formathistory/RectIconButton.h"
#include "ui/formathistory/RectPillButton.h"
#include "ui/formathistory/SearchField.h"
#include "ui/formathistory/TimeFilterMenu.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>

namespace {

// Tuesday, 3 March 2026, 14:05 UTC.
const QDateTime kNow(QDate(2026, 3, 3), QTime(14, 5), Qt::UTC);

// Each run gets its own random id, so two runs with the same title stay separate entries. The
// prompt id follows from the title: "Polish" gives "p-polish". Fields not set here, such as
// pinned, keep the defaults of the entry type.
FormatHistoryEntry makeRun(const QString& title, const QDateTime& at, const QString& result,
                           std::optional<int> slot = std::nullopt) {
    FormatHistoryEntry entry;
    entry.id = QUuid::createUuid();
    entry.createdAt = at;
    entry.promptId = QStringLiteral("p-") + title.toLower();
    entry.formatTitle = title;
    entry.formatEmoji = QStringLiteral("✨");
    entry.slot = slot;
    entry.destination = DeliveryDestination{QStringLiteral("org.kde.kate"), QStringLiteral("Kate")};
    entry.originalText = QStringLiteral("the original words");
    entry.resultText = result;
    return entry;
}

// Answers the next modal dialog with the button of that text, or with Escape.
void answerNextDialog(const QString& button) {
    // Call this before the click that opens the dialog. The dialog runs its own event loop inside
    // that click, and this timer fires in that loop 50 ms later; armed after the click, it would
    // come too late to answer.
    QTimer::singleShot(50, [button] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        if (button.isEmpty()) {
            QTest::keyClick(box, Qt::Key_Escape);
            return;
        }
        // The text must match exactly. A match returns straight after the click, so the failure
        // below is reached only when no button carries that text.
        for (QAbstractButton* candidate : box->buttons())
            if (candidate->text() == button)
                return candidate->click();
        QFAIL("no such button");
    });
}

// Chooses the entry of that text in the menu the button opens.
void choose(QAbstractButton* menuButton, const QString& entry) {
    // Same scheme as answerNextDialog(), but the open menu is a popup rather than a modal widget,
    // so it is found through activePopupWidget().
    QTimer::singleShot(50, [entry] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        for (QAction* action : menu->actions())
            if (action->text() == entry) {
                // trigger() only emits the action's signals; it does not dismiss the menu as a
                // mouse press would, so the menu is closed by hand. An open popup would keep
                // taking the input meant for the page.
                action->trigger();
                menu->close();
                return;
            }
        menu->close();
        QFAIL("no such entry");
    });
    // The callers check the page as soon as this returns, so the click has to last until the timer
    // has picked an entry and closed the menu.
    menuButton->click();
}

} // namespace

class TestFormatHistoryPage : public DictationFixture {
    Q_OBJECT

    std::unique_ptr<FormatHistoryView> m_page;
    // Count the calls of the two callbacks given to the page. QtTest runs every test function on
    // the same object, so init() sets them back to zero.
    int m_backs = 0;
    int m_manages = 0;

    // Without a back button the page gets an empty std::function, not one that does nothing, and
    // can tell the two apart. A second call builds the new page before the old one is destroyed,
    // because the assignment releases the old pointer last.
    void makePage(bool withBack = true) {
        m_page = std::make_unique<FormatHistoryView>(
            *m_history, m_coordinator->formats(), [this] { ++m_manages; },
            withBack ? std::function<void()>([this] { ++m_backs; }) : std::function<void()>());
        // The clock is replaced before the window shows, and the zone is UTC, so which day a run
        // falls on does not depend on the machine's time zone.
        m_page->setClock([] { return kNow; }, QTimeZone::utc());
        m_page->resize(900, 640);
        m_page->show();
        // Simulated mouse clicks need a window that is really on screen. A failure here returns
        // from makePage() only, not from the test that called it.
        QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    }

    // Store order: Polish (today), Summary (pinned, yesterday), Tidy (Mar 1).
    void seed() {
        // With kNow at 14:05 on 3 March, Tidy falls on 1 March at 14:05, Summary on 2 March at
        // 14:05 and Polish on 3 March at 13:55.
        FormatHistoryEntry tidy = makeRun("Tidy", kNow.addDays(-2), "tidy result", 7);
        FormatHistoryEntry summary = makeRun("Summary", kNow.addDays(-1), "summary result", 2);
        summary.pinned = true;
        FormatHistoryEntry polish = makeRun("Polish", kNow.addSecs(-600), "polish **result**", 1);
        // Recorded oldest first, since the store puts the latest recorded run at the front of its
        // entries.
        for (const FormatHistoryEntry& entry : {tidy, summary, polish})
            m_history->record(entry);
    }

    // Headings are rows of the model like the runs, so they appear in this list and count in every
    // row number the tests use.
    QStringList rowTexts() const {
        QStringList texts;
        const QAbstractItemModel* model = m_page->listView()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            texts << model->index(row, 0).data().toString();
        return texts;
    }

    // The row number counts headings too: after seed(), row 0 is "PINNED", row 1 Summary and row 7
    // Tidy. visualRect() is in viewport coordinates, so the click goes to the viewport and not to
    // the list itself; a row scrolled out of sight would give a point outside it.
    void clickRow(int row) {
        QListView* list = m_page->listView();
        const QRect box = list->visualRect(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, box.center());
    }

    // Null while no run is shown, which shownTitle() turns into an empty string, so a comparison
    // fails instead of reading through a null pointer.
    FormatHistoryDetail* detail() const { return m_page->detail(); }
    QString shownTitle() const { return detail() ? detail()->entry().formatTitle : QString(); }

    // Finds the first entry with that title. An unknown title gives a static empty entry, so the
    // returned reference stays valid and the caller's comparison fails.
    const FormatHistoryEntry& stored(const QString& title) const {
        for (const FormatHistoryEntry& entry : m_history->entries())
            if (entry.formatTitle == title)
                return entry;
        static const FormatHistoryEntry none;
        return none;
    }

private slots:
    // The clock is set before setUpCoordinator(), so what is set up there starts with the fixed
    // time. The user comes next, because the runs are kept in that user's folder.
    void init() {
        m_historyClock = [] { return kNow; };
        setUpCoordinator();
        m_history->switchUser(kUser);
        m_backs = 0;
        m_manages = 0;
    }
    // The page goes first: it was built over the store and the formats, which must still exist
    // while it is destroyed.
    void cleanup() {
        m_page.reset();
        tearDownCoordinator();
    }

    void emptyStore() {
        makePage();
        QCOMPARE(m_page->countLabel()->text(), QStringLiteral("0 results"));
        QCOMPARE(m_page->emptyListTitle(), QStringLiteral("No formats run yet"));
        QCOMPARE(m_page->emptyDetailTitle(), QStringLiteral("Nothing formatted yet"));
        QVERIFY(!m_page->clearButton()->isEnabled());
        QVERIFY(!detail());
    }

    // A pinned run is listed twice, once under "PINNED" and once under its day, so three runs give
    // eight rows while the label still says three. The first selection is the newest run, Polish,
    // although Summary stands higher in the list.
    void listsPinnedAndDaysAndSelectsTheNewest() {
        seed();
        makePage();
        QCOMPARE(m_page->countLabel()->text(), QStringLiteral("3 results"));
        QCOMPARE(rowTexts(), (QStringList{"PINNED", "Summary", "TODAY", "Polish", "YESTERDAY",
                                          "Summary", "SUNDAY, MAR 1", "Tidy"}));
        QCOMPARE(shownTitle(), QStringLiteral("Polish"));
        auto* model = static_cast<FormatHistoryListModel*>(m_page->listView()->model());
        QVERIFY(model->isSelected(stored("Polish")));
        clickRow(1);
        QCOMPARE(shownTitle(), QStringLiteral("Summary"));
        // Summary was made at 14:05 UTC the day before, hence "Yesterday" and "2:05 PM"; the last
        // part is the name of the entry's destination.
        QCOMPARE(FormatHistoryDetail::subtitle(detail()->entry(), kNow, QTimeZone::utc()),
                 QStringLiteral("Yesterday · 2:05 PM · Kate"));
    }

    // At the next midnight the day labels and the time filter move on by themselves.
    void turnsToTheNextDay() {
        seed();
        makePage();
        // 300 ms before midnight on 3 March. The page's clock reads this variable by reference, so
        // changing it below moves the page's time.
        QDateTime now(kNow.date(), QTime(23, 59, 59, 700), QTimeZone::utc());
        m_page->setClock([&now] { return now; }, QTimeZone::utc());
        choose(m_page->timeMenu(), QStringLiteral("Today"));
        QCOMPARE(m_page->countLabel()->text(), QStringLiteral("1 result"));
        // Now 00:00:00.700 on 4 March. Changing the variable tells the page nothing; the waiting
        // comparison below passes only once the page itself has noticed the new day.
        now = now.addSecs(1);
        QTRY_COMPARE(m_page->countLabel()->text(), QStringLiteral("0 results"));
        choose(m_page->timeMenu(), QStringLiteral("Any time"));
        // Rows 0 and 1 are "PINNED" and Summary, so the slice starts at row 2. Polish of 3 March
        // has become yesterday's, and Summary of 2 March has moved from "YESTERDAY" to a dated
        // heading.
        QCOMPARE(rowTexts().mid(2, 4),
                 (QStringList{"YESTERDAY", "Polish", "MONDAY, MAR 2", "Summary"}));
    }

    // The page remembers the run the user picked even while a filter hides it: another run fills
    // in, and the picked one returns once it matches again.
    void searchAndFiltersNarrowAndTheSelectionComesBack() {
        seed();
        makePage();
        clickRow(7); // Tidy
        QCOMPARE(shownTitle(), QStringLiteral("Tidy"));
        QTest::keyClicks(m_page->searchField()->lineEdit(), "  ZZZ ");
        QCOMPARE(m_page->countLabel()->text(), QStringLiteral("0 results"));
        QCOMPARE(m_page->emptyListTitle(), QStringLiteral("No matches"));
        QCOMPARE(m_page->emptyDetailTitle(), QStringLiteral("Nothing to show"));
        // Clearing acts on the whole store, not on the filtered list, so the button stays enabled
        // while nothing matches.
        QVERIFY(m_page->clearButton()->isEnabled());
        // Spaces at the ends and letter case are ignored, so this finds "tidy result", "summary
        // result" and "polish **result**" alike.
        m_page->searchField()->setText(QStringLiteral("  RESULT "));
        QCOMPARE(m_page->countLabel()->text(), QStringLiteral("3 results"));
        QCOMPARE(shownTitle(), QStringLiteral("Tidy"));

        // The search text stays in force, so the time filter narrows its three hits. Only Polish
        // is from today, and it stands in for the hidden Tidy.
        choose(m_page->timeMenu(), QStringLiteral("Today"));
        QCOMPARE(m_page->timeMenu()->text(), QStringLiteral("Today"));
        QCOMPARE(m_page->countLabel()->text(), QStringLiteral("1 result"));
        QCOMPARE(shownTitle(), QStringLiteral("Polish"));
        choose(m_page->timeMenu(), QStringLiteral("Any time"));
        QCOMPARE(shownTitle(), QStringLiteral("Tidy"));

        choose(m_page->formatMenu(), QStringLiteral("Summary"));
        QCOMPARE(m_page->formatMenu()->text(), QStringLiteral("Summary"));
        // The format filter keeps the double listing of a pinned run: one match, two headings and
        // two rows.
        QCOMPARE(rowTexts(), (QStringList{"PINNED", "Summary", "YESTERDAY", "Summary"}));
        choose(m_page->formatMenu(), QStringLiteral("All formats"));
        QCOMPARE(m_page->formatMenu()->text(), QStringLiteral("All formats"));
        QCOMPARE(m_page->countLabel()->text(), QStringLiteral("3 results"));
    }

    void pinSavesTheFile() {
        seed();
        makePage();
        const QString file = m_dir->filePath("users/" + kUser + "/format-history.json");
        m_history->flush(); // the store writes in the background
        QVERIFY(QFile::exists(file));
        // No row is clicked first: the page opens on Polish, the newest run.
        detail()->pinButton()->click();
        QVERIFY(stored("Polish").pinned);
        QCOMPARE(detail()->pinButton()->systemImage(), QStringLiteral("star.fill"));
        QCOMPARE(detail()->pinButton()->toolTip(), QStringLiteral("Unpin"));
        m_history->flush(); // the store writes in the background
        // A second store on the same folder knows only what is on disk, so it shows that the pin
        // was written and not just kept in memory.
        FormatHistoryStore reread(m_dir->path(), m_historyClock);
        reread.switchUser(kUser);
        QCOMPARE(reread.entries().constFirst().pinned, true);
        // Within "PINNED" the newer run comes first, so Polish goes above Summary.
        QCOMPARE(rowTexts().mid(0, 3), (QStringList{"PINNED", "Polish", "Summary"}));
    }

    // A second press while "Copied" still shows must not lengthen the flash. The copy itself is
    // the Markdown source, asterisks included.
    void copyFlashesForItsOwnPress() {
        seed();
        makePage();
        RectPillButton* copy = detail()->copyButton();
        // Started before the first click, so the measured time is never shorter than the flash,
        // and a slow machine cannot break the lower bound.
        QElapsedTimer clock;
        clock.start();
        copy->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("polish **result**"));
        QCOMPARE(copy->text(), QStringLiteral("Copied"));
        // The user presses again a second later, while "Copied" still shows: the input here.
        QTest::qWait(1000);
        copy->click();
        // The upper bound rests on this: had the second press restarted the flash, "Copied" would
        // last about copiedFlashMs beyond this moment.
        const qint64 secondPress = clock.elapsed();
        QCOMPARE(copy->text(), QStringLiteral("Copied"));
        QTRY_COMPARE_WITH_TIMEOUT(copy->text(), QStringLiteral("Copy result"), 10000);
        // The first press's flash ended it: not before its time, and before the second's would.
        QVERIFY(clock.elapsed() >= FormatHistoryDetail::copiedFlashMs);
        QVERIFY(clock.elapsed() < secondPress + FormatHistoryDetail::copiedFlashMs);
        QCOMPARE(copy->systemImage(), QStringLiteral("doc.on.doc"));
    }

    void insertPastesAtTheCursor() {
        seed();
        makePage();
        detail()->insertButton()->click();
        // The paste arrives through the event loop, so the test waits for it. Comparing the whole
        // list also shows that the text was pasted only once.
        QTRY_COMPARE(m_keys->pasted, QStringList{QStringLiteral("polish **result**")});
        QTRY_COMPARE(pillPhase().message(), QStringLiteral("Inserted · Ctrl+Z to undo"));
    }

    void rerunRunsOnceAtATime() {
        seed();
        makePage();
        m_fake->setApplyResult(QStringLiteral("fresh result"));
        // The delay keeps the first request open while the checks below look at the page in its
        // running state.
        m_fake->setDelay("POST", "prompt/apply", std::chrono::milliseconds(300));
        detail()->rerunButton()->click();
        QVERIFY(m_page->isRerunning());
        QVERIFY(!detail()->rerunButton()->isEnabled());
        QVERIFY(detail()->copyButton()->isEnabled());
        // A click on a disabled button does nothing in Qt, so this adds no second request; the
        // count below must stay at one.
        detail()->rerunButton()->click();
        QTRY_VERIFY(!m_page->isRerunning());
        QCOMPARE(m_fake->requests("POST", "prompt/apply").size(), 1);
        QCOMPARE(stored("Polish").resultText, QStringLiteral("fresh result"));
        // Compared as an optional, so a value that was never set fails as well as a false one.
        QCOMPARE(stored("Polish").wasRegenerated, std::optional<bool>(true));
        QCOMPARE(stored("Polish").outcome, FormatOutcome::copiedToClipboard);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("fresh result"));
        QCOMPARE(shownTitle(), QStringLiteral("Polish"));
        QVERIFY(detail()->rerunButton()->isEnabled());

        // A rerun that fails with status 500 leaves the stored result alone and enables the button
        // again, so the user can retry.
        m_fake->queueReply("POST", "prompt/apply", FakeReply::raw("down", 500));
        detail()->rerunButton()->click();
        QTRY_VERIFY(!m_page->isRerunning());
        QVERIFY(detail()->rerunButton()->isEnabled());
        QCOMPARE(stored("Polish").resultText, QStringLiteral("fresh result"));
    }

    void deleteAsksFirst() {
        seed();
        makePage();
        clickRow(7); // Tidy, selected
        // An empty text means Escape: the dialog closes and all three runs stay.
        answerNextDialog({});
        detail()->deleteButton()->click();
        QCOMPARE(m_history->entries().size(), 3);
        answerNextDialog(QStringLiteral("Delete"));
        detail()->deleteButton()->click();
        QCOMPARE(m_history->entries().size(), 2);
        // With the selected run gone, the page falls back to the newest one left.
        QCOMPARE(shownTitle(), QStringLiteral("Polish"));
        // The fallback run deleted: the selection stays as it was.
        answerNextDialog(QStringLiteral("Delete"));
        // Polish goes this time, and Summary is the only run left to show.
        detail()->deleteButton()->click();
        QCOMPARE(shownTitle(), QStringLiteral("Summary"));
    }

    // Pinning does not protect a run here: Summary is pinned and goes with the rest. An emptied
    // store looks like one that was never used, with the same title and a disabled button.
    void clearAllRemovesPinnedToo() {
        seed();
        makePage();
        answerNextDialog({});
        m_page->clearButton()->click();
        QCOMPARE(m_history->entries().size(), 3);
        answerNextDialog(QStringLiteral("Clear History"));
        m_page->clearButton()->click();
        QVERIFY(m_history->entries().isEmpty());
        QCOMPARE(m_page->emptyListTitle(), QStringLiteral("No formats run yet"));
        QVERIFY(!m_page->clearButton()->isEnabled());
    }

    void originalCollapsesAndExpands() {
        FormatHistoryEntry longOne = makeRun("Long", kNow, "r");
        // 30 lines of 40 letters, more than the collapsed box can hold, so there is something to
        // expand.
        longOne.originalText = QString(40, u'x').append(u'\n').repeated(30);
        m_history->record(longOne);
        makePage();
        OriginalTextBox* box = detail()->originalBox();
        QCOMPARE(box->height(), OriginalTextBox::collapsedHeight);
        QCOMPARE(detail()->originalToggle()->text(), QStringLiteral("Show full"));
        detail()->originalToggle()->click();
        QVERIFY(box->height() > OriginalTextBox::collapsedHeight);
        QCOMPARE(detail()->originalToggle()->text(), QStringLiteral("Collapse"));
    }

    // A file that cannot be read is kept aside, said once, and new runs are recorded.
    void unreadableFileIsSaidOnce() {
        // The store has to leave the user first, so that switching back below makes it read the
        // broken file.
        m_history->switchUser(std::nullopt);
        const QString file = m_dir->filePath("users/" + kUser + "/format-history.json");
        // Nothing has been written for this user yet, so the folder may not exist, and open() does
        // not create it.
        QDir().mkpath(QFileInfo(file).path());
        QFile broken(file);
        QVERIFY(broken.open(QIODevice::WriteOnly));
        // An array cut off in the middle of its first object, which no JSON parser accepts.
        broken.write("[{\"id\": ");
        broken.close();
        makePage();
        QVERIFY(m_page->setAsideLabel()->isHidden());
        m_history->switchUser(kUser);
        QVERIFY(!m_page->setAsideLabel()->isHidden());
        QVERIFY(m_page->setAsideLabel()->text().contains("format-history.json.corrupt-"));
        // The page has taken the notice from the store, so nothing is left to tell a second time;
        // the new page at the end therefore keeps its label hidden.
        QVERIFY(!m_history->setAsideFile());
        const QStringList kept =
            QDir(QFileInfo(file).path()).entryList({"format-history.json.corrupt-*"});
        QCOMPARE(kept.size(), 1);
        m_history->record(makeRun("Fresh", kNow, "fresh"));
        QCOMPARE(m_page->countLabel()->text(), QStringLiteral("1 result"));
        m_page.reset();
        makePage();
        QVERIFY(m_page->setAsideLabel()->isHidden());
    }

    // The second page gets no back callback, so the same key must leave the count at one.
    void escapeGoesBackOnlyWithABackButton() {
        makePage();
        // Qt shortcuts work only in the active window, so each page is activated before the key is
        // sent.
        m_page->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_page.get()));
        QTest::keyClick(m_page.get(), Qt::Key_Escape);
        QCOMPARE(m_backs, 1);
        makePage(false);
        m_page->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_page.get()));
        QTest::keyClick(m_page.get(), Qt::Key_Escape);
        QCOMPARE(m_backs, 1);
        m_page->manageButton()->click();
        QCOMPARE(m_manages, 1);
    }
};

// The test class is declared in this .cpp, so its meta-object code has to be included here, after
// the class.
QTEST_MAIN(TestFormatHistoryPage)
#include "tst_FormatHistoryPage.moc"
