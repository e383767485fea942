/*
 * Shows either a hint text or two engine rows, with an optional note under the rows. setEngines()
 * takes the wording and the choice of what to show from ModelsRules, so the header caption, the
 * rows and the note follow the same test for tagged recordings. The parts are all created once and
 * later only refilled, shown or hidden.
 */
#include "ui/stats/ModelsCard.h"

#include "ui/MRVDesign.h"
#include "ui/kit/PlainLabel.h"
#include "ui/stats/ModelRow.h"
#include "ui/stats/ModelsRules.h"
#include "ui/stats/StatsCardHeader.h"

#include <QLabel>
#include <QVBoxLayout>

ModelsCard::ModelsCard(QWidget* parent)
    : StatsCardFrame(12, parent)
    , m_header(new StatsCardHeader(QStringLiteral("Models used"), 15, 8))
    , m_empty(plainLabel(QStringLiteral("Engine usage will appear here once you've "
                                        "transcribed a few recordings on this build."),
                         MRVDesign::gabarito(12, MRVDesign::Weight::regular), MRVDesign::inkMute))
    , m_online(new ModelRow(QStringLiteral("ONLINE"), QColor(37, 99, 235),
                            QStringLiteral("Cloud transcription")))
    , m_offline(new ModelRow(QStringLiteral("OFFLINE"), MRVDesign::positive,
                             QStringLiteral("On-device transcription")))
    , m_note(plainLabel({}, MRVDesign::monospaced(10, MRVDesign::Weight::regular),
                        MRVDesign::inkMute)) {
    m_empty->setWordWrap(true);
    m_note->setWordWrap(true);
    // The parts are created without a parent; adding them to the body's layout makes them children
    // of the card, which then owns them.
    body()->addWidget(m_header);
    body()->addWidget(m_empty);
    body()->addWidget(m_online);
    body()->addWidget(m_offline);
    body()->addWidget(m_note);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ModelsCard::setEngines(const EngineSplit& engines) {
    const bool shown = ModelsRules::hasEngines(engines);
    m_header->setTrailingCaption(ModelsRules::caption(engines));
    // The hint and the rows are exact opposites, so one of the two is on at any time after this
    // call.
    m_empty->setVisible(!shown);
    m_online->setVisible(shown);
    m_offline->setVisible(shown);
    // The rows get their figures even while hidden, so they hold no values from an earlier split.
    m_online->setFigures(ModelsRules::onlineSubtitle(engines), engines.onlinePct());
    m_offline->setFigures(ModelsRules::offlineSubtitle(engines), engines.offlinePct());
    const auto note = ModelsRules::untaggedNote(engines);
    m_note->setText(note.value_or(QString()));
    m_note->setVisible(note.has_value());
}

void ModelsCard::resizeEvent(QResizeEvent* event) {
    StatsCardFrame::resizeEvent(event);
    // The row of cards is measured at its own widths; the empty text wraps at the card's.
    m_empty->setMinimumHeight(m_empty->heightForWidth(m_empty->width()));
}

bool ModelsCard::showsEmptyText() const {
    // This asks for the hint's own hidden state; isVisible() would also be false while the card
    // itself is not on screen.
    return !m_empty->isHidden();
}

QString ModelsCard::noteText() const {
    return m_note->isHidden() ? QString() : m_note->text();
}
