/*
 * Checks the small text and list functions behind the settings panes, without opening a window.
 * Most tests are driven by tables: the function ending in _data adds the rows, and the test of the
 * same name runs once per row and fetches the columns by name, so names and types have to agree in
 * both. An empty optional stands for "no badge" or "nothing to add", which the tables keep apart
 * from an empty or unchanged value.
 */
#include "app/AppSettings.h"
#include "core/UserDefaults.h"
#include "ui/settings/AvatarInitials.h"
#include "ui/settings/RecordingPane.h"
#include "ui/settings/SettingsBadges.h"
#include "ui/settings/VocabularyTerms.h"

#include <QTemporaryDir>
#include <QTest>

#include <limits>
#include <optional>

using OptionalList = std::optional<QStringList>;
using OptionalText = std::optional<QString>;

// What the settings panes compute from the settings and the account: sidebar badges, the
// auto-stop text, adding and removing vocabulary terms, avatar initials.
class TestSettingsText : public QObject {
    Q_OBJECT

private slots:
    void badgesCountSlotsAndTerms_data() {
        QTest::addColumn<int>("assignedSlots");
        QTest::addColumn<QStringList>("terms");
        QTest::addColumn<OptionalText>("formats");
        QTest::addColumn<OptionalText>("vocabulary");
        // The two badges treat zero differently: formats still show "0/9", while an empty
        // vocabulary has no badge at all.
        QTest::newRow("nothing") << 0 << QStringList() << OptionalText(QStringLiteral("0/9"))
                                 << OptionalText();
        QTest::newRow("one term") << 3 << QStringList{QStringLiteral("Konark")}
                                  << OptionalText(QStringLiteral("3/9"))
                                  << OptionalText(QStringLiteral("1"));
        QTest::newRow("all slots")
            << 9 << QStringList{QStringLiteral("a"), QStringLiteral("b")}
            << OptionalText(QStringLiteral("9/9")) << OptionalText(QStringLiteral("2"));
    }
    void badgesCountSlotsAndTerms() {
        QFETCH(int, assignedSlots);
        QFETCH(QStringList, terms);
        QFETCH(OptionalText, formats);
        QFETCH(OptionalText, vocabulary);
        QTemporaryDir dir;
        // The settings are kept in a file of their own in a temporary directory, so neither the
        // shared settings nor another row's values play a part.
        UserDefaults defaults(dir.filePath(QStringLiteral("Murvane.conf")));
        AppSettings settings(defaults);
        // Slots are set only after a format user has been chosen, as they are after a sign-in.
        settings.switchFormatUser(QStringLiteral("user-1"));
        // Fills the slots from the front: 3 sets prompt-0 to prompt-2 and the badge reads "3/9".
        for (int slot = 0; slot < assignedSlots; ++slot)
            settings.setFormatSlot(slot, QStringLiteral("prompt-%1").arg(slot));
        settings.setCustomVocabulary(terms);
        QCOMPARE(SettingsBadges::badge(SettingsTab::formats, settings), formats);
        QCOMPARE(SettingsBadges::badge(SettingsTab::vocabulary, settings), vocabulary);
        for (SettingsTab other : {SettingsTab::general, SettingsTab::privacy, SettingsTab::account})
            QCOMPARE(SettingsBadges::badge(other, settings), OptionalText());
    }

    void autoStopCutsTheFraction_data() {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        const auto says = [](int n) {
            return QStringLiteral("Stop recording after %1 seconds of silence.").arg(n);
        };
        QTest::newRow("default") << 2.0 << says(2);
        // Rounding would give 3; the fraction is dropped, so 2.9 reads as 2.
        QTest::newRow("2.9 cut") << 2.9 << says(2);
        QTest::newRow("ten") << 10.0 << says(10);
        // Infinity, NaN and 1e300 have no int value, and converting them directly is undefined in
        // C++. They have to be caught before the conversion and fall back to the default of 2, as
        // a negative time does.
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << says(2);
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << says(2);
        QTest::newRow("huge") << 1e300 << says(2);
        QTest::newRow("negative") << -5.0 << says(2);
    }
    void autoStopCutsTheFraction() {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(RecordingPane::autoStopDescription(seconds), text);
    }

