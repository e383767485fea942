/*
 * Launches the whole application signed in on a fake service and works its formats and languages
 * settings panes with synthetic clicks and keys. init() builds a new fake service, socket and
 * AppDelegate for each test, open() brings up the settings window on one tab, and the tests
 * compare the widgets with the shared AppSettings and with the requests the fake recorded.
 * AppSettings::shared() is common to the tests, so init() writes the values they start from. Two
 * tests leave that window alone: one places a popover over a bare window, the other builds an
 * offline models card on its own fake sources.
 */
#include "app/AppSettings.h"
#include "app/FormatsPaneModel.h"
#include "fakes/AccountTestBed.h"
#include "fakes/FakeIndicModelSource.h"
#include "fakes/FakeWhisperModelSource.h"
#include "fakes/FakeWhisperRecognizer.h"
#include "platform/SingleInstance.h"
#include "transcription/IndicModelInstaller.h"
#include "transcription/LocalWhisperService.h"
#include "ui/kit/MRVButton.h"
#include "ui/kit/MRVSegment.h"
#include "ui/kit/MRVSegmentOption.h"
#include "ui/kit/SymbolButton.h"
#include "ui/settings/FormatCardList.h"
#include "ui/settings/FormatCardRow.h"
#include "ui/settings/FormatSlotCell.h"
#include "ui/settings/FormatSlotsGrid.h"
#include "ui/settings/FormatTabsBar.h"
#include "ui/settings/FormatsPane.h"
#include "ui/settings/LanguageDictateDropdown.h"
#include "ui/settings/LanguageDropdownRow.h"
#include "ui/settings/LanguagePopover.h"
#include "ui/settings/LanguagesPane.h"
#include "ui/settings/ModelBlock.h"
#include "ui/settings/OfflineModelsCard.h"
#include "ui/settings/SearchBox.h"
#include "ui/settings/SettingsWindow.h"
#include "ui/settings/SidebarRow.h"
#include "ui/shell/AppDelegate.h"
#include "ui/shell/AppWindows.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The default emoji is a JSON null, which leaves the key out of the object. A QString() argument
// becomes a JSON string, not a null, so the key is then present with empty text.
QJsonObject format(const QString& id, const QString& title, bool favourite, const QString& category,
                   const QJsonValue& emoji = QJsonValue()) {
    QJsonObject object{{QStringLiteral("_id"), id},
                       {QStringLiteral("title"), title},
                       {QStringLiteral("isFavourite"), favourite},
                       {QStringLiteral("isCustom"), false},
                       {QStringLiteral("catId"), category}};
    if (!emoji.isNull())
        object.insert(QStringLiteral("emoji"), emoji);
    return object;
}

// A model file of the pinned size that starts with the ggml magic, written sparse.
bool installWhisperModel(WhisperKitModel model) {
    // A model without an expected path gives false, so the caller's QVERIFY stops the test before
    // anything is written.
    const std::optional<QString> path = model.expectedModelFile();
    if (!path || !QDir().mkpath(QFileInfo(*path).path()))
        return false;
    QFile file(*path);
    // The chain stops at the first step that fails. resize() comes after the write: it keeps the
    // four magic bytes and only extends the file to the size the model declares.
    return file.open(QIODevice::WriteOnly) && file.write("lmgg") == 4 &&
           file.resize(model.modelFile().size);
}

} // namespace

// The formats and languages panes of a launched application signed in on the fake service,
// and the offline models card over fake model sources.
class TestFormatsAndLanguagesPanes : public QObject {
    Q_OBJECT

    std::unique_ptr<AccountTestBed> m_bed;
    // Holds the socket's directory. cleanup() leaves it, and the next init() replaces it when
    // m_instance is already gone.
    std::unique_ptr<QTemporaryDir> m_runtime;
    std::unique_ptr<SingleInstance> m_instance;
    // Built from the instance and from the bed's account and api, so it is declared last and
    // destroyed first.
    std::unique_ptr<AppDelegate> m_app;

