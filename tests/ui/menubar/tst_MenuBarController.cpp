/*
 * Exercises the tray controller against a fake environment that supplies the phase and the menu
 * input and records the calls made on it. A phase passes through appearance() to a symbol, an
 * optional tint and a tooltip, and the controller polls the phase to keep the tray item current.
 * Clicks are imitated by emitting the tray item's activated signal, which leads to the onboarding
 * callback or to a menu. Menu tests call buildMenu() directly and look actions up by their visible
 * titles, so changing a title means changing the paths here. The icon drawings are measured
 * separately, pixel by pixel.
 */
#include "fakes/FakeMenuBarEnvironment.h"
#include "ui/SymbolIcons.h"
#include "ui/menubar/MenuBarController.h"
#include "ui/menubar/TrayIconArt.h"

#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

// Lets a phase be a column of a test table and be fetched back by type.
Q_DECLARE_METATYPE(AppPhase)

namespace {

// The menu titles used as paths below follow from these values: English is preferred, French is
// active as well, German is only listed in its group, and the mode is offline. No microphone is
// selected, so the menu names the system default, and the flag on Desk Mic makes it that default.
StatusMenuModel::Input signedIn() {
    StatusMenuModel::Input input;
    input.signedIn = true;
    input.preferredLanguage = QStringLiteral("en");
    input.activeLanguageCodes = {QStringLiteral("en"), QStringLiteral("fr")};
    input.processingMode = ProcessingMode::offline;
    input.microphones = {{"usb-1", "Desk Mic", true}};
    input.englishLanguages = {{"en", "English"}};
    input.indianLanguages = {{"hi", "Hindi"}};
    input.europeanLanguages = {{"fr", "French"}, {"de", "German"}};
    return input;
}

// The action reached by following titles through submenus.
QAction* find(QMenu& menu, const QStringList& path) {
    // Titles must match exactly, including a doubled ampersand, and if two actions share a title
    // the last one wins. The result is null for an empty path, for a title that is missing, and
    // for a middle title whose action has no submenu.
    QMenu* current = &menu;
    for (int i = 0; i < path.size(); ++i) {
        QAction* match = nullptr;
        for (QAction* action : current->actions())
            if (action->text() == path[i])
                match = action;
        // The last title returns its action without descending, so a path may also end on an
        // action that itself opens a submenu.
        if (!match || i == path.size() - 1)
            return match;
        current = match->menu();
        if (!current)
            return nullptr;
    }
    return nullptr;
}

} // namespace

// Each test makes its own environment before its controller, so the environment outlives the
// controller that refers to it.
class TestMenuBarController : public QObject {
    Q_OBJECT
private slots:
    void iconFollowsThePhase_data() {
        QTest::addColumn<AppPhase>("phase");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<bool>("tinted");
        QTest::addColumn<QString>("toolTip");
        QTest::newRow("idle") << AppPhase::idle() << "MRVMenuBarIcon" << false
                              << "Murvane — idle. Click to record.";
        QTest::newRow("recording") << AppPhase::recording() << "MRVMenuBarIcon" << true
                                   << "Murvane — recording. Click to stop.";
        QTest::newRow("uploading") << AppPhase::uploading() << "icloud.and.arrow.up" << false
                                   << "Murvane — uploading to cloud…";
        QTest::newRow("transcribing")
            << AppPhase::transcribing() << "waveform" << false << "Murvane — transcribing…";
        QTest::newRow("refining") << AppPhase::refining() << "sparkles" << false
                                  << "Murvane — refining with AI…";
        QTest::newRow("error") << AppPhase::error("Microphone unavailable")
                               << "exclamationmark.triangle" << true
                               << "Murvane — error. Click for menu.";
    }
    void iconFollowsThePhase() {
        QFETCH(AppPhase, phase);
        QFETCH(QString, symbol);
        QFETCH(bool, tinted);
        QFETCH(QString, toolTip);
        const auto look = MenuBarController::appearance(phase);
        QCOMPARE(look.symbol, symbol);
        QCOMPARE(look.tint.has_value(), tinted);
        // The tint is optional, so it is read only in the rows that expect one; the others have
        // already been checked to have none.
        if (tinted)
            QCOMPARE(*look.tint, MenuBarController::systemOrange);
        QCOMPARE(look.toolTip, toolTip);

        // The same phase now goes through a real controller. It is set before construction because
        // the constructor already draws the icon, and so no polling has to be awaited.
        FakeMenuBarEnvironment environment;
        environment.currentPhase = phase;
        MenuBarController controller(environment, {});
        QCOMPARE(controller.statusItem().toolTip(), toolTip);
        QVERIFY(!controller.statusItem().icon().isNull());
        QVERIFY(!controller.statusItem().icon().isMask());
    }