    void addingTermsSplitsTrimsAndSkipsKnownOnes_data() {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<OptionalList>("after");
        const QStringList none;
        QTest::newRow("comma and line feed")
            << none << QStringLiteral("alpha, beta\ngamma")
            << OptionalList(
                   {QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("gamma")});
        // Splitting at the commas gives " alpha ", an empty piece and " beta ". The pieces are
        // trimmed and the empty one is dropped.
        QTest::newRow("empty piece and spaces")
            << none << QStringLiteral(" alpha ,, beta ")
            << OptionalList(QStringList{QStringLiteral("alpha"), QStringLiteral("beta")});
        QTest::newRow("CRLF, tab, other breaks")
            << none << QStringLiteral("a\r\n\tb\tc\t\u2028d\u0085e\u000Bf\u000Cg\u2029h")
            << OptionalList(QStringList{QStringLiteral("a"), QStringLiteral("b\tc"),
                                        QStringLiteral("d"), QStringLiteral("e"),
                                        QStringLiteral("f"), QStringLiteral("g"),
                                        QStringLiteral("h")});
        // No term is left after trimming, and the result is an empty optional rather than an empty
        // list.
        QTest::newRow("only separators") << none << QStringLiteral(" ,\n , \r\n") << OptionalList();
        // A term that is already there gives back the unchanged list, not an empty optional: the
        // entry did hold a term.
        QTest::newRow("known term")
            << QStringList{QStringLiteral("Alpha")} << QStringLiteral("Alpha")
            << OptionalList(QStringList{QStringLiteral("Alpha")});
        QTest::newRow("case differs")
            << QStringList{QStringLiteral("Alpha")} << QStringLiteral("alpha")
            << OptionalList(QStringList{QStringLiteral("Alpha"), QStringLiteral("alpha")});
        // Pieces are compared with the list as it was before the entry and not with each other, so
        // both copies are added.
        QTest::newRow("repeat within entry")
            << none << QStringLiteral("delta, delta")
            << OptionalList(QStringList{QStringLiteral("delta"), QStringLiteral("delta")});
        QTest::newRow("inner spaces stay")
            << none << QStringLiteral("Adrak chai")
            << OptionalList(QStringList{QStringLiteral("Adrak chai")});
        // Trimming covers Unicode spaces too, here the no-break space and the ideographic space.
        QTest::newRow("no-break space trimmed")
            << none << QStringLiteral("\u00A0Kathakali\u3000")
            << OptionalList(QStringList{QStringLiteral("Kathakali")});
    }
    void addingTermsSplitsTrimsAndSkipsKnownOnes() {
        QFETCH(QStringList, before);
        QFETCH(QString, entry);
        QFETCH(OptionalList, after);
        QCOMPARE(VocabularyTerms::add(before, entry), after);
    }

    // The match is exact, so "Delta" stays when "delta" goes, and the remaining terms keep their
    // order.
    void removingATermRemovesEveryCopy() {
        const QStringList terms{QStringLiteral("delta"), QStringLiteral("Delta"),
                                QStringLiteral("delta"), QStringLiteral("x")};
        QCOMPARE(VocabularyTerms::remove(terms, QStringLiteral("delta")),
                 QStringList({QStringLiteral("Delta"), QStringLiteral("x")}));
    }

    void initialsFromNameElseEmail_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("initials");
        // Only the first two words count, so "studio" adds nothing.
        QTest::newRow("three words")
            << QStringLiteral("north star studio") << QString() << QStringLiteral("NS");
        // Runs of spaces give empty pieces, which are skipped and do not use up an initial.
        QTest::newRow("many spaces")
            << QStringLiteral("  test    user ") << QString() << QStringLiteral("TU");
        QTest::newRow("one word") << QStringLiteral("studio") << QString() << QStringLiteral("S");
        // Only a space separates words: "ann\tlee" is one word and gives one initial.
        QTest::newRow("tab is no separator")
            << QStringLiteral("ann\tlee") << QString() << QStringLiteral("A");
        // A name without any word counts as missing. The mail address then gives the first two
        // characters before its @ sign.
        QTest::newRow("only spaces")
            << QStringLiteral("   ") << QStringLiteral("qa@x.io") << QStringLiteral("QA");
        // With one character before the @ sign there is one initial; the sign itself is not taken.
        QTest::newRow("short mail name")
            << QString() << QStringLiteral("x@x.io") << QStringLiteral("X");
        QTest::newRow("nothing") << QString() << QString() << QStringLiteral("?");
        // The upper case of "ß" is "SS", so a single initial can grow to two letters.
        QTest::newRow("sharp s upper-cases to two")
            << QStringLiteral("ßeta") << QString() << QStringLiteral("SS");
        // The letter and its combining accent are one visible character, so the accent has to stay
        // with the "E".
        QTest::newRow("combining mark kept")
            << QStringLiteral("e\u0301lodie") << QString() << QStringLiteral("E\u0301");
        // The flag is two code points, four UTF-16 units, yet it counts as one character. The "a"
        // is the second, and the "b" is left out.
        QTest::newRow("flag is one character")
            << QString() << QStringLiteral("\U0001F1EE\U0001F1F3ab@x.io")
            << QStringLiteral("\U0001F1EE\U0001F1F3A");
    }
    void initialsFromNameElseEmail() {
        QFETCH(QString, name);
        QFETCH(QString, email);
        QFETCH(QString, initials);
        QCOMPARE(AvatarInitials::of(name, email), initials);
    }
};

QTEST_MAIN(TestSettingsText)
#include "tst_SettingsText.moc"