    // The returned reference is good only while the window is open. After close() settingsWindow()
    // turns null, and the test has to call open() again.
    SettingsWindow& open(SettingsTab tab) {
        m_app->windows().showSettings(tab);
        auto* window = qobject_cast<SettingsWindow*>(m_app->windows().settingsWindow());
        window->selectTab(tab);
        return *window;
    }
    // Gives null when the window's current pane is of another type, which the callers' QVERIFY
    // catches.
    static FormatsPane* formats(SettingsWindow& window) {
        return qobject_cast<FormatsPane*>(window.pane());
    }
    // Gives null while the card is not in the list, so QTRY_VERIFY can poll it until the formats
    // have loaded.
    static FormatCardRow* card(FormatsPane& pane, const QString& id) {
        for (FormatCardRow* each : pane.cardList()->cards())
            if (each->prompt().id == id)
                return each;
        return nullptr;
    }
    // Clicks the tab once the categories are in.
    static bool chooseTab(FormatsPane& pane, const QString& title) {
        QAbstractButton* chosen = nullptr;
        // Reads the buttons afresh on every poll, because the category tabs appear only when the
        // service has answered.
        const auto find = [&] {
            for (QAbstractButton* tab : pane.tabsBar()->buttons())
                if (tab->text() == title)
                    chosen = tab;
            return chosen != nullptr;
        };
        // qWaitFor keeps the event loop running, which lets the reply with the categories come in.
        // After five seconds the result is false, and the caller reports the failure at its own
        // line.
        if (!QTest::qWaitFor(find, 5000))
            return false;
        QTest::mouseClick(chosen, Qt::LeftButton);
        return true;
    }
    // Counts the configuration saves since init(), as the fake is new for each test.
    int puts() const {
        return m_bed->fake.requestCount(QStringLiteral("PUT"), QStringLiteral("user/config"));
    }

private slots:
    void init() {
        m_bed = std::make_unique<AccountTestBed>();
        QVERIFY(m_bed->started());
        // The sign-in is stored before the application launches, so that the launch finds it and
        // reaches the signedIn state awaited below.
        QVERIFY(m_bed->storeSignIn());
        // The identifier "w" is what the formats below carry as catId. The ampersand in the title
        // shows whether the tab keeps the text as it came.
        m_bed->fake.setCategories(QJsonArray{QJsonObject{
            {"_id", "w"}, {"title", "Writing & more"}, {"identifier", "w"}, {"priority", 1}}});
        // One favourite among three formats of the same category: the opening view lists 1 card
        // and the category tab lists 3. The emoji comes in three forms: a character, an empty
        // string and no key at all.
        m_bed->fake.setPrompts(
            QJsonArray{format(QStringLiteral("p-formal"), QStringLiteral("Make formal"), true,
                              QStringLiteral("w"), QStringLiteral("🎩")),
                       format(QStringLiteral("p-html"), QStringLiteral("<b>x</b> & y"), false,
                              QStringLiteral("w"), QString()),
                       format(QStringLiteral("p-short"), QStringLiteral("Shorten"), false,
                              QStringLiteral("w"))});
        m_runtime = std::make_unique<QTemporaryDir>();
        // A socket in a fresh temporary directory keeps the test from meeting another running
        // instance.
        m_instance =
            std::make_unique<SingleInstance>(m_runtime->filePath(QStringLiteral("s.socket")));
        QVERIFY(m_instance->listen());
        AppSettings& settings = AppSettings::shared();
        settings.setCheckForUpdatesAutomatically(false);
        settings.setHasCompletedOnboarding(true);
        // languagePickerAndMode() leaves Hindi as the preferred language and as a favourite, so
        // both are put back before each test.
        settings.setPreferredLanguage(QStringLiteral("en"));
        settings.setActiveLanguageCodes({});
        m_app = std::make_unique<AppDelegate>(*m_instance, m_bed->account, m_bed->api);
        m_app->applicationDidFinishLaunching();
        QTRY_COMPARE(m_bed->account.state().kind(), AuthState::Kind::signedIn);
        // The slots are cleared only after the settings have switched to the signed-in user.
        // Cleared earlier, they would be written before the switch and user-1 could still start
        // with old ones.
        QTRY_COMPARE(settings.formatUserID(), std::optional<QString>(QStringLiteral("user-1")));
        settings.setFormatSlots(AppSettings::FormatSlots(AppSettings::formatSlotCount));
    }
    void cleanup() {
        // Reverse order of construction: the delegate goes while the instance and the account it
        // was built from still exist.
        m_app.reset();
        m_instance.reset();
        m_bed.reset();
    }

