/*
 * Checks the tray menu as plain data, without showing a menu. signedInInput() supplies a complete
 * input, a test changes the one or two fields it is about, and StatusMenuModel turns the input
 * into a tree of items. describe() flattens one level of that tree into strings, so a whole menu
 * is compared with a readable list, including order, separators, ticks and disabled rows. Commands
 * and values do not appear in those strings and are checked separately.
 */
#include "app/StatusMenuModel.h"

#include <QTest>

using Input = StatusMenuModel::Input;
using Item = StatusMenuItem;

Q_DECLARE_METATYPE(AppPhase)
Q_DECLARE_METATYPE(ProcessingMode)

namespace {

// One line per item: "---" for a separator, "title >" for a submenu, "(title)" when disabled,
// "title ✓" when checked, "[key]" appended for a key.
QStringList describe(const std::vector<Item>& items) {
    QStringList lines;
    for (const Item& item : items) {
        if (item.kind == Item::Kind::separator) {
            lines << QStringLiteral("---");
            continue;
        }
        // The brackets go round the title alone. The marks follow in a fixed order, first " >",
        // then " ✓", then the key, and the expected strings must keep to it.
        QString line = item.enabled ? item.title : QLatin1Char('(') + item.title + QLatin1Char(')');
        if (item.kind == Item::Kind::submenu)
            line += QStringLiteral(" >");
        if (item.checked)
            line += QStringLiteral(" ✓");
        if (!item.key.isEmpty())
            line += QStringLiteral(" [") + item.key + QLatin1Char(']');
        lines << line;
    }
    return lines;
}

// The baseline for the tests: signed in, online, English preferred and the only active language,
// no microphone chosen. The expected texts below depend on these names and on the order of these
// lists.
Input signedInInput(const AppPhase& phase = AppPhase::idle()) {
    Input input;
    input.signedIn = true;
    input.phase = phase;
    input.preferredLanguage = QStringLiteral("en");
    input.activeLanguageCodes = {QStringLiteral("en")};
    input.processingMode = ProcessingMode::online;
    // The last field marks the system's default microphone, which is why "Built-in Audio" appears
    // in the "System default" texts.
    input.microphones = {{"usb-1", "Desk Mic", false}, {"builtin", "Built-in Audio", true}};
    input.englishLanguages = {{"en", "English"}};
    // Deliberately not in alphabetical order, so sorting by name can be told apart from keeping
    // the list's order.
    input.indianLanguages = {{"hi", "Hindi"}, {"ta", "Tamil"}, {"bn", "Bengali"}};
    input.europeanLanguages = {{"es", "Spanish"}, {"fr", "French"}, {"de", "German"}};
    return input;
}

// Matches by prefix and returns the first hit, or null if there is none. The pointer leads into
// the given vector, so that vector must outlive it.
const Item* findSubmenu(const std::vector<Item>& items, const QString& prefix) {
    for (const Item& item : items)
        if (item.kind == Item::Kind::submenu && item.title.startsWith(prefix))
            return &item;
    return nullptr;
}

} // namespace

class TestStatusMenuModel : public QObject {
    Q_OBJECT
private slots:
    // The phase decides three things: the disabled status line, the wording of the toggle and
    // whether Cancel is there. Only recording turns the toggle into "Stop Recording", and only
    // transcribing and refining offer Cancel, so uploading has none.
    void signedInMenuFollowsThePhase_data() {
        QTest::addColumn<AppPhase>("phase");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("toggle");
        QTest::addColumn<bool>("offersCancel");
        QTest::newRow("idle") << AppPhase::idle() << "Idle"
                              << "Start Recording" << false;
        QTest::newRow("recording") << AppPhase::recording() << "Recording…"
                                   << "Stop Recording" << false;
        QTest::newRow("uploading") << AppPhase::uploading() << "Uploading…"
                                   << "Start Recording" << false;
        QTest::newRow("transcribing") << AppPhase::transcribing() << "Transcribing…"
                                      << "Start Recording" << true;
        QTest::newRow("refining") << AppPhase::refining() << "Refining…"
                                  << "Start Recording" << true;
        QTest::newRow("error") << AppPhase::error("Microphone unavailable")
                               << "Error: Microphone unavailable"
                               << "Start Recording" << false;
    }
    void signedInMenuFollowsThePhase() {
        QFETCH(AppPhase, phase);
        QFETCH(QString, status);
        QFETCH(QString, toggle);
        QFETCH(bool, offersCancel);
        QStringList expected{QLatin1Char('(') + status + QLatin1Char(')'), "---", toggle};
        // Cancel comes directly after the toggle, inside the same group, so it is added before the
        // next separator.
        if (offersCancel)
            expected << "Cancel";
        // This part is the same in every phase. The three submenu titles come from the baseline
        // input: language "en", no chosen microphone with "Built-in Audio" as the default, and
        // online mode.
        expected << "---"
                 << "Language: English (en) >"
                 << "Microphone: System default (Built-in Audio) >"
                 << "Mode: Online >"
                 << "---"
                 << "Transcripts… [t]"
                 << "Stats…"
                 << "Format History…"
                 << "Settings… [,]"
                 << "Check for Updates…"
                 << "Re-run Onboarding…"
                 << "---"
                 << "Quit Murvane [q]";
        QCOMPARE(describe(StatusMenuModel::build(signedInInput(phase))), expected);
    }

