/*
 * Works the formats pane of a launched application through the X server, so that focus, hover and
 * scrolling behave as they do under a user's hands. One window manager serves all the tests, while
 * init() gives each of them a new fake service, socket and AppDelegate. Input from xdotool and
 * clickOn() reaches the application through its event loop, so a test first waits for the window
 * to be active and then polls for the effect of each key or click. The results are read from the
 * widgets, the shared AppSettings and the requests the fake recorded.
 */
#include "app/AppSettings.h"
#include "app/FormatsPaneModel.h"
#include "fakes/AccountTestBed.h"
#include "platform/SingleInstance.h"
#include "support/X11TestSession.h"
#include "ui/kit/MRVButton.h"
#include "ui/kit/SymbolButton.h"
#include "ui/settings/FormatCardList.h"
#include "ui/settings/FormatCardRow.h"
#include "ui/settings/FormatSlotCell.h"
#include "ui/settings/FormatSlotsGrid.h"
#include "ui/settings/FormatsPane.h"
#include "ui/settings/SearchBox.h"
#include "ui/settings/SettingsWindow.h"
#include "ui/shell/AppDelegate.h"
#include "ui/shell/AppWindows.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace X11TestSession;

// The formats pane of a launched application on the X server, driven by real keys and clicks.
class TestFormatsPaneX11 : public QObject {
    Q_OBJECT

    std::unique_ptr<WindowManager> m_windowManager;
    // Declared in the order of construction, so that even without cleanup() the delegate would be
    // destroyed before what it was built from.
    std::unique_ptr<AccountTestBed> m_bed;
    std::unique_ptr<QTemporaryDir> m_runtime;
    std::unique_ptr<SingleInstance> m_instance;
    std::unique_ptr<AppDelegate> m_app;

    // Plain list loads use the same prompt/list address, so only requests that carry a search
    // parameter count. The test is for its presence; an empty value would count too.
    QList<RecordedRequest> searches() const {
        QList<RecordedRequest> found;
        for (const RecordedRequest& request :
             m_bed->fake.requests(QStringLiteral("GET"), QStringLiteral("prompt/list")))
            if (request.queryValue(QStringLiteral("search")))
                found.append(request);
        return found;
    }

private slots:
    void initTestCase() {
        // Started once, before any window is shown, because window activation and keyboard focus
        // on X depend on a window manager.
        m_windowManager = std::make_unique<WindowManager>();
        QVERIFY(m_windowManager->isRunning());
    }
    void cleanupTestCase() { m_windowManager.reset(); }

    void init() {
        m_bed = std::make_unique<AccountTestBed>();
        QVERIFY(m_bed->started());
        QVERIFY(m_bed->storeSignIn());
        QJsonArray prompts;
        // All three are favourites, so the opening view lists them without a tab being chosen. Two
        // of the titles contain "abc".
        for (const char* id : {"abc-1", "abc-2", "other"})
            prompts.append(QJsonObject{{"_id", id},
                                       {"title", QString::fromLatin1(id)},
                                       {"isFavourite", true},
                                       {"isCustom", false}});
        m_bed->fake.setPrompts(prompts);
        m_runtime = std::make_unique<QTemporaryDir>();
        m_instance =
            std::make_unique<SingleInstance>(m_runtime->filePath(QStringLiteral("s.socket")));
        QVERIFY(m_instance->listen());
        AppSettings::shared().setCheckForUpdatesAutomatically(false);
        AppSettings::shared().setHasCompletedOnboarding(true);
        m_app = std::make_unique<AppDelegate>(*m_instance, m_bed->account, m_bed->api);
        m_app->applicationDidFinishLaunching();
        QTRY_COMPARE(m_bed->account.state().kind(), AuthState::Kind::signedIn);
        // Waits for the sign-in first, then clears the shared slots, which an earlier test may
        // have left filled.
        AppSettings::shared().setFormatSlots(
            AppSettings::FormatSlots(AppSettings::formatSlotCount));
    }
    void cleanup() {
        m_app.reset();
        m_instance.reset();
        m_bed.reset();
    }