    // The library fills; a format is assigned, moved and removed by its card, the slot grid,
    // the heading and the sidebar badge following; a star goes to the service and survives
    // reopening the window.
    void formatsAssignMoveRemoveAndStar() {
        SettingsWindow& window = open(SettingsTab::formats);
        FormatsPane* pane = formats(window);
        QVERIFY(pane);
        // Compared without waiting: the heading has to be right before any format has loaded.
        QCOMPARE(pane->collectionHeading(), QStringLiteral("COLLECTION · 0 OF 9 ASSIGNED"));
        QTRY_VERIFY(card(*pane, QStringLiteral("p-formal")));
        // The pane opens on the favourites, and p-formal is the only one.
        QCOMPARE(pane->cardList()->cards().size(), 1);

        QVERIFY(chooseTab(*pane, QStringLiteral("Writing & more")));
        QTRY_COMPARE(pane->cardList()->cards().size(), 3);
        // This pointer is used until the window closes, so the list has to update the row in place
        // when its format is assigned, moved, removed or starred. Rebuilding the row would leave
        // the pointer dangling.
        FormatCardRow* shorten = card(*pane, QStringLiteral("p-short"));
        QVERIFY(shorten->assignButton());
        QCOMPARE(shorten->assignButton()->text(), QStringLiteral("Assign"));
        QTest::mouseClick(shorten->assignButton(), Qt::LeftButton);
        AppSettings& settings = AppSettings::shared();
        // Assign takes the first free slot, index 0 here. The click is delivered synchronously, so
        // the setting, the cell, the heading and the badge have to follow before it returns.
        QCOMPARE(settings.formatSlots()[0], std::optional<QString>(QStringLiteral("p-short")));
        FormatSlotCell* first = pane->slotsGrid()->cells()[0];
        QCOMPARE(first->contentText(), QStringLiteral("Shorten"));
        QCOMPARE(pane->collectionHeading(), QStringLiteral("COLLECTION · 1 OF 9 ASSIGNED"));
        auto* badgeRow = window.findChild<SidebarRow*>(QStringLiteral("mrv.settings.tab.formats"));
        QVERIFY(badgeRow);
        QCOMPARE(badgeRow->badge(), std::optional<QString>(QStringLiteral("1/9")));

        QMenu* menu = shorten->slotMenu();
        QVERIFY(menu);
        const QList<QAction*> actions = menu->actions();
        // Slot n sits at index n - 1, so "Slot 5" is action 4 and writes formatSlots()[4]. With
        // nine slots at 0 to 8 and the removal at 10, one entry is left between them.
        QCOMPARE(actions.size(), 11);
        QCOMPARE(actions[4]->text(), QStringLiteral("Slot 5 — Ctrl+Alt+5"));
        QCOMPARE(actions[10]->text(), QStringLiteral("Remove from collection"));
        actions[4]->trigger();
        // Choosing another slot moves the format: the old slot is emptied, so the format never
        // sits in two slots here.
        QCOMPARE(settings.formatSlots()[0], std::nullopt);
        QCOMPARE(settings.formatSlots()[4], std::optional<QString>(QStringLiteral("p-short")));
        QCOMPARE(pane->slotsGrid()->cells()[4]->contentText(), QStringLiteral("Shorten"));
        QCOMPARE(first->contentText(), QStringLiteral("Empty"));
        // isVisibleTo() asks whether the button would show inside its cell, whatever the state of
        // the window around it.
        QVERIFY(!first->removeButton()->isVisibleTo(first));
        // The menu is asked for again after the move, so the test does not depend on the earlier
        // menu still existing.
        shorten->slotMenu()->actions().last()->trigger();
        QCOMPARE(settings.formatSlots(), AppSettings::FormatSlots(AppSettings::formatSlotCount));
        // The card may swap its slot menu back for the Assign button a little after the setting
        // changes, hence the wait.
        QTRY_VERIFY(shorten->assignButton());
        QCOMPARE(badgeRow->badge(), std::optional<QString>(QStringLiteral("0/9")));

        QTest::mouseClick(shorten->star(), Qt::LeftButton);
        QVERIFY(
            m_bed->fake.waitForRequests(QStringLiteral("PUT"), QStringLiteral("user/config"), 1));
        QCOMPARE(shorten->star()->symbol(), QStringLiteral("star.fill"));
        window.close();
        // Waits until the old window is really gone. Otherwise open() could return it, and the
        // list would prove nothing about what the service kept.
        QTRY_VERIFY(!m_app->windows().settingsWindow());

        SettingsWindow& again = open(SettingsTab::formats);
        FormatsPane* reopened = formats(again);
        // The fresh pane again opens on the favourites, now p-formal and p-short.
        QTRY_COMPARE(reopened->cardList()->cards().size(), 2);
        QVERIFY(card(*reopened, QStringLiteral("p-short")));
        // Only the star was saved to the service. Assigning, moving and removing changed the
        // settings without a PUT to user/config, and reopening sent none either.
        QCOMPARE(puts(), 1);
    }

