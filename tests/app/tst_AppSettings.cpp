/*
 * Checks the settings against a real INI file, so that what is written, what is left out and what
 * survives a restart can each be seen. Every test builds its own `Store`, which owns the temporary
 * folder, the `UserDefaults` on the file and the `AppSettings` on top of it. Values are planted
 * with `put()` before `open()`; the test then calls setters or switches the format user, and
 * `raw()` and `has()` look into the file past the settings object. `reopen()` rebuilds both
 * layers, so a reference from an earlier `open()` is dead afterwards.
 */
#include "app/AppSettings.h"
#include "core/UserDefaults.h"

#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// A preferences file in a temporary folder; `reopen()` stands for a restart.
struct Store {
    // The order of these members matters: `path` needs `dir` and `defaults` needs `path`.
    // Destruction runs backwards, so the settings go before the defaults they were built on, and
    // the folder is removed last.
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("Murvane.conf"));
    std::unique_ptr<UserDefaults> defaults = std::make_unique<UserDefaults>(path);
    // Null until `open()`, so that a test can plant values before the settings first read them.
    std::unique_ptr<AppSettings> settings;

    // The returned reference is valid until the next `open()` or `reopen()`, which destroys the
    // object behind it.
    AppSettings& open() {
        settings = std::make_unique<AppSettings>(*defaults);
        return *settings;
    }
    // The old settings are dropped before the defaults under them are replaced, and the sync in
    // between puts pending writes into the file that the new `UserDefaults` reads.
    AppSettings& reopen() {
        settings.reset();
        defaults->sync();
        defaults = std::make_unique<UserDefaults>(path);
        return open();
    }
    // Call this before `open()` only: it replaces `defaults`, and settings that are already open
    // were built on the old object. The replacement makes the new value visible to the settings
    // opened next.
    void put(const QString& key, const QVariant& value) {
        QSettings raw(path, QSettings::IniFormat);
        raw.setValue(key, value);
        raw.sync();
        defaults = std::make_unique<UserDefaults>(path);
    }
    // Syncs first, since a value just assigned may still be waiting in memory. A missing key gives
    // an invalid QVariant, and callers convert the result because INI values can come back as
    // text.
    QVariant raw(const QString& key) {
        defaults->sync();
        return QSettings(path, QSettings::IniFormat).value(key);
    }
    // Tells a stored value from a registered default, which a getter of the settings cannot do.
    bool has(const QString& key) {
        defaults->sync();
        return QSettings(path, QSettings::IniFormat).contains(key);
    }
};

// A QSet has no defined order, so sets are compared as sorted lists: {"en", "de"} becomes "de",
// "en".
QStringList sortedList(const QSet<QString>& set) {
    QStringList list(set.cbegin(), set.cend());
    list.sort();
    return list;
}

// The value of one setting in a comparable form.
QVariant read(const AppSettings& s, const QString& name) {
    // Enums are compared by their stored text, so the table rows can hold the same strings as the
    // file.
    if (name == "outputMode")
        return SettingsEnums::rawValue(s.outputMode());
    if (name == "processingMode")
        return SettingsEnums::rawValue(s.processingMode());
    if (name == "triggerStyle")
        return SettingsEnums::rawValue(s.triggerStyle());
    if (name == "autoDeleteAudio")
        return SettingsEnums::rawValue(s.autoDeleteAudio());
    // The marker keeps an unset optional apart from one that holds an empty string.
    if (name == "preferredLanguage")
        return s.preferredLanguage().value_or("<nil>");
    if (name == "selectedMicrophoneUID")
        return s.selectedMicrophoneUID().value_or("<nil>");
    if (name == "spokenLanguageGroups")
        return sortedList(s.spokenLanguageGroups());
    if (name == "activeLanguageCodes")
        return sortedList(s.activeLanguageCodes());
    // Everything else goes through the Qt property of the same name. A misspelt name yields an
    // invalid QVariant, which fails the comparison with the expected value.
    return s.property(name.toLatin1().constData());
}

