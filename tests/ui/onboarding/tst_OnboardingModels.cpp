/*
 * Checks the logic of the onboarding without windows: the coordinator's steps and settings, the
 * pure rules that turn states into texts, the download plan and its progress, and the motion of
 * the mock drawings. Most tests are tables in which each row gives an input and its full expected
 * result, so a rule can be read from its rows. Settings are written to a temporary folder that is
 * new for every run of a test. The motion functions take the time as an argument, so they are
 * tested without waiting.
 */
#include "app/AppSettings.h"
#include "app/ModelDownloadPlan.h"
#include "app/OnboardingCoordinator.h"
#include "app/PracticeDictation.h"
#include "core/UserDefaults.h"
#include "ui/onboarding/MockMotion.h"
#include "ui/onboarding/OnboardingRules.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

// Allow these types to be table columns.
Q_DECLARE_METATYPE(OnboardingRules::PermissionView)
Q_DECLARE_METATYPE(std::optional<QKeyCombination>)

using Step = OnboardingCoordinator::Step;
using Status = MicrophonePermission::Status;
using Kind = IndicModelInstaller::State::Kind;

class TestOnboardingModels : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again for each table row, so a setting
    // written by one row cannot reach the next.
    void init() {
        m_folder = std::make_unique<QTemporaryDir>();
        m_defaults = std::make_unique<UserDefaults>(m_folder->filePath("settings.ini"));
        m_settings = std::make_unique<AppSettings>(*m_defaults);
    }

    void stepsMoveOneAtATimeWithinTheirBounds() {
        int finished = 0;
        // The arguments are the microphone status and the accessibility trust known at the start,
        // then the callback for finishing.
        OnboardingCoordinator coordinator(Status::notDetermined, false, [&] { ++finished; });
        QSignalSpy changes(&coordinator, &OnboardingCoordinator::stepChanged);
        // Going back from the first step does nothing, and it sends no change signal either.
        coordinator.back();
        QCOMPARE(coordinator.step(), Step::welcome);
        QCOMPARE(changes.size(), 0);
        // One advance more than there is room for: eight lead from welcome to the last step and
        // the ninth changes nothing, hence 8 signals.
        for (int i = 1; i <= 9; ++i)
            coordinator.advance();
        QCOMPARE(coordinator.step(), Step::tryIt);
        QCOMPARE(changes.size(), 8);
        coordinator.back();
        QCOMPARE(coordinator.step(), Step::shortcut);
        // The raw values run from 0 for welcome to 8 for the last step. Values outside that range
        // give no step, so a bad number cannot become an invalid one.
        QVERIFY(!OnboardingCoordinator::stepFromRaw(9));
        QVERIFY(!OnboardingCoordinator::stepFromRaw(-1));
        // Running into the last step is not finishing; the callback is left to finish().
        QCOMPARE(finished, 0);
    }

    void eyebrowsNameEachNumberedStep() {
        // The welcome page stands outside the numbering and has no eyebrow. The number of the
        // others is their raw value, so download, the sixth step after welcome, reads 6 of 8.
        QCOMPARE(OnboardingCoordinator::eyebrow(Step::welcome), QString());
        QCOMPARE(OnboardingCoordinator::eyebrow(Step::signIn), QString("Step 1 of 8 · Account"));
        QCOMPARE(OnboardingCoordinator::eyebrow(Step::download),
                 QString("Step 6 of 8 · Offline models"));
        QCOMPARE(OnboardingCoordinator::eyebrow(Step::tryIt),
                 QString("Step 8 of 8 · Try your first dictation"));
    }

    void fieldsNotifyOnlyOnARealChange() {
        OnboardingCoordinator coordinator(Status::authorized, true, {});
        QCOMPARE(coordinator.microphoneStatus(), Status::authorized); // granted before: shown
        QVERIFY(coordinator.accessibilityTrusted());
        QSignalSpy microphone(&coordinator, &OnboardingCoordinator::microphoneStatusChanged);
        QSignalSpy trust(&coordinator, &OnboardingCoordinator::accessibilityTrustedChanged);
        QSignalSpy tried(&coordinator, &OnboardingCoordinator::triedDictationChanged);
        // Both values repeat what the constructor was given, so neither may send a signal. The
        // tried flag starts out false, so its first setting counts and its second does not.
        coordinator.setMicrophoneStatus(Status::authorized);
        coordinator.setAccessibilityTrusted(true);
        coordinator.setTriedDictation(true);
        coordinator.setTriedDictation(true);
        QCOMPARE(microphone.size(), 0);
        QCOMPARE(trust.size(), 0);
        QCOMPARE(tried.size(), 1);
    }

    void finishWritesOutputModeOnlyWhenSkipped_data() {
        QTest::addColumn<OutputMode>("before");
        QTest::addColumn<int>("skipToggles");
        QTest::addColumn<OutputMode>("after");
        // Without a skip the user's earlier choice stays, here clipboard only. A skip switches
        // pasting to the clipboard, and a skip taken back leaves the mode as it was.
        QTest::newRow("kept clipboard-only")
            << OutputMode::clipboardOnly << 0 << OutputMode::clipboardOnly;
        QTest::newRow("skipped") << OutputMode::pasteAtCursor << 1 << OutputMode::clipboardOnly;
        QTest::newRow("skipped and undone")
            << OutputMode::pasteAtCursor << 2 << OutputMode::pasteAtCursor;
    }
    void finishWritesOutputModeOnlyWhenSkipped() {
        QFETCH(OutputMode, before);
        QFETCH(int, skipToggles);
        QFETCH(OutputMode, after);
        AppSettings& settings = *m_settings;
        settings.setOutputMode(before);
        QStringList order;
        OnboardingCoordinator coordinator(Status::authorized, true, [&] {
            // The callback looks at the stored flag when it is called. This fixes the order:
            // settings are written first, so whoever reacts to the finish already finds onboarding
            // completed.
            order << (settings.hasCompletedOnboarding() ? "finish after complete" : "too early");
        });
        // Each round inverts the flag, so one toggle means skipped and two mean not skipped.
        for (int i = 0; i < skipToggles; ++i)
            coordinator.setSkippedAccessibility(!coordinator.skippedAccessibility());
        coordinator.finish(settings);
        QCOMPARE(settings.outputMode(), after);
        QVERIFY(settings.hasCompletedOnboarding());
        QCOMPARE(order, QStringList{"finish after complete"});
        // Finishing also returns the coordinator to its first step, so a later run starts from the
        // beginning.
        QCOMPARE(coordinator.step(), Step::welcome);
    }

    void headlineHighlightsTheFirstExactOccurrence_data() {
        QTest::addColumn<QString>("headline");
        QTest::addColumn<QString>("highlight");
        QTest::addColumn<QStringList>("runs");
        // A match cuts the headline into the text before, the highlight and the text after, with
        // the spaces kept: joined again, the three runs give the headline.
        QTest::newRow("middle") << "We need to hear you."
                                << "hear" << QStringList{"We need to ", "hear", " you."};
        // Without a match the whole headline goes into the first run and the other two stay empty,
        // so no text is lost. The next row shows that the search respects case.
        QTest::newRow("absent") << "Sign in to Murvane."
                                << "Google" << QStringList{"Sign in to Murvane.", "", ""};
        QTest::newRow("other case") << "Sign in to Murvane."
                                    << "sign in" << QStringList{"Sign in to Murvane.", "", ""};
        // Only the first occurrence is split off. It starts at position 0, so the first run is
        // empty and the second "go" stays in the rest.
        QTest::newRow("twice") << "go go"
                               << "go" << QStringList{"", "go", " go"};
        // An empty highlight could be said to match at position 0. It has to count as no match,
        // with the whole headline in the first run.
        QTest::newRow("none") << "Here"
                              << "" << QStringList{"Here", "", ""};
    }
    void headlineHighlightsTheFirstExactOccurrence() {
        QFETCH(QString, headline);
        QFETCH(QString, highlight);
        QFETCH(QStringList, runs);
        const auto styled = OnboardingRules::styledHeadline(headline, highlight);
        QCOMPARE((QStringList{styled.before, styled.highlight, styled.after}), runs);
    }

    void permissionStatesTurnIntoViews_data() {
        using View = OnboardingRules::PermissionView;
        QTest::addColumn<View>("view");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("tone");
        QTest::addColumn<int>("grant");
        QTest::addColumn<bool>("forward");
        QTest::addColumn<QString>("skip");
        // Takes typed values, so that a row cannot mix up tone and grant, and turns both
        // enumerations into integers for the table. The texts are decoded as UTF-8 because they
        // contain a long dash.
        const auto row = [](const char* name, View view, const char* text, View::Tone tone,
                            View::Grant grant, bool forward, const char* skip) {
            QTest::newRow(name) << view << QString::fromUtf8(text) << int(tone) << int(grant)
                                << forward << QString::fromUtf8(skip);
        };
        row("mic not determined", OnboardingRules::microphone(Status::notDetermined),
            "Not yet granted", View::Tone::pending, View::Grant::request, false, "");
        // After a refusal the button leads to the settings instead of asking again. The microphone
        // page offers no skip, so it lets the user continue only once access is granted.
        row("mic denied", OnboardingRules::microphone(Status::denied), "Denied", View::Tone::denied,
            View::Grant::openSettings, false, "");
        row("mic granted", OnboardingRules::microphone(Status::authorized), "Granted",
            View::Tone::granted, View::Grant::granted, true, "");
        row("trusted", OnboardingRules::accessibility(true, false), "Granted", View::Tone::granted,
            View::Grant::granted, true, "Skip — clipboard only");
        // Trust outranks the skip in the status text, yet the skip can still be undone.
        row("trusted and skipped", OnboardingRules::accessibility(true, true), "Granted",
            View::Tone::granted, View::Grant::granted, true, "Un-skip");
        row("untrusted", OnboardingRules::accessibility(false, false), "Not yet granted",
            View::Tone::pending, View::Grant::openSettings, false, "Skip — clipboard only");
        // The skip opens the way forward but grants nothing: the tone stays pending and the button
        // still leads to the settings.
        row("untrusted and skipped", OnboardingRules::accessibility(false, true),
            "Skipped — clipboard only", View::Tone::pending, View::Grant::openSettings, true,
            "Un-skip");
    }
    void permissionStatesTurnIntoViews() {
        QFETCH(OnboardingRules::PermissionView, view);
        QFETCH(QString, text);
        QFETCH(int, tone);
        QFETCH(int, grant);
        QFETCH(bool, forward);
        QFETCH(QString, skip);
        QCOMPARE(view.statusText, text);
        QCOMPARE(int(view.tone), tone);
        QCOMPARE(int(view.grant), grant);
        QCOMPARE(view.continueEnabled, forward);
        QCOMPARE(view.skipTitle, skip);
    }

    void pickerKeepsThePreferredLanguageInsideTheSet_data() {
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QString>("preferred");
        QTest::addColumn<QString>("toggled");
        QTest::addColumn<QStringList>("codesAfter");
        QTest::addColumn<QString>("preferredAfter");
        // Ticking adds the language and leaves the preferred one alone as long as that is in the
        // set.
        QTest::newRow("tick hindi") << QStringList{"en"} << "en"
                                    << "hi" << QStringList{"en", "hi"} << "en";
        QTest::newRow("untick english") << QStringList{"en", "hi"} << "en"
                                        << "en" << QStringList{"hi"} << "hi";
        // Removing the preferred French leaves German and English. English is chosen before the
        // smaller code "de", so it is a rule of its own and not a result of sorting.
        QTest::newRow("english before smaller codes") << QStringList{"en", "fr", "de"} << "fr"
                                                      << "fr" << QStringList{"de", "en"} << "en";
        QTest::newRow("smallest code") << QStringList{"hi", "bn"} << "hi"
                                       << "hi" << QStringList{"bn"} << "bn";
        // With nothing left there is no preferred language. The table writes that as an empty
        // string, which value_or() below produces.
        QTest::newRow("last one") << QStringList{"en"} << "en"
                                  << "en" << QStringList{} << "";
        // The preferred English is not in the set at all. Ticking Tamil repairs this: with no
        // English among hi and ta, the smallest code, hi, takes over.
        QTest::newRow("preferred outside") << QStringList{"hi"} << "en"
                                           << "ta" << QStringList{"hi", "ta"} << "hi";
    }
    void pickerKeepsThePreferredLanguageInsideTheSet() {
        QFETCH(QStringList, codes);
        QFETCH(QString, preferred);
        QFETCH(QString, toggled);
        QFETCH(QStringList, codesAfter);
        QFETCH(QString, preferredAfter);
        const auto next = OnboardingRules::toggleInPicker(
            {QSet<QString>(codes.begin(), codes.end()), preferred}, toggled);
        // Compared as sets because a QSet has no defined order.
        QCOMPARE(next.codes, QSet<QString>(codesAfter.begin(), codesAfter.end()));
        QCOMPARE(next.preferred.value_or(QString()), preferredAfter);
    }

    // Unlike the picker, removing a pill leaves the preferred language untouched, even when that
    // very language goes or the set becomes empty.
    void removingAPillKeepsThePreferredLanguage() {
        auto next = OnboardingRules::removePill({{"en", "hi"}, "en"}, "en");
        QCOMPARE(next.codes, QSet<QString>{"hi"});
        QCOMPARE(next.preferred, std::optional<QString>("en"));
        // Continues from the previous result, so this also covers a preferred language that was
        // outside the set beforehand.
        next = OnboardingRules::removePill(next, "hi");
        QVERIFY(next.codes.isEmpty());
        QCOMPARE(next.preferred, std::optional<QString>("en"));
    }

    void searchMatchesCodesAndNames_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("names");
        // The search ignores case and looks inside names as well: "en" is the code of English and
        // is also found in Bengali, French and Slovenian.
        QTest::newRow("EN") << "EN" << QStringList{"English", "Bengali", "French", "Slovenian"};
        // Odia is found by its code "or", not by its name; the other two contain the letters.
        QTest::newRow("or") << "or" << QStringList{"Odia", "Portuguese", "Norwegian"};
        // The query is not trimmed, so a leading space has to match too, and here it matches
        // nothing.
        QTest::newRow("space first") << " en" << QStringList{};
    }
    void searchMatchesCodesAndNames() {
        QFETCH(QString, query);
        QFETCH(QStringList, names);
        QStringList found;
        // The groups are visited in a fixed order and the filter keeps the order within each, so
        // the expected names are a sequence and not just a set.
        for (const auto* group : {&LanguageCatalog::english(), &LanguageCatalog::indian(),
                                  &LanguageCatalog::european()})
            for (const LanguageEntry& entry : OnboardingRules::filtered(*group, query))
                found << entry.displayName;
        QCOMPARE(found, names);
        // An empty query filters nothing out and returns the whole group.
        QCOMPARE(OnboardingRules::filtered(LanguageCatalog::european(), {}).size(), 35);
    }

    void badgesNamesAndPillOrder() {
        QCOMPARE(OnboardingRules::badgeText("en"), QString("EN"));
        QCOMPARE(OnboardingRules::badgeText("brx"), QString("BRX"));
        // Only the part before the hyphen is shown, in capitals. For "--" that part would be
        // empty, so the code is shown unchanged.
        QCOMPARE(OnboardingRules::badgeText("pt-BR"), QString("PT"));
        QCOMPARE(OnboardingRules::badgeText("--"), QString("--"));
        QCOMPARE(OnboardingRules::badgeText(""), QString(""));
        // A code that the catalogue does not know is its own name. This also decides where such a
        // code lands in the sorted pills.
        QCOMPARE(OnboardingRules::displayName("pt-BR"), QString("pt-BR"));
        QCOMPARE(OnboardingRules::displayName("kok"), QString("Konkani"));
        // The codes are ordered by the names behind them: Bengali, English, French, Hindi.
        QCOMPARE(OnboardingRules::orderedByName({"hi", "en", "fr", "bn"}),
                 (QStringList{"bn", "en", "fr", "hi"}));
        QCOMPARE(OnboardingRules::orderedByName({"zz", "de", "aa"}),
                 (QStringList{"aa", "de", "zz"})); // German sorts as a name, codes as themselves
    }

    void languagesPlanTheirModels_data() {
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<int>("queued");
        QTest::addColumn<int>("required");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("estimate");
        // The byte counts cover only what is still queued, while the required count includes what
        // is installed.
        QTest::newRow("en") << QStringList{"en"} << QStringList{} << 1 << 1 << qint64(629'145'600)
                            << "2 minutes";
        // Both languages are served by one Whisper model, so there is one job. French calls for a
        // larger model than English alone, as the byte count shows.
        QTest::newRow("en+fr") << QStringList{"en", "fr"} << QStringList{} << 1 << 1
                               << qint64(662'700'032) << "3 minutes";
        // Two jobs whose sizes add up: 662'700'032 for the Whisper model that French needs and
        // 2'576'980'377 for the bundle that Hindi needs.
        QTest::newRow("hi+fr") << QStringList{"hi", "fr"} << QStringList{} << 2 << 2
                               << qint64(3'239'680'409) << "11 minutes";
        QTest::newRow("hi") << QStringList{"hi"} << QStringList{} << 1 << 1 << qint64(2'576'980'377)
                            << "9 minutes";
        QTest::newRow("none") << QStringList{} << QStringList{} << 0 << 0 << qint64(0)
                              << "Nothing to download";
        // A code outside the catalogue calls for no model and does not fail.
        QTest::newRow("pt-BR") << QStringList{"pt-BR"} << QStringList{} << 0 << 0 << qint64(0)
                               << "Nothing to download";
        // Both models are required but none is queued, so there are 0 bytes and the text for an
        // empty queue instead of a time.
        QTest::newRow("all installed") << QStringList{"hi", "de"} << QStringList{"whisper", "indic"}
                                       << 0 << 2 << qint64(0) << "Nothing to download";
        QTest::newRow("one of two") << QStringList{"hi", "en"} << QStringList{"indic"} << 1 << 2
                                    << qint64(629'145'600) << "2 minutes";
        QTest::newRow("base size")
            << QStringList{"en"} << QStringList{} << 1 << 1 << qint64(629'145'600) << "2 minutes";
    }
    void languagesPlanTheirModels() {
        QFETCH(QStringList, codes);
        QFETCH(QStringList, installed);
        QFETCH(int, queued);
        QFETCH(int, required);
        QFETCH(qint64, bytes);
        QFETCH(QString, estimate);
        // The plan asks this function about each job. Passing it in lets the rows decide what
        // counts as installed without any files on disk.
        const auto plan = ModelDownloadPlan::make(
            QSet<QString>(codes.begin(), codes.end()), [&](const DownloadJob& job) {
                return installed.contains(job.kind == DownloadJob::Kind::whisper ? "whisper"
                                                                                 : "indic");
            });
        QCOMPARE(plan.queue.size(), queued);
        QCOMPARE(plan.totalRequired, required);
        // Each required job is either queued or already installed, so the two lists together must
        // make up the total.
        QCOMPARE(plan.preinstalled.size(), required - queued);
        QCOMPARE(plan.queueBytes(), bytes);
        QCOMPARE(plan.roughTimeEstimate(), estimate);
        // Applies to the hi+fr row, the one with Hindi and two queued jobs.
        if (codes.contains("hi") && queued == 2)
            QCOMPARE(plan.queue.last(), DownloadJob::indicConformer()); // the bundle comes last
        if (codes == QStringList{"en", "fr"})
            QCOMPARE(plan.queue.first(),
                     DownloadJob::whisper(WhisperKitModel::largeV3TurboV20240930Compressed));
    }

    void smallQueuesTakeAtLeastOneMinute() {
        ModelDownloadPlan plan;
        // The queue is filled by hand because the planner need not choose this small model. The
        // estimate must not fall to 0 minutes.
        plan.queue = {DownloadJob::whisper(WhisperKitModel::base)};
        QCOMPARE(plan.roughTimeEstimate(), QString("1 minute"));
    }

    void progressFollowsTheServiceStates_data() {
        QTest::addColumn<double>("progress");
        QTest::addColumn<double>("expected");
        // Builds a state of the given kind and puts the progress in afterwards. The conversion
        // happens while the table is filled, so the test itself only compares numbers.
        auto indic = [](Kind kind, double progress = 0) {
            IndicModelInstaller::State state = IndicModelInstaller::State::of(kind);
            state.progress = progress;
            return DownloadProgress::indic(state);
        };
        QTest::newRow("bundle") << indic(Kind::downloadingBundle, 0.42) << 0.42;
        QTest::newRow("files") << indic(Kind::downloading, 0.3) << 0.3;
        // Steps without a measure of their own are held at 0.99, so the bar looks nearly done but
        // reaches 1.0 only when the model is ready.
        QTest::newRow("manifest") << indic(Kind::downloadingManifest) << 0.99;
        QTest::newRow("verifying") << indic(Kind::verifying) << 0.99;
        QTest::newRow("verifying bundle") << indic(Kind::verifyingBundle) << 0.99;
        QTest::newRow("extracting") << indic(Kind::extractingBundle) << 0.99;
        QTest::newRow("ready") << indic(Kind::ready) << 1.0;
        QTest::newRow("failed") << indic(Kind::failed) << 0.0;
        QTest::newRow("not installed") << indic(Kind::notInstalled) << 0.0;
        // Values that are not finite count as 0, while a finite value that is too large is cut to
        // 1. Hence 7 gives 1.0 here, but the infinite Whisper progress below gives 0.0.
        QTest::newRow("not a number") << indic(Kind::downloading, qQNaN()) << 0.0;
        QTest::newRow("beyond") << indic(Kind::downloading, 7) << 1.0;
        QTest::newRow("whisper downloading")
            << DownloadProgress::whisper(LocalWhisperLoadState::downloading(0.5)) << 0.5;
        // For Whisper the bar measures the download alone, so it is already full while the model
        // is being loaded.
        QTest::newRow("whisper loading")
            << DownloadProgress::whisper(LocalWhisperLoadState::loading()) << 1.0;
        QTest::newRow("whisper ready")
            << DownloadProgress::whisper(LocalWhisperLoadState::ready()) << 1.0;
        QTest::newRow("whisper idle")
            << DownloadProgress::whisper(LocalWhisperLoadState::idle()) << 0.0;
        QTest::newRow("whisper failed")
            << DownloadProgress::whisper(LocalWhisperLoadState::failed("x")) << 0.0;
        QTest::newRow("whisper infinite")
            << DownloadProgress::whisper(LocalWhisperLoadState::downloading(qInf())) << 0.0;
    }
    void progressFollowsTheServiceStates() {
        QFETCH(double, progress);
        QFETCH(double, expected);
        QCOMPARE(progress, expected);
    }

    void keyCapsOfTheStoredShortcut_data() {
        QTest::addColumn<std::optional<QKeyCombination>>("shortcut");
        QTest::addColumn<QStringList>("caps");
        QTest::newRow("default") << std::optional(
                                        QKeyCombination(Qt::ControlModifier, Qt::Key_Period))
                                 << QStringList{"Ctrl", "."};
        // With nothing stored the page still shows a shortcut, and this one has Alt in it, unlike
        // the row above.
        QTest::newRow("none stored")
            << std::optional<QKeyCombination>() << QStringList{"Ctrl", "Alt", "."};
        // Modifiers come first, Ctrl before Shift, with the key as the last cap. A key without a
        // printed character is shown by its name, as Space is in the next row.
        QTest::newRow("preset D") << std::optional(QKeyCombination(
                                         Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_D))
                                  << QStringList{"Ctrl", "Shift", "D"};
        QTest::newRow("preset space")
            << std::optional(
                   QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Space))
            << QStringList{"Ctrl", "Shift", "Space"};
    }
    void keyCapsOfTheStoredShortcut() {
        QFETCH(std::optional<QKeyCombination>, shortcut);
        QFETCH(QStringList, caps);
        QCOMPARE(OnboardingRules::shortcutCaps(shortcut), caps);
    }

    void practiceCountsARecordingThatComesBackToIdle_data() {
        using P = AppPhase::Kind;
        QTest::addColumn<QList<AppPhase::Kind>>("phases");
        QTest::addColumn<int>("countsAt"); // index of the first change that counts, -1: none
        // The index counts the observed phases from 0: here the return to idle is the fourth and
        // gives 3. The path between recording and idle does not matter, so a cancelled recording
        // counts as well.
        QTest::newRow("delivered")
            << QList<P>{P::recording, P::uploading, P::refining, P::idle} << 3;
        QTest::newRow("cancelled") << QList<P>{P::recording, P::idle} << 1;
        // The error ends the first attempt without counting. A new recording starts afresh, and
        // its return to idle at index 4 counts.
        QTest::newRow("error, then success")
            << QList<P>{P::recording, P::transcribing, P::error, P::recording, P::idle} << 4;
        QTest::newRow("error alone") << QList<P>{P::recording, P::uploading, P::error} << -1;
        // The recording was not seen to begin, so coming back to idle proves nothing and does not
        // count.
        QTest::newRow("already running") << QList<P>{P::transcribing, P::idle} << -1;
    }
    void practiceCountsARecordingThatComesBackToIdle() {
        QFETCH(QList<AppPhase::Kind>, phases);
        QFETCH(int, countsAt);
        PracticeDictation practice;
        int first = -1;
        for (int i = 0; i < phases.size(); ++i) {
            // All phases are fed in even after a hit, but only the first hit is kept; observe()
            // stands on the left so that it is called every time.
            if (practice.observe(phases.at(i)) && first < 0)
                first = i;
        }
        QCOMPARE(first, countsAt);
    }

    void motionAtFixedTimes() {
        // One second apart, the caret is shown and then hidden.
        QVERIFY(MockMotion::caretVisible(100.2));
        QVERIFY(!MockMotion::caretVisible(101.2));
        // The times are all multiples of half a second and must give the same heights, so the
        // motion repeats in step with that and does not drift even after a day.
        for (double t : {0.5, 1.0, 1000.0, 86400.5}) {
            const auto bars = MockMotion::barHeights(t);
            const std::array<double, 5> expected{4, 12.09, 13.51, 7.09, 9.88};
            // The expected heights are rounded to two decimals, so a difference of up to half a
            // hundredth is allowed.
            for (int i = 0; i < 5; ++i)
                QVERIFY2(qAbs(bars[i] - expected[i]) < 0.005, qPrintable(QString::number(t)));
        }
        // The odd start and step land between the half seconds, so the limits of 4 and 14 are
        // tested across the movement and not only at its repeating points.
        for (double t = 0.013; t < 3; t += 0.07)
            for (double height : MockMotion::barHeights(t))
                QVERIFY(height >= 4 && height <= 14);
        // The pulse has faded out just before 3 seconds and starts again at exactly 3. The jump in
        // size is thus hidden, because it falls where nothing can be seen.
        QVERIFY(MockMotion::pulse(2.9999).opacity < 0.001);
        QCOMPARE(MockMotion::pulse(3.0).opacity, 0.55);
        QCOMPARE(MockMotion::pulse(3.0).scale, 1.0);
        QVERIFY(qAbs(MockMotion::pulse(0.75).scale - 2.0) < 1e-9);
        // Seconds are counted from the start of 2001 in UTC: 1 minute and 40.2 seconds later gives
        // 100.2. The milliseconds must survive, since the motion depends on fractions.
        QCOMPARE(MockMotion::secondsSinceReference(
                     QDateTime(QDate(2001, 1, 1), QTime(0, 1, 40, 200), QTimeZone::utc())),
                 100.2);
    }

private:
    // Members are destroyed in reverse order, so the settings go before the store they were built
    // on, and the folder with the file goes last.
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<AppSettings> m_settings;
};

// No widget is created here, so the test runs without a display.
QTEST_GUILESS_MAIN(TestOnboardingModels)
#include "tst_OnboardingModels.moc"