    void signedOutMenuIsSignInAndQuit() {
        // A phase of recording is passed on purpose: when signed out, neither the status line nor
        // the recording toggle may appear, whatever the phase.
        Input input = signedInInput(AppPhase::recording());
        input.signedIn = false;
        const std::vector<Item> menu = StatusMenuModel::build(input);
        QCOMPARE(describe(menu), QStringList({"Sign in to Murvane…", "---", "Quit Murvane [q]"}));
        QCOMPARE(menu.front().command, StatusMenuCommand::signIn);
        QCOMPARE(menu.back().command, StatusMenuCommand::quit);
    }

    // Active languages come first, sorted by name, then a separator, then English if it is not
    // active, then the groups. The separator is left out when nothing is active, and a group is
    // left out when all its languages are active.
    void languageSubmenu_data() {
        QTest::addColumn<QStringList>("active");
        QTest::addColumn<QString>("preferred");
        QTest::addColumn<QStringList>("expected");
        // French is both active and preferred, so it gets the tick in the top part. Each group
        // still has inactive languages and therefore stays.
        QTest::newRow("en and fr active, fr preferred")
            << QStringList{"en", "fr"} << "fr"
            << QStringList{"English (en)", "French (fr) ✓", "---", "Indian languages >",
                           "European languages >"};
        // The tick follows the preferred code and not the active set: English is ticked although
        // no language is active.
        QTest::newRow("nothing active")
            << QStringList{} << "en"
            << QStringList{"English (en) ✓", "Indian languages >", "European languages >"};
        // English is not active here, so it moves below the separator, ahead of the groups.
        QTest::newRow("hindi active, sorted by name")
            << QStringList{"hi", "de", "bn"} << "hi"
            << QStringList{"Bengali (bn)", "German (de)",        "Hindi (hi) ✓",        "---",
                           "English (en)", "Indian languages >", "European languages >"};
        // With hi, ta and bn all active the Indian group would be empty and disappears. The
        // preferred code "xx" matches no language, so no row has a tick.
        QTest::newRow("every indian language active")
            << QStringList{"en", "hi", "ta", "bn"} << "xx"
            << QStringList{"Bengali (bn)", "English (en)", "Hindi (hi)",
                           "Tamil (ta)",   "---",          "European languages >"};
    }
    void languageSubmenu() {
        QFETCH(QStringList, active);
        QFETCH(QString, preferred);
        QFETCH(QStringList, expected);
        Input input = signedInInput();
        // A QSet has no order of its own, so the order of the active rows can only come from the
        // builder.
        input.activeLanguageCodes = QSet<QString>(active.cbegin(), active.cend());
        input.preferredLanguage = preferred;
        const Item submenu = StatusMenuModel::buildLanguageSubmenu(input);
        QCOMPARE(describe(submenu.children), expected);
        // Separators and group submenus are passed over; each language row at this level must
        // carry the command that selects it.
        for (const Item& item : submenu.children)
            if (item.kind == Item::Kind::action)
                QCOMPARE(item.command, StatusMenuCommand::selectLanguage);
    }

    void languageGroupsLeaveOutActiveCodes() {
        Input input = signedInInput();
        input.activeLanguageCodes = {"en", "fr"};
        input.preferredLanguage = "de";
        const Item submenu = StatusMenuModel::buildLanguageSubmenu(input);
        const Item* european = findSubmenu(submenu.children, "European languages");
        QVERIFY(european);
        // French is active and so missing from the group. Spanish before German is the order of
        // the input list, which shows that groups are not sorted by name as the active rows are.
        // German is ticked because it is preferred, though not active.
        QCOMPARE(describe(european->children), QStringList({"Spanish (es)", "German (de) ✓"}));
        // The row carries the bare code, not the title shown to the user.
        QCOMPARE(european->children.back().value, std::optional<QString>("de"));
        const Item* indian = findSubmenu(submenu.children, "Indian languages");
        QVERIFY(indian);
        QCOMPARE(indian->children.size(), std::size_t(3));
    }