    // No X11 tray recolours a mask or tells its colours: every icon must read on the light
    // panels (LXDE, LXQt, light themes) and the dark ones alike. "Reads" here: a sixteenth of the
    // icon or more stands off the panel by a contrast ratio of 3 or more, and its glyph stands
    // off what lies around it by as much.
    void iconsReadOnLightAndDarkPanels_data() {
        // The mid grey row is the hard one, because plain white does not stand out from it. Its
        // luminance is about 0.35, which gives white a ratio of about 2.6, under the limit of 3,
        // while black reaches about 8.
        QTest::addColumn<QColor>("panel");
        QTest::newRow("light") << QColor(240, 240, 240);
        QTest::newRow("white") << QColor(Qt::white);
        QTest::newRow("mid grey") << QColor(160, 160, 160);
        QTest::newRow("dark") << QColor(48, 48, 48);
        QTest::newRow("black") << QColor(Qt::black);
    }
    void iconsReadOnLightAndDarkPanels() {
        QFETCH(QColor, panel);
        // Relative luminance as WCAG defines it: each sRGB channel is made linear first and then
        // weighted. The weights add up to 1, so black gives 0 and white gives 1.
        const auto luminance = [](const QColor& colour) {
            const auto channel = [](double value) {
                return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
            };
            return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
                   0.0722 * channel(colour.blueF());
        };
        // The lighter colour always goes on top, so the order of the arguments does not matter.
        // Equal colours give 1, and black against white gives 1.05 / 0.05 = 21.
        const auto contrast = [&](const QColor& a, const QColor& b) {
            const double x = luminance(a);
            const double y = luminance(b);
            return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
        };
        for (const AppPhase& phase :
             {AppPhase::idle(), AppPhase::recording(), AppPhase::uploading(),
              AppPhase::transcribing(), AppPhase::refining(), AppPhase::error("x")}) {
            const auto look = MenuBarController::appearance(phase);
            for (int size : {16, 22, 24}) {
                QImage shown(size, size, QImage::Format_ARGB32);
                // The panel colour is laid down first, so transparent and half-transparent parts
                // of the icon blend with it as they would in a tray.
                shown.fill(panel);
                QPainter painter(&shown);
                painter.drawImage(0, 0, TrayIconArt::image(look.symbol, look.tint, size));
                // The painter has to let go of the image before its pixels are read.
                painter.end();
                int offPanel = 0;
                int glyph = 0;
                // The top centre, one row down, serves as the colour around the glyph. The sample
                // must not fall on the glyph itself, or the count below would measure the
                // surroundings instead.
                const QColor tile = shown.pixelColor(size / 2, 1);
                for (int y = 0; y < size; ++y)
                    for (int x = 0; x < size; ++x) {
                        const QColor pixel = shown.pixelColor(x, y);
                        // The two counts are independent: a pixel can stand off the panel, off the
                        // tile, off both or off neither.
                        offPanel += contrast(pixel, panel) >= 3 ? 1 : 0;
                        glyph += contrast(pixel, tile) >= 3 ? 1 : 0;
                    }
                const QString what = look.symbol + QStringLiteral(" at %1").arg(size);
                // Integer division rounds the limit down: at sizes 16, 22 and 24 at least 16, 30
                // and 36 pixels must stand off the panel.
                QVERIFY2(offPanel >= size * size / 16, qPrintable(what));
                // The glyph is held to a twelfth of the area: 21, 40 and 48 pixels at the three
                // sizes. The message names the symbol and size, since one table row covers
                // eighteen drawings.
                QVERIFY2(glyph >= size * size / 12, qPrintable(what));
            }
        }
    }

    void tintedIconsColourOnlyTheGlyph() {
        const QImage drawn =
            SymbolIcons::pixmap("MRVMenuBarIcon", MenuBarController::systemOrange, 24).toImage();
        // The corner has to stay transparent while the centre carries the exact tint, which shows
        // that the colour goes to the glyph and not to the whole square.
        QCOMPARE(drawn.pixelColor(0, 0).alpha(), 0);
        QCOMPARE(drawn.pixelColor(12, 12), MenuBarController::systemOrange);
        // An unknown symbol name yields a null pixmap, so a caller can tell that nothing was
        // drawn.
        QVERIFY(SymbolIcons::pixmap("no.such.symbol", Qt::white, 24).isNull());
    }

