/*
 * Checks how a language code and the set of installed Whisper models decide which engine a
 * transcription requires, and which models are asked about on the way. The routing rows give a
 * code, the installed models and the expected answer; one test body feeds them to the router
 * through a predicate that also records each question. The remaining tests use the router's
 * overload without a predicate, pin the language catalogue that grouping and statistics both draw
 * on, and check the error texts of the Indic engine.
 */
#include "core/IndicLanguageCode.h"
#include "stores/LanguageUsage.h"
#include "transcription/IndicConformerService.h"
#include "transcription/IndicEngineError.h"
#include "transcription/LanguageEngineRouter.h"
#include "transcription/LanguageGroup.h"

#include <QTest>

using M = WhisperKitModel;
using Installed = QList<M::Case>;

// addColumn and QFETCH need the column type to be a Qt metatype. The optional lets a row say "no
// code at all", which an empty QString could not express unambiguously.
Q_DECLARE_METATYPE(std::optional<QString>)

class TestLanguageEngineRouter : public QObject {
    Q_OBJECT

private slots:
    void routesEveryGroup_data() {
        QTest::addColumn<std::optional<QString>>("code");
        QTest::addColumn<Installed>("installed");
        QTest::addColumn<bool>("indic");
        // Held as an int so that the Indian rows can carry -1. That value is never cast to a
        // model, because the test body returns before it gets there.
        QTest::addColumn<int>("model");

        const Installed all{M::largeV3TurboV20240930Compressed,
                            M::largeV3Turbo,
                            M::largeV3,
                            M::distilLargeV3TurboCompressed,
                            M::distilLargeV3,
                            M::smallEN,
                            M::base};
        // Each Indian language is tried with nothing and with everything installed, so the answer
        // is shown not to depend on the Whisper models present.
        for (const IndicLanguageCode language : IndicLanguageCode::allCases()) {
            QTest::addRow("indian %s, nothing installed", qPrintable(language.rawValue()))
                << std::optional(language.rawValue()) << Installed{} << true << -1;
            QTest::addRow("indian %s, all installed", qPrintable(language.rawValue()))
                << std::optional(language.rawValue()) << all << true << -1;
        }
        // With nothing installed the answer is still a model, the same one the "en, all" row
        // expects.
        QTest::newRow("en, nothing") << std::optional<QString>("en") << Installed{} << false
                                     << int(M::distilLargeV3TurboCompressed);
        QTest::newRow("en, base") << std::optional<QString>("en") << Installed{M::base} << false
                                  << int(M::base);
        // smallEN comes first in the installed list, yet largeV3 is expected: the router's own
        // preference order decides, not the order of installation.
        QTest::newRow("en, largeV3 and smallEN")
            << std::optional<QString>("en") << Installed{M::smallEN, M::largeV3} << false
            << int(M::largeV3);
        QTest::newRow("en, all") << std::optional<QString>("en") << all << false
                                 << int(M::distilLargeV3TurboCompressed);
        // Codes are matched exactly. "HI" and " hi" do not count as Hindi, and "EN" and "en-US" do
        // not count as English, so an installed smallEN is passed over and the general first
        // choice is answered.
        for (const char* code : {"de", "EN", "en-US", "HI", " hi"}) {
            QTest::addRow("%s, only smallEN", code)
                << std::optional<QString>(QString::fromLatin1(code)) << Installed{M::smallEN}
                << false << int(M::largeV3TurboV20240930Compressed);
        }
        QTest::newRow("no code, only smallEN") << std::optional<QString>() << Installed{M::smallEN}
                                               << false << int(M::largeV3TurboV20240930Compressed);
        QTest::newRow("fr, largeV3Turbo and base")
            << std::optional<QString>("fr") << Installed{M::base, M::largeV3Turbo} << false
            << int(M::largeV3Turbo);
        // An installed distilled model does not satisfy Spanish, although the same family is the
        // first choice for English.
        QTest::newRow("es, distilled only")
            << std::optional<QString>("es") << Installed{M::distilLargeV3} << false
            << int(M::largeV3TurboV20240930Compressed);
    }

    void routesEveryGroup() {
        QFETCH(std::optional<QString>, code);
        QFETCH(Installed, installed);
        QFETCH(bool, indic);
        QFETCH(int, model);
        QList<M::Case> asked;
        // The predicate answers from the row's list instead of the disk and notes each candidate,
        // which makes the order and the end of the walk visible to the checks below.
        const RequiredEngine engine = LanguageEngineRouter::required(code, [&](M candidate) {
            asked.append(candidate.value());
            return installed.contains(candidate.value());
        });
        if (indic) {
            QVERIFY(engine.isIndicConformer());
            // An Indian code is settled before the walk begins, so no model may have been asked
            // about.
            QVERIFY(asked.isEmpty());
            return;
        }
        // In rows where no suitable model is installed, this is the fallback answer and the check
        // on the last question is skipped, as in "en, nothing".
        QCOMPARE(engine, RequiredEngine::whisper(static_cast<M::Case>(model)));
        // The walk stops at the first installed model.
        if (installed.contains(static_cast<M::Case>(model)))
            QCOMPARE(asked.last(), static_cast<M::Case>(model));
    }