    // Typing "abc" sends one search, for the whole text; a click on Assign fills the
    // first slot and the slot's remove button empties it again.
    void typeSearchAssignAndRemove() {
        m_app->windows().showSettings(SettingsTab::formats);
        auto* window = qobject_cast<SettingsWindow*>(m_app->windows().settingsWindow());
        // Real keys go to whichever window is active, so nothing is typed before this one is.
        QVERIFY(QTest::qWaitForWindowActive(window));
        auto* pane = qobject_cast<FormatsPane*>(window->pane());
        QTRY_COMPARE(pane->cardList()->cards().size(), 3);

        QVERIFY(clickOn(pane->searchField()->lineEdit()));
        QTRY_VERIFY(pane->searchField()->lineEdit()->hasFocus());
        // Drops what opening the pane sent, so that only the requests caused by typing are
        // counted.
        m_bed->fake.clearRequests();
        // The keys come about 60 ms apart. To send a single search the pane has to hold each load
        // back longer than that, so that "a" and "ab" are replaced before their delay runs out.
        QVERIFY(xdotool({"type", "--delay", "60", "abc"}));
        QTRY_COMPARE(searches().size(), 1);
        QCOMPARE(searches()[0].queryValue(QStringLiteral("search")),
                 std::optional<QString>(QStringLiteral("abc")));
        QTRY_COMPARE(pane->cardList()->cards().size(), 2);
        // Nothing more is on its way: no load waits for its delay, and what was sent arrived.
        QVERIFY(!pane->model().isLoadScheduled() && !pane->model().isLoadingPrompts());
        m_bed->fake.drain(m_bed->api);
        // Counted again after the drain: a late second search would make this 2.
        QCOMPARE(searches().size(), 1);

        FormatCardRow* card = pane->cardList()->cards().first();
        QVERIFY(clickOn(card->assignButton()));
        // The expected id is read from the card, so the test does not depend on which of the two
        // matches comes first.
        QTRY_COMPARE(AppSettings::shared().formatSlots()[0],
                     std::optional<QString>(card->prompt().id));
        FormatSlotCell* slot = pane->slotsGrid()->cells().first();
        QVERIFY(clickOn(slot));
        // The click put the pointer on the cell, which brings out its remove button. The button is
        // clicked only once it is fully opaque.
        QTRY_COMPARE(slot->removeButton()->opacity(), 1.0);
        QVERIFY(clickOn(slot->removeButton()));
        QTRY_COMPARE(AppSettings::shared().formatSlots()[0], std::nullopt);
    }

    // A real click on Assign far down a long list fills one slot and leaves the list where it
    // is: the card's slot capsule takes the focus, and the next card's button does not come
    // under the pointer.
    void assignKeepsTheListStill() {
        QJsonArray prompts;
        for (int i = 0; i < 40; ++i)
            prompts.append(QJsonObject{{"_id", QStringLiteral("many-%1").arg(i)},
                                       {"title", QStringLiteral("Format %1").arg(i)},
                                       {"isFavourite", true},
                                       {"isCustom", false}});
        // Replaces the three formats from init() before the pane opens, so that its load brings
        // all 40.
        m_bed->fake.setPrompts(prompts);
        m_app->windows().showSettings(SettingsTab::formats);
        auto* window = qobject_cast<SettingsWindow*>(m_app->windows().settingsWindow());
        QVERIFY(QTest::qWaitForWindowActive(window));
        auto* pane = qobject_cast<FormatsPane*>(window->pane());
        QTRY_COMPARE(pane->cardList()->cards().size(), 40);

        FormatCardRow* card = pane->cardList()->cards()[20];
        QWidget* viewport = pane->scrollArea()->viewport();
        QScrollBar* bar = pane->scrollArea()->verticalScrollBar();
        // Scrolls until the card's top lies 70 pixels above the lower edge of the viewport. With
        // the bar at 0, the card at y 1600 and a viewport 500 high, the value is 1600 - 430 =
        // 1170, which leaves the card at 430. So near the edge, a list that scrolls after the
        // focus would visibly move.
        bar->setValue(bar->value() + card->mapTo(viewport, QPoint()).y() -
                      (viewport->height() - 70));
        const QWidget* assign = card->assignButton();
        QTRY_VERIFY(viewport->rect().contains(assign->mapTo(viewport, assign->rect().center())));
        // Read only after the button's centre is inside the viewport, when the scrolling meant by
        // the test is over.
        const int scrolled = bar->value();
        QVERIFY(clickOn(card->assignButton()));
        QTRY_COMPARE(AppSettings::shared().formatSlots()[0],
                     std::optional<QString>(card->prompt().id));
        QGuiApplication::sync(); // the layout and focus changes the click set off are done
        QCOMPARE(bar->value(), scrolled);
        // Qt passes the focus on when the focused widget is hidden, and a scroll area can follow
        // it. The control that replaces the Assign button has to take the focus itself to prevent
        // that.
        QVERIFY(card->assignControl()->hasFocus());
        // A second filled slot would mean that another card's button had received the click as
        // well.
        QCOMPARE(AppSettings::shared().formatSlots()[1], std::nullopt);
    }
};

QTEST_MAIN(TestFormatsPaneX11)
#include "tst_FormatsPaneX11.moc"