    void pollRendersOnlyRealChanges() {
        FakeMenuBarEnvironment environment;
        MenuBarController controller(environment, {});
        QSignalSpy rendered(&controller, &MenuBarController::iconUpdated);
        // Waits until the controller has polled the phase three more times.
        const auto threePolls = [&] {
            // The count is taken when the wait starts, and the wait runs the event loop so that
            // the controller's timer can fire. Counting reads instead of sleeping keeps the test
            // free of the polling interval; the result is false if the reads do not come in time.
            const int reads = environment.phaseReads;
            return QTest::qWaitFor([&] { return environment.phaseReads >= reads + 3; });
        };

        QVERIFY(threePolls());
        // The spy was attached after construction, so that first drawing is not in its count.
        QCOMPARE(rendered.count(), 0); // idle was drawn at construction

        environment.currentPhase = AppPhase::recording();
        QTRY_COMPARE(rendered.count(), 1);
        QCOMPARE(controller.statusItem().toolTip(),
                 QStringLiteral("Murvane — recording. Click to stop."));

        environment.currentPhase = AppPhase::error("First");
        QTRY_COMPARE(rendered.count(), 2);
        QVERIFY(threePolls());
        QCOMPARE(rendered.count(), 2); // the same error twice renders once
        // The message is part of the comparison: another error text counts as a change although
        // the phase is still an error.
        environment.currentPhase = AppPhase::error("Second");
        QTRY_COMPARE(rendered.count(), 3);
    }

    void clickBeforeOnboardingOpensTheOnboarding() {
        FakeMenuBarEnvironment environment;
        environment.onboardingComplete = false;
        environment.input = signedIn();
        int onboarding = 0;
        // Only the onboarding callback is given; the other callbacks stay empty, as this path does
        // not need them.
        MenuBarController controller(environment, {.onOpenOnboarding = [&] { ++onboarding; }});
        // Both kinds of click must lead to the onboarding, so the counter ends at 2 and no menu
        // may be left open.
        emit controller.statusItem().activated(QSystemTrayIcon::Trigger);
        emit controller.statusItem().activated(QSystemTrayIcon::Context);
        QCOMPARE(onboarding, 2);
        QVERIFY(!controller.openMenu());
    }

    void clickAfterOnboardingOpensTheMenu() {
        FakeMenuBarEnvironment environment;
        environment.input = signedIn();
        environment.currentPhase = AppPhase::refining();
        MenuBarController controller(environment, {});
        emit controller.statusItem().activated(QSystemTrayIcon::Context);
        QVERIFY(controller.openMenu());
        QTRY_VERIFY(controller.openMenu()->isVisible());
        QAction* status = find(*controller.openMenu(), {"Refining…"});
        // The status line is information only, so it is present but disabled.
        QVERIFY(status && !status->isEnabled());
        QVERIFY(find(*controller.openMenu(), {"Cancel"}));
        controller.openMenu()->close();
        // The menu goes away through the event loop after it is closed. Waiting for that makes
        // sure the next click is answered with a new menu and not with the old one.
        QTRY_VERIFY(!controller.openMenu());

        // The input changes while the controller lives, so the next menu proves that it is built
        // from the current state and not from what was read at construction.
        environment.input.signedIn = false;
        emit controller.statusItem().activated(QSystemTrayIcon::Trigger);
        QVERIFY(find(*controller.openMenu(), {"Sign in to Murvane…"}));
        QCOMPARE(find(*controller.openMenu(), {"Quit Murvane"})->shortcut(),
                 QKeySequence("Ctrl+Q"));
    }