    // Service texts stay plain text; a search hides the tabs and tells when nothing matches.
    void plainTextsAndSearch() {
        SettingsWindow& window = open(SettingsTab::formats);
        FormatsPane* pane = formats(window);
        QVERIFY(chooseTab(*pane, QStringLiteral("Writing & more")));
        QTRY_VERIFY(card(*pane, QStringLiteral("p-html")));
        // Stays false when no label carries the exact text, so a card that strips or escapes the
        // markup fails as well. With Qt's automatic text format the tags would be taken as rich
        // text.
        bool plain = false;
        for (QLabel* label : card(*pane, QStringLiteral("p-html"))->findChildren<QLabel*>())
            if (label->text() == QStringLiteral("<b>x</b> & y"))
                plain = label->textFormat() == Qt::PlainText;
        QVERIFY(plain);
        QCOMPARE(pane->tabsBar()->buttons().last()->text(), QStringLiteral("Writing & more"));

        QTest::keyClicks(pane->searchField()->lineEdit(), QStringLiteral("zzz"));
        // The tabs go as soon as there is search text, while the message below has to wait for the
        // search to finish.
        QVERIFY(pane->tabsBar()->isHidden());
        QTRY_VERIFY(pane->emptyMessage()->isVisibleTo(pane));
        QCOMPARE(pane->emptyMessage()->text(), QStringLiteral("No formats match “zzz”."));
        QTest::mouseClick(pane->searchField()->clearButton(), Qt::LeftButton);
        QVERIFY(!pane->tabsBar()->isHidden());
        // Clearing the search returns to the category chosen before it, with 3 cards, and not to
        // the favourites, which hold 1.
        QTRY_COMPARE(pane->cardList()->cards().size(), 3);
    }

    // A trigger at the trailing end of its window opens the popover leftwards, inside the
    // window, whatever room the screen has on the right.
    void popoverStaysInsideItsWindow() {
        QWidget window;
        window.setGeometry(20, 20, 600, 500);
        auto* trigger = new QWidget(&window);
        // The trigger covers x 480 to 580 of a window 600 wide. A popover 360 wide that started at
        // 480 would end at 840, far outside; one that ends at 580 starts at 220 and fits.
        trigger->setGeometry(480, 40, 100, 30);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Declared after the window, so it is destroyed before the trigger it was given.
        LanguagePopover popover(AppSettings::shared(), trigger);
        popover.open(trigger);
        QTRY_VERIFY(popover.isVisible());
        QVERIFY2(popover.frameGeometry().right() <= window.frameGeometry().right() &&
                     popover.frameGeometry().left() >= window.frameGeometry().left(),
                 qPrintable(QStringLiteral("popover %1..%2, window %3..%4")
                                .arg(popover.frameGeometry().left())
                                .arg(popover.frameGeometry().right())
                                .arg(window.frameGeometry().left())
                                .arg(window.frameGeometry().right())));
        popover.close();
    }

