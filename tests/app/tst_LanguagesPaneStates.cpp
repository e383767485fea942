/*
 * Checks stateless functions that turn language codes, sizes, progress values and load states into
 * what the languages pane shows. Each pair of slots is data-driven: the _data slot fills a table
 * of inputs and expected results, and the slot of the same name runs once per row. Expected rows
 * are built by two small helpers and compared as whole values, so a field that should have been
 * left alone counts too. No state passes between tests, and they can run in any order.
 */
#include "app/LanguagePickerModel.h"
#include "app/OfflineModelStates.h"

#include <QTest>

#include <cmath>
#include <limits>

using Tone = ModelRowState::Tone;
using Action = ModelRowState::Action;

namespace {

// Keeps the order of the entries, so comparing the result checks the sorting as well as the
// contents.
QStringList codes(const QList<LanguageEntry>& entries) {
    QStringList list;
    for (const LanguageEntry& entry : entries)
        list.append(entry.code);
    return list;
}

// Builds the expected row for a state shown as text. Progress and label keep their defaults, so a
// row that also carried a progress value would not compare equal.
ModelRowState status(const QString& text, Tone tone, Action action = Action::none) {
    ModelRowState row;
    row.statusText = text;
    row.statusTone = tone;
    row.action = action;
    return row;
}

// Builds the expected row for a running download. Status text, tone and action stay at their
// defaults, so such a row offers no button.
ModelRowState progress(double fraction, const QString& label) {
    ModelRowState row;
    row.progress = fraction;
    row.label = label;
    return row;
}

} // namespace

// Needed before these types can be used as test columns, since QTest stores every value in a
// QVariant.
Q_DECLARE_METATYPE(ModelRowState)
Q_DECLARE_METATYPE(LocalWhisperLoadState)
Q_DECLARE_METATYPE(IndicModelInstaller::State)

