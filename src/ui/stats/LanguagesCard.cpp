/*
 * Switches the card between an explanatory text and a stacked bar with its legend, depending on
 * whether there are languages. `setLanguages` works out the shares once and passes the same list
 * to bar and legend, so both start from the same figures, and it also fills the header's two
 * captions.
 */
#include "ui/stats/LanguagesCard.h"

#include "ui/MRVDesign.h"
#include "ui/kit/PlainLabel.h"
#include "ui/stats/LanguagesLegend.h"
#include "ui/stats/LanguagesRules.h"
#include "ui/stats/LanguagesStackedBar.h"
#include "ui/stats/StatsCardHeader.h"

#include <QLabel>
#include <QVBoxLayout>

LanguagesCard::LanguagesCard(QWidget* parent)
    : StatsCardFrame(14, parent)
    , m_header(new StatsCardHeader(QStringLiteral("Languages"), 16, 10))
    , m_empty(plainLabel(QStringLiteral("Languages will appear here as you transcribe. The "
                                        "badge on each transcript shows the language used."),
                         MRVDesign::gabarito(13, MRVDesign::Weight::regular), MRVDesign::inkMute))
    , m_bar(new LanguagesStackedBar)
    , m_legend(new LanguagesLegend) {
    m_empty->setWordWrap(true);
    body()->addWidget(m_header);
    body()->addWidget(m_empty);
    body()->addWidget(m_bar);
    body()->addWidget(m_legend);
}

void LanguagesCard::setLanguages(const QList<LanguageUsage>& languages) {
    const QList<LanguageShare> shares = LanguagesRules::shares(languages);
    m_header->setCaption(LanguagesRules::countCaption(languages.size()));
    m_header->setTrailingCaption(LanguagesRules::dominantCaption(languages).value_or(QString()));
    // Either the text or the bar with its legend is shown; hidden widgets take no room in the
    // layout.
    m_empty->setVisible(languages.isEmpty());
    m_bar->setVisible(!languages.isEmpty());
    m_legend->setVisible(!languages.isEmpty());
    m_bar->setLanguages(languages, shares);
    m_legend->setLanguages(languages, shares);
}

bool LanguagesCard::showsEmptyText() const {
    // `isHidden` reflects the choice made in `setLanguages`; `isVisible` would also be false while
    // the card itself is not shown.
    return !m_empty->isHidden();
}