    // The picker: typing filters, a heart keeps the popover open, a row chooses and closes;
    // choosing Hindi leaves only the Indic model block. The segment stores the mode.
    void languagePickerAndMode() {
        SettingsWindow& window = open(SettingsTab::languages);
        auto* pane = qobject_cast<LanguagesPane*>(window.pane());
        QVERIFY(pane);
        LanguageDictateDropdown* dropdown = pane->dropdown();
        QCOMPARE(dropdown->languageName(), QStringLiteral("English"));
        QVERIFY(pane->modelsCard()->whisperBlock()->isVisibleTo(pane));

        QTest::mouseClick(dropdown, Qt::LeftButton);
        QTRY_VERIFY(dropdown->isOpen());
        // The same popover serves both openings. The pointer is used after the first close, so
        // closing may hide the popover but must not delete it.
        LanguagePopover* popover = dropdown->popover();
        QCOMPARE(popover->size(), QSize(360, 440));
        // It opens within its window's width, and stays put while the trigger's width changes.
        QVERIFY2(popover->frameGeometry().left() >= window.frameGeometry().left() &&
                     popover->frameGeometry().right() <= window.frameGeometry().right(),
                 qPrintable(QStringLiteral("popover %1..%2, window %3..%4")
                                .arg(popover->frameGeometry().left())
                                .arg(popover->frameGeometry().right())
                                .arg(window.frameGeometry().left())
                                .arg(window.frameGeometry().right())));
        const QPoint opened = popover->pos();
        QTest::keyClicks(popover->searchBox()->lineEdit(), QStringLiteral("hin"));
        // The rows are looked up again after each change, since filtering and favourites change
        // which rows exist and old pointers may be stale.
        QList<LanguageDropdownRow*> rows = popover->content()->findChildren<LanguageDropdownRow*>();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0]->code(), QStringLiteral("hi"));
        QTest::mouseClick(rows[0]->heart(), Qt::LeftButton);
        AppSettings& settings = AppSettings::shared();
        // init() emptied the set, so the heart alone accounts for "hi".
        QCOMPARE(settings.activeLanguageCodes(), QSet<QString>{QStringLiteral("hi")});
        QVERIFY(dropdown->isOpen());
        QCOMPARE(popover->pos(), opened);
        rows = popover->content()->findChildren<LanguageDropdownRow*>();
        QCOMPARE(rows.size(), 2); // the favourite and its own group's copy
        // Clicks the copy in the language's own group: it has to choose the language just as the
        // favourite row would.
        QTest::mouseClick(rows[1], Qt::LeftButton);
        QCOMPARE(settings.preferredLanguage(), std::optional<QString>(QStringLiteral("hi")));
        QTRY_VERIFY(!dropdown->isOpen());
        QCOMPARE(dropdown->languageName(), QStringLiteral("Hindi"));
        QVERIFY(!pane->modelsCard()->whisperBlock()->isVisibleTo(pane));
        QVERIFY(pane->modelsCard()->indicBlock()->isVisibleTo(pane));
        // The search is kept for the next opening; Escape closes it.
        QCOMPARE(popover->searchBox()->text(), QStringLiteral("hin"));
        QTest::mouseClick(dropdown, Qt::LeftButton);
        QTRY_VERIFY(dropdown->isOpen());
        QCOMPARE(popover->searchBox()->text(), QStringLiteral("hin"));
        QTest::keyClick(popover->searchBox()->lineEdit(), Qt::Key_Escape);
        QTRY_VERIFY(!dropdown->isOpen());

        // init() does not set the mode, so it is set here. The segment follows the change from
        // outside, with online at index 0 and offline at index 1.
        settings.setProcessingMode(ProcessingMode::online);
        QCOMPARE(pane->modeSegment()->selection(), 0);
        QTest::mouseClick(pane->modeSegment()->options()[1], Qt::LeftButton);
        QCOMPARE(settings.processingMode(), ProcessingMode::offline);
    }

    // The card over held fake sources: the Whisper block for the language's model, its
    // download with progress and failure, an installed model on disk; the Indic block through
    // a download whose file arrives damaged.
    void modelsCardFollowsTheServices() {
        AppSettings& settings = AppSettings::shared();
        settings.setPreferredLanguage(QStringLiteral("en"));
        auto hub = std::make_shared<FakeWhisperModelSource>();
        // A held source leaves the download pending until the test calls report() or fail(), so
        // each state can be checked without a race.
        hub->setHeld(true);
        LocalWhisperService whisper(hub, std::make_shared<FakeWhisperRecognizerFactory>());
        FakeIndicModelSource source;
        source.addModelFile(QStringLiteral("model.onnx"), FakeIndicModelSource::content(3000, 7));
        source.publishManifest(false);
        // The file is served with a wrong hash, so the download runs through and fails only when
        // the content is checked.
        source.setBehaviour(QStringLiteral("model.onnx"),
                            FakeIndicModelSource::Behaviour::WrongHash);
        QTemporaryDir indicRoot;
        IndicModelInstaller installer(source.baseUrl(), indicRoot.filePath(QStringLiteral("m")));
        // Declared after the settings, the service and the installer it works with, so it is
        // destroyed before them. It is never shown; the checks read its blocks' state and not
        // their visibility.
        OfflineModelsCard card(settings, whisper, installer);

        ModelBlock* block = card.whisperBlock();
        // With no model installed, the language decides: English gets the distilled turbo model,
        // French below gets another one of about 632 MB.
        QCOMPARE(card.whisperModel(),
                 std::optional(WhisperKitModel(WhisperKitModel::distilLargeV3TurboCompressed)));
        QCOMPARE(block->badge(), QStringLiteral("On-device · ~600 MB"));
        QCOMPARE(block->state().statusText,
                 std::optional<QString>(QStringLiteral("Not installed")));
        QCOMPARE(block->actionButton()->text(), QStringLiteral("Download"));
        QTest::mouseClick(block->actionButton(), Qt::LeftButton);
        // The request reaches the source some time after the click. Reporting progress before it
        // is pending would have no download to act on.
        QTRY_COMPARE(hub->pendingCount(), 1);
        hub->report(0.429);
        QTRY_COMPARE(block->state().progress, std::optional<double>(0.429));
        // There is no button while a download runs, so it cannot be started twice from the card.
        QVERIFY(!block->actionButton());
        hub->fail(QStringLiteral("No network."));
        QTRY_COMPARE(block->state().statusText,
                     std::optional<QString>(QStringLiteral("No network.")));
        QCOMPARE(block->actionButton()->text(), QStringLiteral("Retry"));

        settings.setPreferredLanguage(QStringLiteral("fr"));
        QCOMPARE(block->badge(), QStringLiteral("On-device · ~632 MB"));
        // The file is put in place while French is chosen, so that the switch back to English
        // makes the card pick its model again and find it.
        QVERIFY(installWhisperModel(WhisperKitModel::largeV3));
        settings.setPreferredLanguage(QStringLiteral("en"));
        // An installed largeV3 now wins over the smaller model that English got above.
        QCOMPARE(card.whisperModel(), std::optional(WhisperKitModel(WhisperKitModel::largeV3)));
        QCOMPARE(block->badge(), QStringLiteral("On-device · ~3.0 GB"));
        // The failure text outlasts both language changes and the change of model.
        QCOMPARE(block->state().statusText, std::optional<QString>(QStringLiteral("No network.")));
        // The path comes from the model and not from a directory made in this test, so the file is
        // removed by hand. Left behind, it would still count as installed later.
        QFile::remove(*WhisperKitModel(WhisperKitModel::largeV3).expectedModelFile());

        ModelBlock* indic = card.indicBlock();
        QCOMPARE(indic->badge(), QStringLiteral("On-device · ~2.4 GB · 22 languages"));
        QCOMPARE(indic->actionButton()->text(), QStringLiteral("Download"));
        QTest::mouseClick(indic->actionButton(), Qt::LeftButton);
        QTRY_COMPARE(indic->state().statusTone, ModelRowState::Tone::negative);
        QCOMPARE(indic->actionButton()->text(), QStringLiteral("Retry"));
        // The failed Indic download leaves no progress on the Whisper block; the two blocks keep
        // separate states.
        QVERIFY(!block->state().progress);
    }
};

// The class is defined in a .cpp file, so its moc output has to be included here for Q_OBJECT to
// link.
QTEST_MAIN(TestFormatsAndLanguagesPanes)
#include "tst_FormatsAndLanguagesPanes.moc"