// The languages pane's pure parts: the picker's lists and badges, and the offline models
// card's rows.
class TestLanguagesPaneStates : public QObject {
    Q_OBJECT

private slots:
    void codeBadge_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("badge");
        QTest::newRow("en") << "en"
                            << "EN";
        // Only the part before the hyphen is shown, in capitals: "pt-BR" gives "PT".
        QTest::newRow("region") << "pt-BR"
                                << "PT";
        // Empty parts are skipped, so the first part with text counts, here "fr".
        QTest::newRow("leading hyphen") << "-fr"
                                        << "FR";
        QTest::newRow("empty") << ""
                               << "";
        // With no part left to show, the code itself is the badge, so that it is not blank.
        QTest::newRow("only hyphens") << "--"
                                      << "--";
        // The badge is not cut to two letters.
        QTest::newRow("three letters") << "brx"
                                       << "BRX";
    }

    void codeBadge() {
        QFETCH(QString, code);
        QFETCH(QString, badge);
        QCOMPARE(LanguagePickerModel::codeBadgeText(code), badge);
    }

    void pickerQueries_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("favorites");
        QTest::addColumn<QStringList>("favoriteRows");
        QTest::addColumn<QStringList>("englishRows");
        QTest::addColumn<QStringList>("indianRows");
        QTest::addColumn<QStringList>("europeanRows");
        QTest::newRow("hin") << "hin" << QStringList() << QStringList() << QStringList()
                             << QStringList{"hi"} << QStringList();
        // A favourite that matches is listed twice, among the favourites and in its own group.
        QTest::newRow("hin, a favourite") << "hin" << QStringList{"hi"} << QStringList{"hi"}
                                          << QStringList() << QStringList{"hi"} << QStringList();
        // The search ignores case and looks in the names: "GER" finds German, whose code "de" does
        // not contain it.
        QTest::newRow("GER") << "GER" << QStringList() << QStringList() << QStringList()
                             << QStringList() << QStringList{"de"};
        // The text may stand anywhere in a name: "hi" is the code of Hindi and also occurs in
        // Maithili, Marathi and Sindhi.
        QTest::newRow("hi: code and names")
            << "hi" << QStringList() << QStringList() << QStringList()
            << QStringList{"hi", "mai", "mr", "sd"} << QStringList();
        QTest::newRow("xyz") << "xyz" << QStringList() << QStringList() << QStringList()
                             << QStringList() << QStringList();
        // A space is not treated as an empty query, which would have listed English here; it is
        // searched for and matches nothing.
        QTest::newRow("one space") << " " << QStringList() << QStringList() << QStringList()
                                   << QStringList() << QStringList();
        // The favourites come back as French, Hindi although given the other way round, and "zz"
        // is dropped because no language has that code. The last two columns are left empty
        // because the test does not compare them for an empty query.
        QTest::newRow("favourites by name, unknown code left out")
            << "" << QStringList{"hi", "fr", "zz"} << QStringList{"fr", "hi"} << QStringList{"en"}
            << QStringList() << QStringList();
    }

    void pickerQueries() {
        QFETCH(QString, query);
        QFETCH(QStringList, favorites);
        // The set forgets the order of the favourites column, so the order checked below can come
        // only from filtered.
        const LanguagePickerModel::Sections sections =
            LanguagePickerModel::filtered(query, QSet<QString>(favorites.begin(), favorites.end()));
        QFETCH(QStringList, favoriteRows);
        QFETCH(QStringList, englishRows);
        QFETCH(QStringList, indianRows);
        QFETCH(QStringList, europeanRows);
        QCOMPARE(codes(sections.favorites), favoriteRows);
        QCOMPARE(codes(sections.english), englishRows);
        // An empty query lists these two groups in full, which would be long to write out in a
        // row. Their sizes are checked in emptyQueryListsEveryGroup.
        if (!query.isEmpty()) {
            QCOMPARE(codes(sections.indian), indianRows);
            QCOMPARE(codes(sections.european), europeanRows);
        }
        // The sections count as empty only when a real query found nothing: true for "xyz", false
        // for "hin". The last term keeps an empty query from expecting true, since its unused
        // columns are empty although the groups are not.
        QCOMPARE(sections.isEmpty(), favoriteRows.isEmpty() && englishRows.isEmpty() &&
                                         indianRows.isEmpty() && europeanRows.isEmpty() &&
                                         !query.isEmpty());
    }

    // The counts guard the language lists themselves: adding or removing a language means changing
    // the number here. With no favourites given, that section stays empty while the others are
    // full.
    void emptyQueryListsEveryGroup() {
        const LanguagePickerModel::Sections sections = LanguagePickerModel::filtered({}, {});
        QCOMPARE(sections.favorites.size(), 0);
        QCOMPARE(sections.english.size(), 1);
        QCOMPARE(sections.indian.size(), 22);
        QCOMPARE(sections.european.size(), 35);
        // With no language chosen, English is used.
        QCOMPARE(LanguagePickerModel::effectiveLanguage(std::nullopt), QStringLiteral("en"));
        QCOMPARE(LanguagePickerModel::noMatchesText(QStringLiteral("xyz")),
                 QStringLiteral("No matches for \"xyz\""));
    }

    // Sizes are divided by powers of 1024 although the text says MB and GB. From 1 GiB up they
    // have one decimal, below that they are whole megabytes.
    void modelSizes_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        // The casts give the values exactly the type of the column, which QTest checks when a row
        // is filled.
        QTest::newRow("1 GiB") << qint64(1073741824) << "1.0 GB";
        // The unit is chosen from the bytes before rounding: one byte short of 1 GiB is still in
        // megabytes and rounds up to 1024, not to "1.0 GB".
        QTest::newRow("1 GiB less a byte") << qint64(1073741823) << "1024 MB";
        // 524288 bytes are exactly 0.5 MiB, and a half rounds up.
        QTest::newRow("half a MiB goes up") << qint64(524288) << "1 MB";
        QTest::newRow("zero") << qint64(0) << "0 MB";
        // From here on the sizes come from the model table, so these rows check the stored sizes
        // together with the formatting.
        QTest::newRow("632 MiB") << OfflineModelStates::modelSize(
                                        WhisperKitModel::largeV3TurboV20240930Compressed)
                                 << "632 MB";
        QTest::newRow("1.5 GiB") << OfflineModelStates::modelSize(WhisperKitModel::largeV3Turbo)
                                 << "1.5 GB";
        QTest::newRow("3 GiB") << OfflineModelStates::modelSize(WhisperKitModel::largeV3)
                               << "3.0 GB";
        QTest::newRow("600 MiB") << OfflineModelStates::modelSize(
                                        WhisperKitModel::distilLargeV3TurboCompressed)
                                 << "600 MB";
        QTest::newRow("150 MiB") << OfflineModelStates::modelSize(WhisperKitModel::base)
                                 << "150 MB";
    }

    void modelSizes() {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(OfflineModelStates::formatModelSize(bytes), text);
    }

    // Percentages are cut off, not rounded: 0.429 gives 42 and 0.999 gives 99, so 100% does not
    // appear before the download is complete. Values outside 0 to 1 go to the nearer end.
    void percentages_data() {
        QTest::addColumn<double>("progress");
        QTest::addColumn<QString>("text");
        QTest::newRow("0.429") << 0.429 << "42%";
        QTest::newRow("1") << 1.0 << "100%";
        QTest::newRow("0") << 0.0 << "0%";
        QTest::newRow("0.999") << 0.999 << "99%";
        QTest::newRow("above 1") << 1.7 << "100%";
        QTest::newRow("negative") << -0.2 << "0%";
        // NaN fails every ordered comparison, so clamping has to treat it on its own; it counts as
        // no progress.
        QTest::newRow("NaN") << std::nan("") << "0%";
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << "100%";
    }

    void percentages() {
        QFETCH(double, progress);
        QFETCH(QString, text);
        QCOMPARE(OfflineModelStates::percentText(progress), text);
        const double clamped = OfflineModelStates::clampedProgress(progress);
        // Also fails for NaN, because both comparisons would then be false.
        QVERIFY(clamped >= 0.0 && clamped <= 1.0);
    }

    void whisperRows_data() {
        QTest::addColumn<LocalWhisperLoadState>("state");
        QTest::addColumn<bool>("loadedIsRowModel");
        QTest::addColumn<bool>("installed");
        QTest::addColumn<ModelRowState>("row");
        QTest::newRow("downloading") << LocalWhisperLoadState::downloading(0.4) << false << false
                                     << progress(0.4, "Downloading");
        // The NaN must be gone from the row itself, not only from its text: NaN is not equal to
        // itself, so a row that kept it could not match.
        QTest::newRow("downloading, NaN") << LocalWhisperLoadState::downloading(std::nan(""))
                                          << false << false << progress(0.0, "Downloading");
        // The failure is shown even though the model is installed and is the loaded one. The
        // message is passed on unchanged, with a retry.
        QTest::newRow("failed") << LocalWhisperLoadState::failed("Disk full") << true << true
                                << status("Disk full", Tone::negative, Action::retry);
        QTest::newRow("loading") << LocalWhisperLoadState::loading() << false << true
                                 << status("Loading…", Tone::muted);
        // Ready speaks only of the model that is loaded. For a row of another model, as in the
        // next two cases, only whether its files are installed counts.
        QTest::newRow("ready, this model") << LocalWhisperLoadState::ready() << true << true
                                           << status("Installed and ready", Tone::positive);
        QTest::newRow("ready, another model") << LocalWhisperLoadState::ready() << false << true
                                              << status("Installed", Tone::positive);
        QTest::newRow("ready, another, missing")
            << LocalWhisperLoadState::ready() << false << false
            << status("Not installed", Tone::muted, Action::download);
        QTest::newRow("idle, installed") << LocalWhisperLoadState::idle() << false << true
                                         << status("Installed", Tone::positive);
        QTest::newRow("idle, missing") << LocalWhisperLoadState::idle() << false << false
                                       << status("Not installed", Tone::muted, Action::download);
    }

    void whisperRows() {
        QFETCH(LocalWhisperLoadState, state);
        QFETCH(bool, loadedIsRowModel);
        QFETCH(bool, installed);
        QFETCH(ModelRowState, row);
        const WhisperKitModel model = WhisperKitModel::smallEN;
        // The other model is a real one, base, so that the function has to compare the models and
        // cannot just test whether one is loaded. Naming the type in the second arm gives both
        // arms the same optional type.
        const std::optional<WhisperKitModel> loaded =
            loadedIsRowModel ? std::optional(model)
                             : std::optional(WhisperKitModel(WhisperKitModel::base));
        QVERIFY(OfflineModelStates::whisperState(state, loaded, model, installed) == row);
        // Having no model loaded must look the same as having another one loaded, so each such row
        // is checked a second time with an empty optional.
        if (!loadedIsRowModel)
            QVERIFY(OfflineModelStates::whisperState(state, std::nullopt, model, installed) == row);
    }

    void indicRows_data() {
        using Kind = IndicModelInstaller::State::Kind;
        using State = IndicModelInstaller::State;
        QTest::addColumn<State>("state");
        QTest::addColumn<ModelRowState>("row");
        // State::of sets the kind; the fields that belong to it are filled in by hand before the
        // state goes into a row.
        State bundle = State::of(Kind::downloadingBundle);
        bundle.progress = 0.25;
        State files = State::of(Kind::downloading);
        // Above 1 on purpose: the expected row holds 1.0, so the progress must be clamped here as
        // it is for the Whisper rows.
        files.progress = 1.5;
        // File name and count are set to show that they do not reach the row, whose label stays
        // "Downloading models".
        files.file = QStringLiteral("encoder.onnx");
        files.count = 4;
        State failed = State::of(Kind::failed);
        failed.message = QStringLiteral("The download was damaged.");
        QTest::newRow("not installed") << State::of(Kind::notInstalled)
                                       << status("Not installed", Tone::muted, Action::download);
        QTest::newRow("manifest") << State::of(Kind::downloadingManifest)
                                  << status("Fetching manifest…", Tone::muted);
        QTest::newRow("bundle") << bundle << progress(0.25, "Downloading bundle");
        QTest::newRow("files, clamped") << files << progress(1.0, "Downloading models");
        QTest::newRow("verifying")
            << State::of(Kind::verifying) << status("Verifying…", Tone::muted);
        QTest::newRow("verifying bundle")
            << State::of(Kind::verifyingBundle) << status("Verifying download…", Tone::muted);
        QTest::newRow("extracting")
            << State::of(Kind::extractingBundle) << status("Extracting…", Tone::muted);
        QTest::newRow("ready") << State::of(Kind::ready)
                               << status("Installed and ready", Tone::positive);
        // The installer's own message becomes the status text, and the action is retry, not
        // download.
        QTest::newRow("failed") << failed
                                << status("The download was damaged.", Tone::negative,
                                          Action::retry);
    }

    void indicRows() {
        QFETCH(IndicModelInstaller::State, state);
        QFETCH(ModelRowState, row);
        QVERIFY(OfflineModelStates::indicState(state) == row);
    }
};

// Runs the tests under a QCoreApplication, so they need no display.
QTEST_GUILESS_MAIN(TestLanguagesPaneStates)
#include "tst_LanguagesPaneStates.moc"