    void menuItemsReachTheirTargets_data() {
        QTest::addColumn<QStringList>("path");
        QTest::addColumn<QString>("call");
        // Each row pairs a path of titles with the one entry expected in the record, either a call
        // on the environment or the name of an opened window.
        QTest::newRow("toggle") << QStringList{"Start Recording"} << "toggleRecording";
        QTest::newRow("cancel") << QStringList{"Cancel"} << "cancelInFlight";
        QTest::newRow("transcripts") << QStringList{"Transcripts…"} << "transcripts";
        QTest::newRow("stats") << QStringList{"Stats…"} << "stats";
        QTest::newRow("format history") << QStringList{"Format History…"} << "formatHistory";
        QTest::newRow("settings") << QStringList{"Settings…"} << "settings";
        QTest::newRow("updates") << QStringList{"Check for Updates…"} << "checkForUpdates";
        QTest::newRow("onboarding") << QStringList{"Re-run Onboarding…"} << "onboarding";
        QTest::newRow("quit") << QStringList{"Quit Murvane"} << "quit";
        // French is active, so it sits directly in the language submenu. German is not, so the
        // next row has to go through its group.
        QTest::newRow("active language")
            << QStringList{"Language: English (en)", "French (fr)"} << "language:fr";
        QTest::newRow("grouped language")
            << QStringList{"Language: English (en)", "European languages", "German (de)"}
            << "language:de";
        // Choosing the system default clears the selection, recorded as none. The next row picks
        // the same device by name and records its identifier, so the two choices stay distinct.
        QTest::newRow("system default microphone")
            << QStringList{"Microphone: System default (Desk Mic)", "System default — Desk Mic"}
            << "microphone:none";
        QTest::newRow("a microphone")
            << QStringList{"Microphone: System default (Desk Mic)", "Desk Mic (system default)"}
            << "microphone:usb-1";
        QTest::newRow("mode") << QStringList{"Mode: Offline",
                                             "Online — fastest, cloud transcription"}
                              << "mode:online";
    }
    void menuItemsReachTheirTargets() {
        QFETCH(QStringList, path);
        QFETCH(QString, call);
        FakeMenuBarEnvironment environment;
        environment.input = signedIn();
        // One phase has to serve every row: while transcribing, the menu offers both Start
        // Recording and Cancel.
        environment.currentPhase = AppPhase::transcribing();
        // Declared before the controller because the callbacks write to it by reference.
        QStringList opened;
        MenuBarController controller(environment,
                                     {.onOpenSettings = [&] { opened << "settings"; },
                                      .onOpenOnboarding = [&] { opened << "onboarding"; },
                                      .onOpenTranscripts = [&] { opened << "transcripts"; },
                                      .onOpenStats = [&] { opened << "stats"; },
                                      .onOpenFormatHistory = [&] { opened << "formatHistory"; }});
        // The caller owns this menu and the actions found in it belong to it, so it has to stay
        // alive until the action has been triggered.
        const std::unique_ptr<QMenu> menu = controller.buildMenu();
        QAction* action = find(*menu, path);
        QVERIFY2(action, qPrintable(path.join(" > ")));
        action->trigger();
        // The two records are joined and compared as a whole, so a second call or a call to the
        // wrong target fails as surely as a missing one.
        QCOMPARE(environment.calls + opened, QStringList{call});
    }

    void anAmpersandIsShownAsWritten() {
        FakeMenuBarEnvironment environment;
        environment.input = signedIn();
        environment.input.microphones = {{"usb-1", "R&D Mic", false}};
        // Selecting the device puts its name into the submenu title as well, so both places where
        // the name appears are checked.
        environment.input.selectedMicrophoneUID = QStringLiteral("usb-1");
        MenuBarController controller(environment, {});
        const std::unique_ptr<QMenu> menu = controller.buildMenu();
        // Qt takes a single ampersand in an action's text as the mark of a mnemonic and shows a
        // doubled one as a plain character. The raw text must therefore hold two.
        QAction* microphone = find(*menu, {"Microphone: R&&D Mic", "R&&D Mic"});
        QVERIFY(microphone);
        QCOMPARE(QKeySequence::mnemonic(microphone->text()), QKeySequence());
    }

    void choicesShowTheirMarks() {
        FakeMenuBarEnvironment environment;
        environment.input = signedIn();
        MenuBarController controller(environment, {});
        const std::unique_ptr<QMenu> menu = controller.buildMenu();
        QAction* english = find(*menu, {"Language: English (en)", "English (en)"});
        // English is the preferred language and carries the mark; French is merely active and must
        // be checkable but unmarked.
        QVERIFY(english->isCheckable() && english->isChecked());
        QAction* french = find(*menu, {"Language: English (en)", "French (fr)"});
        QVERIFY(french->isCheckable() && !french->isChecked());
        QVERIFY(find(*menu, {"Mode: Offline", "Offline — runs on this computer, no internet"})
                    ->isChecked());
        QCOMPARE(find(*menu, {"Settings…"})->shortcut(), QKeySequence("Ctrl+,"));
        QCOMPARE(find(*menu, {"Transcripts…"})->shortcut(), QKeySequence("Ctrl+T"));
    }
};

QTEST_MAIN(TestMenuBarController)
#include "tst_MenuBarController.moc"
