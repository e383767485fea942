/*
 * Connects two model blocks to the services that do the work. Clicks go straight to a service, and
 * nothing is updated on the spot: the services' change signals, and that of the language setting,
 * lead to refresh, which derives both blocks anew from the current settings and service states. A
 * repeated refresh is therefore harmless.
 */
#include "ui/settings/OfflineModelsCard.h"

#include "app/AppSettings.h"
#include "app/OfflineModelStates.h"
#include "transcription/IndicModelInstaller.h"
#include "transcription/LanguageEngineRouter.h"
#include "transcription/LocalWhisperService.h"
#include "ui/MRVDesign.h"
#include "ui/SymbolIcons.h"
#include "ui/kit/PlainLabel.h"
#include "ui/settings/ModelBlock.h"
#include "ui/settings/SettingsText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

using MRVDesign::Weight;

namespace {

// Loads the model in the background; the service reports progress and outcome itself, and
// outlives the card, so nothing here refers to a widget.
QCoro::Task<void> loadInBackground(LocalWhisperService& service, WhisperKitModel model) {
    // The model is a by-value parameter, so the coroutine keeps its own copy if the card picks
    // another model or is destroyed during the wait.
    co_await service.ensureLoaded(model);
}

class InfoSymbol : public QWidget {
public:
    InfoSymbol() { setFixedSize(14, 15); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor color = MRVDesign::ink;
        color.setAlphaF(0.55);
        SymbolIcons::paint(painter, QPointF(7, 8), QStringLiteral("info.circle.fill"), color, 12,
                           Weight::semibold);
    }
};

QWidget* indicAdvisory() {
    // Created without a parent; the ModelBlock it is passed to takes ownership when it adds it to
    // its layout.
    auto* advisory = new QWidget;
    auto* row = new QHBoxLayout(advisory);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(new InfoSymbol, 0, Qt::AlignTop);
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    text->addWidget(plainLabel(QStringLiteral("Best for clips under 3 minutes"),
                               MRVDesign::gabarito(12, Weight::heavy), MRVDesign::ink));
    text->addWidget(SettingsText::wrapping(
        QStringLiteral("On-device Indic transcription is tuned for voice-typing. For longer "
                       "audio, switch Mode to Online for better quality."),
        MRVDesign::gabarito(11, Weight::regular), MRVDesign::inkMute));
    row->addLayout(text, 1);
    return advisory;
}

} // namespace

OfflineModelsCard::OfflineModelsCard(AppSettings& settings, LocalWhisperService& whisper,
                                     IndicModelInstaller& indic, QWidget* parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_service(whisper)
    , m_installer(indic) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    // m_model is read at the click, not captured now, so the button loads the model of the
    // language chosen at that moment. The returned task is dropped: a QCoro task starts at once
    // and runs on without its handle.
    m_whisper = new ModelBlock(QStringLiteral("Models for English and European languages"), [this] {
        if (m_model)
            loadInBackground(m_service, *m_model);
    });
    m_whisper->setObjectName(QStringLiteral("mrv.settings.whisperModels"));
    column->addWidget(m_whisper);
    // The local reference lets the lambda capture the installer itself instead of the card.
    IndicModelInstaller& installer = indic;
    m_indic = new ModelBlock(
        QStringLiteral("Models for Indian languages"), [&installer] { installer.install(); },
        indicAdvisory());
    m_indic->setObjectName(QStringLiteral("mrv.settings.indicModels"));
    m_indic->setBadge(QStringLiteral("On-device · ~2.4 GB · 22 languages"));
    column->addWidget(m_indic);

    // The card is the receiver of all four connections, so they end when it is destroyed, although
    // the settings and services live on.
    connect(&settings, &AppSettings::preferredLanguageChanged, this, &OfflineModelsCard::refresh);
    connect(&whisper, &LocalWhisperService::stateChanged, this, &OfflineModelsCard::refresh);
    connect(&whisper, &LocalWhisperService::loadedModelChanged, this, &OfflineModelsCard::refresh);
    connect(&indic, &IndicModelInstaller::stateChanged, this, &OfflineModelsCard::refresh);
    // The signals only report later changes, so the first display has to be asked for.
    refresh();
}

void OfflineModelsCard::refresh() {
    m_model = LanguageEngineRouter::required(m_settings.preferredLanguage()).whisperModel();
    // A language without a Whisper model hides the block. Its badge and state then stay as they
    // were, unseen, and are set again in the same pass that shows it.
    m_whisper->setVisible(m_model.has_value());
    if (m_model) {
        m_whisper->setBadge(
            QStringLiteral("On-device · ~") +
            OfflineModelStates::formatModelSize(OfflineModelStates::modelSize(*m_model)));
        // The service's state is passed together with its loaded model and the one needed here,
        // since the service may be busy with a model other than this language's. Installation is
        // looked up on each refresh.
        m_whisper->setState(OfflineModelStates::whisperState(
            m_service.state(), m_service.loadedModel(), *m_model, m_model->isInstalled()));
    }
    // Runs outside the condition: the Indic block is shown and updated whatever the language.
    m_indic->setState(OfflineModelStates::indicState(m_installer.state()));
}