// `index` counts from zero and must be below `formatSlotCount`; the other slots stay unset.
AppSettings::FormatSlots slotsWith(int index, const QString& id) {
    AppSettings::FormatSlots values(AppSettings::formatSlotCount, std::nullopt);
    values[index] = id;
    return values;
}

// The state expected after a sign-out, for a new user and for stored slots that cannot be read.
const AppSettings::FormatSlots noSlots(AppSettings::formatSlotCount, std::nullopt);

} // namespace

// The tests share no members, so they can run alone or in any order.
class TestAppSettings : public QObject {
    Q_OBJECT
private slots:
    // Expected values are in the form `read()` returns: enum text, sorted lists and "<nil>" for an
    // unset optional.
    void freshStore_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("outputMode") << "outputMode" << QVariant("pasteAtCursor");
        QTest::newRow("refineWithLLM") << "refineWithLLM" << QVariant(true);
        QTest::newRow("preferredLanguage") << "preferredLanguage" << QVariant("en");
        QTest::newRow("processingMode") << "processingMode" << QVariant("offline");
        QTest::newRow("localWhisperModel")
            << "localWhisperModel" << QVariant("openai_whisper-large-v3-v20240930_turbo_632MB");
        QTest::newRow("activeLanguageCodes")
            << "activeLanguageCodes" << QVariant(QStringList{"en"});
        QTest::newRow("customVocabulary") << "customVocabulary" << QVariant(QStringList{});
        QTest::newRow("selectedMicrophoneUID") << "selectedMicrophoneUID" << QVariant("<nil>");
        QTest::newRow("autoStopSilenceSeconds") << "autoStopSilenceSeconds" << QVariant(2.0);
        QTest::newRow("triggerStyle") << "triggerStyle" << QVariant("oneShortcut");
        QTest::newRow("autoDeleteAudio") << "autoDeleteAudio" << QVariant("never");
        QTest::newRow("escToCancelEnabled") << "escToCancelEnabled" << QVariant(true);
        // The row label is shortened here and for the notification row; the second column is what
        // `read()` and `has()` look up.
        QTest::newRow("checkForUpdates") << "checkForUpdatesAutomatically" << QVariant(true);
        QTest::newRow("hasCompletedOnboarding") << "hasCompletedOnboarding" << QVariant(false);
        QTest::newRow("playSoundOnComplete") << "playSoundOnComplete" << QVariant(true);
        QTest::newRow("showNotification") << "showNotificationOnComplete" << QVariant(false);
        QTest::newRow("menuBarIconEnabled") << "menuBarIconEnabled" << QVariant(true);
        QTest::newRow("spokenLanguageGroups") << "spokenLanguageGroups" << QVariant(QStringList{});
    }
    void freshStore() {
        QFETCH(QString, name);
        QFETCH(QVariant, expected);
        Store store;
        // The read comes before the look into the file, so a getter that stored its default would
        // be noticed too.
        QCOMPARE(read(store.open(), name), expected);
        QVERIFY(!store.has(name)); // registered defaults are never written
    }

    // Each row plants raw values and names the setting to read; it need not be the one planted, as
    // some settings are derived from others.
    void storedValuesAndFallbacks_data() {
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("online") << QVariantMap{{"processingMode", "online"}} << "processingMode"
                                << QVariant("online");
        // Stored enum text is matched with its case, so "Online" is unknown and gives the fallback
        // offline.
        QTest::newRow("Online other case")
            << QVariantMap{{"processingMode", "Online"}} << "processingMode" << QVariant("offline");
        QTest::newRow("cloud") << QVariantMap{{"processingMode", "cloud"}} << "processingMode"
                               << QVariant("offline");
        QTest::newRow("clipboardOnly") << QVariantMap{{"outputMode", "clipboardOnly"}}
                                       << "outputMode" << QVariant("clipboardOnly");
        QTest::newRow("unknown output mode") << QVariantMap{{"outputMode", "ClipboardOnly"}}
                                             << "outputMode" << QVariant("pasteAtCursor");
        // An unknown model does not give the value of a fresh store: the fallback is the plain
        // turbo model, while a missing key gives the dated 632MB one.
        QTest::newRow("unknown model")
            << QVariantMap{{"localWhisperModel", "whisper-huge"}} << "localWhisperModel"
            << QVariant("openai_whisper-large-v3_turbo");
        QTest::newRow("known model") << QVariantMap{{"localWhisperModel", "openai_whisper-base"}}
                                     << "localWhisperModel" << QVariant("openai_whisper-base");
        // Zero and negative durations count as unset and read as 2.0, while 3.5 is kept.
        QTest::newRow("silence zero") << QVariantMap{{"autoStopSilenceSeconds", 0.0}}
                                      << "autoStopSilenceSeconds" << QVariant(2.0);
        QTest::newRow("silence negative") << QVariantMap{{"autoStopSilenceSeconds", -1.5}}
                                          << "autoStopSilenceSeconds" << QVariant(2.0);
        QTest::newRow("silence set") << QVariantMap{{"autoStopSilenceSeconds", 3.5}}
                                     << "autoStopSilenceSeconds" << QVariant(3.5);
        QTest::newRow("vocabulary") << QVariantMap{{"customVocabulary", QStringList{"Qt", "MRV"}}}
                                    << "customVocabulary" << QVariant(QStringList{"Qt", "MRV"});
        // One element that is not a string empties the whole list; "a" is not rescued.
        QTest::newRow("vocabulary with a non-string")
            << QVariantMap{{"customVocabulary", QVariantList{"a", QVariantMap{{"x", 3}}}}}
            << "customVocabulary" << QVariant(QStringList{});
        // Unlike the vocabulary, this list loses only the unknown element: "other" goes, "indian"
        // stays.
        QTest::newRow("groups skip unknown")
            << QVariantMap{{"spokenLanguageGroups", QStringList{"indian", "other"}}}
            << "spokenLanguageGroups" << QVariant(QStringList{"indian"});
        // An empty list of codes falls back to the preferred language, so "fr" gives {"fr"}.
        QTest::newRow("codes from language")
            << QVariantMap{{"activeLanguageCodes", QStringList{}}, {"preferredLanguage", "fr"}}
            << "activeLanguageCodes" << QVariant(QStringList{"fr"});
        QTest::newRow("codes merge duplicates")
            << QVariantMap{{"activeLanguageCodes", QStringList{"de", "en", "de"}}}
            << "activeLanguageCodes" << QVariant(QStringList{"de", "en"});
        // No codes are stored here, and the fallback to the preferred language finds an empty
        // string. The result is an empty set, not a set with one empty code.
        QTest::newRow("codes empty language") << QVariantMap{{"preferredLanguage", ""}}
                                              << "activeLanguageCodes" << QVariant(QStringList{});
        QTest::newRow("trigger") << QVariantMap{{"triggerStyle", "twoShortcuts"}} << "triggerStyle"
                                 << QVariant("twoShortcuts");
        QTest::newRow("auto delete") << QVariantMap{{"autoDeleteAudio", "after30Days"}}
                                     << "autoDeleteAudio" << QVariant("after30Days");
        QTest::newRow("auto delete unknown") << QVariantMap{{"autoDeleteAudio", "sometimes"}}
                                             << "autoDeleteAudio" << QVariant("never");
        QTest::newRow("bool false")
            << QVariantMap{{"refineWithLLM", false}} << "refineWithLLM" << QVariant(false);
        // Text that is no boolean reads as false. That is neither the default of this setting,
        // true, nor what QVariant's own conversion makes of "banana", which is also true.
        QTest::newRow("bool garbage") << QVariantMap{{"escToCancelEnabled", "banana"}}
                                      << "escToCancelEnabled" << QVariant(false);
        QTest::newRow("microphone") << QVariantMap{{"selectedMicrophoneUID", "alsa_input.usb"}}
                                    << "selectedMicrophoneUID" << QVariant("alsa_input.usb");
    }
    void storedValuesAndFallbacks() {
        QFETCH(QVariantMap, stored);
        QFETCH(QString, name);
        QFETCH(QVariant, expected);
        Store store;
        // All values are in the file before `open()` below, as `put()` requires.
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            store.put(it.key(), it.value());
        QCOMPARE(read(store.open(), name), expected);
    }

    // Follows three settings through equal and changed assignments, then restarts to see what was
    // really stored.
    void everyAssignmentWritesButOnlyChangesNotify() {
        Store store;
        AppSettings& settings = store.open();
        QSignalSpy changed(&settings, &AppSettings::escToCancelEnabledChanged);
        // True is already the default, so no signal is sent, yet the key must appear in the file:
        // an explicit choice is stored even when it equals the default.
        settings.setEscToCancelEnabled(true);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(store.raw("escToCancelEnabled").toBool(), true);
        settings.setEscToCancelEnabled(false);
        QCOMPARE(changed.count(), 1);

        QSignalSpy codes(&settings, &AppSettings::activeLanguageCodesChanged);
        // {"en"} equals the value derived from the preferred language, so this assignment is
        // silent as well.
        settings.setActiveLanguageCodes({"en"});
        QCOMPARE(codes.count(), 0);
        settings.setActiveLanguageCodes({"de", "en"});
        QCOMPARE(codes.count(), 1);
        // The list is compared without sorting, so the setter has to write the codes in sorted
        // order although it receives a set.
        QCOMPARE(store.raw("activeLanguageCodes").toStringList(), (QStringList{"de", "en"}));

        settings.setAutoStopSilenceSeconds(0.0); // stored as assigned, read back as 2.0
        settings.setProcessingMode(ProcessingMode::online);
        settings.setCustomVocabulary({"Murvane"});
        // `settings` dangles from here on; only `restarted` may be used.
        AppSettings& restarted = store.reopen();
        QCOMPARE(restarted.escToCancelEnabled(), false);
        QCOMPARE(restarted.processingMode(), ProcessingMode::online);
        QCOMPARE(restarted.autoStopSilenceSeconds(), 2.0);
        QCOMPARE(restarted.customVocabulary(), QStringList{"Murvane"});
        QCOMPARE(restarted.activeLanguageCodes(), (QSet<QString>{"de", "en"}));
    }

    // An unset language lasts only as long as the object. The removed key leaves nothing to say
    // that it was cleared, so after a restart the registered default "en" is back.
    void nilOptionalRemovesTheKey() {
        Store store;
        AppSettings& settings = store.open();
        settings.setPreferredLanguage(QStringLiteral("de"));
        QVERIFY(store.has("preferredLanguage"));
        settings.setPreferredLanguage(std::nullopt);
        QVERIFY(!store.has("preferredLanguage"));
        QCOMPARE(settings.preferredLanguage(), std::nullopt);
        QCOMPARE(store.reopen().preferredLanguage(), QStringLiteral("en"));
    }

    // The INI file has no form for an empty list: such a setting is written as no value
    // (never "@Invalid()"), reads back empty after a restart, and a later list is kept again.
    void emptyListsLeaveNothingUnreadableInTheFile_data() {
        // The first row needs no assignment of its own: signing in as alice, who has no
        // favourites, is enough to reach the writing code.
        QTest::addColumn<QString>("key");
        QTest::newRow("favourites of a user (sign-in without any)") << "favoriteFormatIDs.alice";
        QTest::newRow("custom vocabulary") << "customVocabulary";
        QTest::newRow("active language codes") << "activeLanguageCodes";
    }
    void emptyListsLeaveNothingUnreadableInTheFile() {
        QFETCH(QString, key);
        Store store;
        AppSettings& settings = store.open();
        settings.switchFormatUser(QStringLiteral("alice"));
        settings.setCustomVocabulary({});
        settings.setActiveLanguageCodes({});
        // The bytes of the file are read directly below, so pending writes must be out first.
        store.defaults->sync();
        QFile file(store.path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY2(!text.contains("@Invalid"), text.constData());
        QVERIFY(!store.has(key));

        AppSettings& restarted = store.reopen();
        // The favourites belong to a user, so alice has to be signed in again before they can be
        // compared.
        restarted.switchFormatUser(QStringLiteral("alice"));
        QVERIFY(restarted.favoriteFormatIDs().isEmpty());
        QVERIFY(restarted.customVocabulary().isEmpty());
        QCOMPARE(restarted.activeLanguageCodes(), QSet<QString>{"en"}); // the preferred language
        restarted.setFavoriteFormatIDs({"p1", "p2"});
        QCOMPARE(store.raw("favoriteFormatIDs.alice").toStringList(), (QStringList{"p1", "p2"}));
    }

    // A user's assignment is sent on to the service even if nothing changed; a value that came
    // from the service is stored and announced but not sent back.
    void refinePushRunsForEveryUserAssignmentOnly() {
        Store store;
        AppSettings& settings = store.open();
        int pushes = 0;
        settings.setRefinePreferencePush([&] { ++pushes; });
        settings.setRefineWithLLM(true); // equal value: sent again
        QCOMPARE(pushes, 0);             // asynchronously
        // Runs the event loop until the queued push has happened. The zero checked just before
        // shows that the setter itself did not call it.
        QTRY_COMPARE(pushes, 1);

        QSignalSpy changed(&settings, &AppSettings::refineWithLLMChanged);
        settings.applyServerPreference(true); // same value: nothing at all
        settings.applyServerPreference(false);
        // One signal for two calls: true was already set, and only the step to false counts.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(store.raw("refineWithLLM").toBool(), false);
        QCoreApplication::processEvents(); // where a push would have been queued
        QCOMPARE(pushes, 1);               // the service's own value is never echoed back
    }

    // Slots and favourites stored without a user name go to whoever signs in first. The old keys
    // are removed in the move, so bob, who comes second, finds nothing to inherit.
    void legacySlotsMoveToTheFirstUser() {
        Store store;
        store.put("formatSlots", QByteArray(R"(["p1",null,null,null,null,null,null,null,"p9"])"));
        store.put("favoriteFormatIDs", QStringList{"p2", "p1"});
        AppSettings& settings = store.open();
        settings.switchFormatUser(QStringLiteral("alice"));
        QCOMPARE(settings.formatSlots()[0], QStringLiteral("p1"));
        // The last of nine slots; together with slot 0 it shows that positions are kept across the
        // unset ones.
        QCOMPARE(settings.formatSlots()[8], QStringLiteral("p9"));
        QCOMPARE(settings.favoriteFormatIDs(), (QSet<QString>{"p1", "p2"}));
        QVERIFY(!store.has("formatSlots"));
        QVERIFY(!store.has("favoriteFormatIDs"));
        // Planted as "p2", "p1", the favourites are written back sorted under alice's key.
        QCOMPARE(store.raw("favoriteFormatIDs.alice").toStringList(), (QStringList{"p1", "p2"}));

        settings.switchFormatUser(QStringLiteral("bob"));
        QCOMPARE(settings.formatSlots(), noSlots);
        QVERIFY(settings.favoriteFormatIDs().isEmpty());
    }

    // When the user already has slots, the old ones are dropped without merging: "old" does not
    // fill alice's free slot 0, and it is not kept for a later user.
    void ownSlotsWinOverLegacyOnes() {
        Store store;
        store.put("formatSlots.alice",
                  QByteArray(R"([null,"mine",null,null,null,null,null,null,null])"));
        store.put("formatSlots", QByteArray(R"(["old",null,null,null,null,null,null,null,null])"));
        AppSettings& settings = store.open();
        settings.switchFormatUser(QStringLiteral("alice"));
        QCOMPARE(settings.formatSlots(), slotsWith(1, "mine"));
        QVERIFY(!store.has("formatSlots"));
    }

    // Stored slots must be a JSON array of exactly nine strings or nulls. Each row breaks one part
    // of this; the ten-element row shows that a longer array is refused, not cut to nine.
    void malformedSlotsReadAsEmptyAndAreOverwritten_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("eight") << QVariant(
            QByteArray(R"([null,null,null,null,null,null,null,null])"));
        QTest::newRow("ten") << QVariant(
            QByteArray(R"([null,null,null,null,null,null,null,null,null,"x"])"));
        QTest::newRow("not json") << QVariant(QByteArray("garbage"));
        QTest::newRow("number element")
            << QVariant(QByteArray(R"([1,null,null,null,null,null,null,null,null])"));
    }
    void malformedSlotsReadAsEmptyAndAreOverwritten() {
        QFETCH(QVariant, stored);
        Store store;
        store.put("formatSlots.alice", stored);
        AppSettings& settings = store.open();
        settings.switchFormatUser(QStringLiteral("alice"));
        QCOMPARE(settings.formatSlots(), noSlots);
        // Signing in also repairs the file: nine nulls replace the unreadable value, so the next
        // start reads a valid array.
        QCOMPARE(store.raw("formatSlots.alice").toByteArray(),
                 QByteArray("[null,null,null,null,null,null,null,null,null]"));
    }

    // Signing out empties the slots in memory and must not write that emptiness over alice's
    // stored ones.
    void signOutClearsMemoryAndSignInRestores() {
        Store store;
        AppSettings& settings = store.open();
        settings.switchFormatUser(QStringLiteral("alice"));
        settings.setFormatSlot(2, QStringLiteral("fix-grammar"));
        settings.setFavoriteFormatIDs({"fix-grammar"});
        settings.switchFormatUser(std::nullopt);
        QCOMPARE(settings.formatSlots(), noSlots);
        QCOMPARE(settings.formatUserID(), std::nullopt);
        QVERIFY(store.has("formatSlots.alice"));

        settings.setFormatSlot(0, QStringLiteral("lost")); // nobody signed in: memory only
        settings.switchFormatUser(QStringLiteral("alice"));
        // Slot 0 is unset again: "lost" was neither stored nor carried over into alice's slots.
        QCOMPARE(settings.formatSlots(), slotsWith(2, "fix-grammar"));
        QCOMPARE(settings.favoriteFormatIDs(), QSet<QString>{"fix-grammar"});
    }

    void sameUserIsNotReloaded() {
        Store store;
        AppSettings& settings = store.open();
        settings.switchFormatUser(QStringLiteral("alice"));
        settings.setFormatSlot(0, QStringLiteral("a"));
        // Written past the open settings on purpose; `put()` would replace the `UserDefaults`
        // under them. A reload would show "z" in slot 8 and lose "a" in slot 0.
        QSettings(store.path, QSettings::IniFormat)
            .setValue("formatSlots.alice",
                      QByteArray(R"([null,null,null,null,null,null,null,null,"z"])"));
        QSignalSpy changed(&settings, &AppSettings::formatSlotsChanged);
        settings.switchFormatUser(QStringLiteral("alice"));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(settings.formatSlots(), slotsWith(0, "a"));
    }

    // An empty id is not the same as no id: going from none to none returns early and keeps slot
    // 4, while the empty string counts as a switch and clears it.
    void emptyIdClearsEvenWithoutAUser() {
        Store store;
        AppSettings& settings = store.open();
        settings.setFormatSlot(4, QStringLiteral("x"));
        settings.switchFormatUser(std::nullopt); // nil == nil: nothing happens
        QCOMPARE(settings.formatSlots(), slotsWith(4, "x"));
        settings.switchFormatUser(QString());
        QCOMPARE(settings.formatSlots(), noSlots);
    }

    // A slash separates groups in QSettings keys, so such an id could name an entry outside the
    // user's own. It is refused, nobody is signed in, and the slot set afterwards stays in memory.
    void userIdsThatReachIntoOtherKeysAreRefused() {
        Store store;
        AppSettings& settings = store.open();
        settings.switchFormatUser(QStringLiteral("../alice"));
        QCOMPARE(settings.formatUserID(), std::nullopt);
        settings.setFormatSlot(0, QStringLiteral("x"));
        QVERIFY(!store.has("formatSlots.../alice"));
    }
};

// No window system is needed, but the application object is: the queued push and QTRY_COMPARE
// depend on its event loop.
QTEST_GUILESS_MAIN(TestAppSettings)
#include "tst_AppSettings.moc"
