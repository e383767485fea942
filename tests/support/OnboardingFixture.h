#pragma once

#include "app/UpdateChecker.h"
#include "app/UpdaterService.h"
#include "app/WindowContext.h"
#include "delivery/AppIconCache.h"
#include "fakes/AccountTestBed.h"
#include "fakes/FakeKeySynthesizer.h"
#include "fakes/FakeMicrophonePermission.h"
#include "support/DictationFixture.h"
#include "transcription/IndicModelInstaller.h"

#include <QNetworkAccessManager>
#include <QVersionNumber>

// The services of the first-run window: the dictation fixture's real coordinator (online,
// onboarding not done, signed in as "user-1" for the coordinator), a real account service on
// the account bed (signed out until a test signs in), a microphone and a key synthesizer the
// test sets, a held Whisper model source and an Indic installer with nowhere to download from.
class OnboardingFixture : public DictationFixture {
protected:
    void setUpOnboarding() {
        setUpCoordinator();
        m_settings->setHasCompletedOnboarding(false);
        m_bed = std::make_unique<AccountTestBed>();
        m_token = QStringLiteral("access-0"); // dictations now go to the bed's fake service
        m_microphone = std::make_unique<FakeMicrophonePermission>();
        m_trust = std::make_unique<FakeKeySynthesizer>();
        m_source = std::make_shared<FakeWhisperModelSource>();
        m_source->setHeld(true);
        m_models = std::make_unique<LocalWhisperService>(m_source, m_recognizers);
        m_indicInstaller = std::make_unique<IndicModelInstaller>(
            QUrl(QStringLiteral("http://127.0.0.1:9/indic")), m_dir->filePath("indic"));
        m_network = std::make_unique<QNetworkAccessManager>();
        m_checker = std::make_unique<UpdateChecker>(
            *m_network, QUrl(QStringLiteral("http://127.0.0.1:9/")), QVersionNumber(1, 0));
        m_updater = std::make_unique<UpdaterService>(*m_checker, *m_settings);
        m_icons = std::make_unique<AppIconCache>(m_dir->filePath("icons"));
        m_runOwner = std::make_unique<QObject>();
        m_context = std::make_unique<WindowContext>(WindowContext{
            .settings = *m_settings,
            .recordings = *m_store,
            .formatHistory = *m_history,
            .coordinator = *m_coordinator,
            .formats = m_coordinator->formats(),
            .account = m_bed->account,
            .api = m_bed->api,
            .prompts = m_bed->catalog,
            .whisper = *m_models,
            .indicInstaller = *m_indicInstaller,
            .microphone = *m_microphone,
            .keys = *m_trust,
            .shortcuts = *m_shortcuts,
            .updater = *m_updater,
            .appIcons = *m_icons,
            .notifications = *m_notifications,
        });
    }

    void tearDownOnboarding() {
        m_context.reset();
        m_runOwner.reset();
        m_icons.reset();
        m_updater.reset();
        m_checker.reset();
        m_network.reset();
        m_indicInstaller.reset();
        m_models.reset();
        m_bed.reset();
        tearDownCoordinator();
    }

    std::unique_ptr<AccountTestBed> m_bed;
    std::unique_ptr<FakeMicrophonePermission> m_microphone;
    std::unique_ptr<FakeKeySynthesizer> m_trust;
    std::shared_ptr<FakeWhisperModelSource> m_source;
    std::unique_ptr<LocalWhisperService> m_models;
    std::unique_ptr<IndicModelInstaller> m_indicInstaller;
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::unique_ptr<UpdateChecker> m_checker;
    std::unique_ptr<UpdaterService> m_updater;
    std::unique_ptr<AppIconCache> m_icons;
    std::unique_ptr<QObject> m_runOwner;
    std::unique_ptr<WindowContext> m_context;
};