    void withoutAModelsFolderTheFirstModelIsAnswered() {
        const QByteArray home = qgetenv("XDG_DATA_HOME");
        // A folder that does not exist, so the overload without a predicate finds no model
        // whatever the machine running the test has installed.
        qputenv("XDG_DATA_HOME", "/proc/nonexistent");
        const RequiredEngine english = LanguageEngineRouter::required(QStringLiteral("en"));
        const RequiredEngine none = LanguageEngineRouter::required(std::nullopt);
        // Put back before the comparisons, because a failing QCOMPARE returns from the function at
        // once and would leave the changed variable to the tests that follow.
        qputenv("XDG_DATA_HOME", home);
        QCOMPARE(english, RequiredEngine::whisper(M::distilLargeV3TurboCompressed));
        QCOMPARE(none, RequiredEngine::whisper(M::largeV3TurboV20240930Compressed));
    }

    void catalogueOfLanguages() {
        const auto& indian = LanguageGroup(LanguageGroup::indian).languageEntries();
        QCOMPARE(indian.size(), 22);
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(indian.first(), (LanguageEntry{"as", "Assamese"}));
        QCOMPARE(indian.last(), (LanguageEntry{"ur", "Urdu"}));
        const auto& european = LanguageGroup(LanguageGroup::european).languageEntries();
        QCOMPARE(european.size(), 35);
        QCOMPARE(european.first(), (LanguageEntry{"es", "Spanish"}));
        QCOMPARE(european.last(), (LanguageEntry{"be", "Belarusian"}));
        QCOMPARE(LanguageGroup(LanguageGroup::english).languageEntries(),
                 (QList<LanguageEntry>{{"en", "English"}}));

        QCOMPARE(LanguageGroup::fromRawValue("indian"), LanguageGroup(LanguageGroup::indian));
        // Raw values are case-sensitive: "english" is a group, "English" is not.
        QVERIFY(!LanguageGroup::fromRawValue("English"));
        QCOMPARE(LanguageGroup(LanguageGroup::european).id(), QStringLiteral("european"));

        QCOMPARE(IndicLanguageCode::fromRawValue("or")->displayName(), QStringLiteral("Odia"));
        QVERIFY(!IndicLanguageCode::fromRawValue("Hi"));
        QVERIFY(!IndicLanguageCode::fromRawValue("hi-IN"));
        // The statistics name languages from the same catalogue.
        QCOMPARE(LanguageUsage::friendlyName("brx"), QStringLiteral("Bodo"));
        QCOMPARE(LanguageUsage::friendlyName("is"), QStringLiteral("Icelandic"));
        // A code outside the catalogue is shown in upper case instead of failing.
        QCOMPARE(LanguageUsage::friendlyName("xx"), QStringLiteral("XX"));
    }

    void indicEngineAlwaysPointsToTheCloud() {
        IndicConformerService engine;
        // The file does not exist, but the failure expected below speaks of the engine, not of the
        // missing file.
        const TranscriptionResult result =
            QCoro::waitFor(engine.transcribe(QStringLiteral("/missing.m4a"), std::nullopt, {}));
        QVERIFY(!result.text);
        QCOMPARE(result.failure->kind, TranscriptionFailure::Kind::failed);
        QCOMPARE(result.failure->message,
                 QStringLiteral("Indic Conformer: On-device Indic transcription isn't available "
                                "in this build. Use cloud transcription instead."));
        // The call also leaves the engine in a failed state, whose text is worded separately from
        // the message given to the caller.
        QCOMPARE(engine.state(),
                 (IndicConformerService::LoadState{
                     IndicConformerService::LoadState::Kind::failed,
                     QStringLiteral("On-device Indic model isn't available in this build.")}));
        // The second argument is the detail placed into the sentence: a language code here, an
        // asset name in the next check.
        QCOMPARE(
            IndicEngineError(IndicEngineError::Kind::unsupportedLanguage, "xx").errorDescription(),
            QStringLiteral("Indic Conformer doesn't support language code 'xx'."));
        QCOMPARE(IndicEngineError(IndicEngineError::Kind::missingAsset, "a.bin").errorDescription(),
                 QStringLiteral("Indic Conformer asset missing: a.bin. Try re-installing the "
                                "model from Settings."));
    }
};

QTEST_GUILESS_MAIN(TestLanguageEngineRouter)
#include "tst_LanguageEngineRouter.moc"