    // An absent and an empty preference read the same, "Not set". A code found in the language
    // lists gives "Name (code)", and one that is in none of them is shown as it is.
    void languageLine_data() {
        QTest::addColumn<std::optional<QString>>("preferred");
        QTest::addColumn<QString>("display");
        QTest::newRow("absent") << std::optional<QString>() << "Not set";
        QTest::newRow("empty") << std::optional<QString>("") << "Not set";
        QTest::newRow("known") << std::optional<QString>("ta") << "Tamil (ta)";
        QTest::newRow("unknown code") << std::optional<QString>("tlh") << "tlh";
    }
    void languageLine() {
        QFETCH(std::optional<QString>, preferred);
        QFETCH(QString, display);
        Input input = signedInInput();
        input.preferredLanguage = preferred;
        QCOMPARE(StatusMenuModel::currentLanguageDisplay(input), display);
    }

    // Covers the submenu's title and its rows together, as both depend on whether the chosen
    // microphone is among those present.
    void microphoneSubmenu_data() {
        QTest::addColumn<bool>("withMicrophones");
        QTest::addColumn<std::optional<QString>>("selected");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("expected");
        // Without microphones there is no default name to add, and the separator and the device
        // rows are gone too.
        QTest::newRow("no microphones, no selection")
            << false << std::optional<QString>() << "Microphone: System default"
            << QStringList{"System default ✓"};
        QTest::newRow("system default chosen")
            << true << std::optional<QString>() << "Microphone: System default (Built-in Audio)"
            << QStringList{"System default — Built-in Audio ✓", "---", "Desk Mic",
                           "Built-in Audio (system default)"};
        QTest::newRow("a microphone chosen")
            << true << std::optional<QString>("usb-1") << "Microphone: Desk Mic"
            << QStringList{"System default — Built-in Audio", "---", "Desk Mic ✓",
                           "Built-in Audio (system default)"};
        // The stored choice "gone" matches no microphone. The title then says that the default is
        // used, no row is ticked, not even the default one, and a disabled warning closes the
        // list.
        QTest::newRow("chosen microphone unplugged")
            << true << std::optional<QString>("gone")
            << "Microphone: Unavailable — falling back to default"
            << QStringList{"System default — Built-in Audio",
                           "---",
                           "Desk Mic",
                           "Built-in Audio (system default)",
                           "---",
                           "(⚠ Selected mic isn't currently connected)"};
    }
    void microphoneSubmenu() {
        QFETCH(bool, withMicrophones);
        QFETCH(std::optional<QString>, selected);
        QFETCH(QString, line);
        QFETCH(QStringList, expected);
        Input input = signedInInput();
        if (!withMicrophones)
            input.microphones.clear();
        input.selectedMicrophoneUID = selected;
        const Item submenu = StatusMenuModel::buildMicrophoneSubmenu(input);
        QCOMPARE(submenu.title, line);
        QCOMPARE(describe(submenu.children), expected);
        // The default row has no value, the same as an input in which no microphone is selected.
        QCOMPARE(submenu.children.front().value, std::nullopt);
    }

    // The title uses the short name of the mode while the rows use the long description. Both rows
    // are there in either mode and only the tick moves.
    void modeSubmenuMarksTheCurrentMode_data() {
        QTest::addColumn<ProcessingMode>("mode");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("offline") << ProcessingMode::offline << "Mode: Offline"
                                 << QStringList{"Offline — runs on this computer, no internet ✓",
                                                "Online — fastest, cloud transcription"};
        QTest::newRow("online") << ProcessingMode::online << "Mode: Online"
                                << QStringList{"Offline — runs on this computer, no internet",
                                               "Online — fastest, cloud transcription ✓"};
    }
    void modeSubmenuMarksTheCurrentMode() {
        QFETCH(ProcessingMode, mode);
        QFETCH(QString, line);
        QFETCH(QStringList, expected);
        Input input = signedInInput();
        input.processingMode = mode;
        const Item submenu = StatusMenuModel::buildProcessingModeSubmenu(input);
        QCOMPARE(submenu.title, line);
        QCOMPARE(describe(submenu.children), expected);
        // The values are fixed by position, offline first, and do not depend on the current mode.
        QCOMPARE(submenu.children[0].value, std::optional<QString>("offline"));
        QCOMPARE(submenu.children[1].value, std::optional<QString>("online"));
    }
};

QTEST_GUILESS_MAIN(TestStatusMenuModel)
#include "tst_StatusMenuModel.moc"
