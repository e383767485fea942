/*
 * Checks when a change of settings or a direct call makes the prewarmer load a Whisper model, and
 * when it must not. Real settings kept in a temporary file drive the prewarmer, which asks a
 * callback whether a model is installed and starts the load in a real engine. The engine works
 * with fakes that the tests hold too, so fetches and recognizer creations can be counted.
 * Reactions to settings are queued, so a test has to let the event loop run before it counts
 * anything.
 */
#include "app/AppSettings.h"
#include "app/OfflinePrewarmer.h"
#include "core/UserDefaults.h"
#include "fakes/FakeWhisperModelSource.h"
#include "fakes/FakeWhisperRecognizer.h"
#include "transcription/LocalWhisperService.h"

#include <QSet>
#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(ProcessingMode)

namespace {

// Asks the router with a check that accepts every model, so the answer depends on the language
// alone and not on m_installed.
std::optional<WhisperKitModel> modelFor(const QString& language) {
    return LanguageEngineRouter::required(language, [](WhisperKitModel) { return true; })
        .whisperModel();
}

} // namespace

// The installed Whisper model is loaded ahead of the first offline dictation, through the real
// engine over a fake model source and recognizers.
class TestOfflinePrewarmer : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<AppSettings> m_settings;
    // Shared with the engine, so the test can still read the requests made through it.
    std::shared_ptr<FakeWhisperModelSource> m_models;
    std::shared_ptr<FakeWhisperRecognizerFactory> m_recognizers;
    std::unique_ptr<LocalWhisperService> m_engine;
    std::unique_ptr<OfflinePrewarmer> m_prewarmer;
    // The answer of the prewarmer's installed check. It is read at each call, so a test can change
    // it after init.
    bool m_installed = true;

    // Runs the queued reaction to setting changes. It decides at once: a load it starts shows
    // in the engine at once too, and one it does not start never comes later.
    static void settle() { QCoreApplication::processEvents(); }

private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        m_defaults = std::make_unique<UserDefaults>(m_dir->filePath("prefs.ini"));
        m_settings = std::make_unique<AppSettings>(*m_defaults);
        // Mode and language are set before the prewarmer exists, so these changes start no load
        // and each test begins with an empty engine.
        m_settings->setProcessingMode(ProcessingMode::online);
        m_settings->setPreferredLanguage(QStringLiteral("en"));
        m_models = std::make_shared<FakeWhisperModelSource>();
        m_recognizers = std::make_shared<FakeWhisperRecognizerFactory>();
        m_engine = std::make_unique<LocalWhisperService>(m_models, m_recognizers);
        m_installed = true;
        m_prewarmer = std::make_unique<OfflinePrewarmer>(
            *m_settings, [this]() -> LocalWhisperService& { return *m_engine; },
            [this](WhisperKitModel) { return m_installed; });
    }

    void cleanup() {
        // The prewarmer goes first because its callback dereferences m_engine.
        m_prewarmer.reset();
        m_engine.reset();
    }

    void prewarm_data() {
        QTest::addColumn<ProcessingMode>("mode");
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("installed");
        QTest::addColumn<bool>("loads");
        QTest::newRow("offline, English, installed")
            << ProcessingMode::offline << QStringLiteral("en") << true << true;
        QTest::newRow("offline, German, installed")
            << ProcessingMode::offline << QStringLiteral("de") << true << true;
        QTest::newRow("online") << ProcessingMode::online << QStringLiteral("en") << true << false;
        // Installed is true here, so it is the language that prevents the load.
        QTest::newRow("offline, Hindi")
            << ProcessingMode::offline << QStringLiteral("hi") << true << false;
        QTest::newRow("offline, not downloaded")
            << ProcessingMode::offline << QStringLiteral("en") << false << false;
    }
    void prewarm() {
        QFETCH(ProcessingMode, mode);
        QFETCH(QString, language);
        QFETCH(bool, installed);
        QFETCH(bool, loads);
        m_installed = installed;
        m_settings->setProcessingMode(mode);
        m_settings->setPreferredLanguage(language);
        // The setters above already queue a reaction. Running it now keeps its effects out of the
        // count taken next, so that the count covers the direct call alone.
        settle();
        const int before = m_recognizers->creationsStarted();

        m_prewarmer->prewarmIfNeeded();
        settle();

        if (loads) {
            // The model appears only when the load has finished, so this has to wait; the checks
            // in the other branch can be made at once.
            QTRY_COMPARE(m_engine->loadedModel(), modelFor(language));
        } else {
            QCOMPARE(m_engine->loadedModel(), std::nullopt);
            QCOMPARE(m_recognizers->creationsStarted(), before);
            QVERIFY(m_models->requests().isEmpty()); // never downloads
        }
    }

    // Changing the mode is enough to load the English model set in init. The counts are taken
    // after that load, so any growth would come from the repeated call.
    void loadedModelIsNotLoadedAgain() {
        m_settings->setProcessingMode(ProcessingMode::offline);
        QTRY_COMPARE(m_engine->loadedModel(), modelFor(QStringLiteral("en")));
        const int creations = m_recognizers->creationsStarted();
        const qsizetype fetches = m_models->requests().size();

        m_prewarmer->prewarmIfNeeded();
        settle();

        QCOMPARE(m_models->requests().size(), fetches);
        QCOMPARE(m_recognizers->creationsStarted(), creations);
    }

    // Settings changes prewarm by themselves: once per burst of changes, with the values in
    // force when it runs; going back online loads nothing.
    void followsTheSettings() {
        m_settings->setProcessingMode(ProcessingMode::offline);
        QTRY_COMPARE(m_engine->loadedModel(), modelFor(QStringLiteral("en")));
        // One creation in all, which also shows that the settings made in init caused none.
        QCOMPARE(m_recognizers->creationsStarted(), 1);

        // Both changes are made before the event loop runs, so they share one reaction, which sees
        // only German.
        m_settings->setPreferredLanguage(QStringLiteral("hi"));
        m_settings->setPreferredLanguage(QStringLiteral("de"));
        QTRY_COMPARE(m_engine->loadedModel(), modelFor(QStringLiteral("de")));
        // If both languages used the same model, the wait above would pass at once with the
        // English one still loaded and prove nothing.
        QVERIFY(modelFor(QStringLiteral("de")) != modelFor(QStringLiteral("en")));
        const int creations = m_recognizers->creationsStarted();
        // One for English and one for German; Hindi in between added none.
        QCOMPARE(creations, 2);

        const qsizetype fetches = m_models->requests().size();
        // The language changes too, so a reaction that overlooked the online mode would load the
        // English model and raise the counts.
        m_settings->setProcessingMode(ProcessingMode::online);
        m_settings->setPreferredLanguage(QStringLiteral("en"));
        settle();
        QCOMPARE(m_models->requests().size(), fetches);
        QCOMPARE(m_recognizers->creationsStarted(), creations);
    }
};

// Provides the QCoreApplication whose event loop delivers the queued reactions.
QTEST_GUILESS_MAIN(TestOfflinePrewarmer)
#include "tst_OfflinePrewarmer.moc"
