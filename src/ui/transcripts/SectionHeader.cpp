/*
 * Lines up the title, the count and one chip per filter. A chip's click only reports its filter
 * through the callback; the owner answers with setActiveFilter, which is what moves the highlight.
 */
#include "ui/transcripts/SectionHeader.h"

#include "ui/MRVDesign.h"
#include "ui/kit/PlainLabel.h"
#include "ui/transcripts/CountBadge.h"
#include "ui/transcripts/FilterChip.h"

#include <QHBoxLayout>
#include <QLabel>

SectionHeader::SectionHeader(const QString& title, std::function<void(TranscriptFilter)> choose,
                             QWidget* parent)
    : QWidget(parent)
    , m_badge(new CountBadge) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 4);
    row->setSpacing(14);
    row->addWidget(
        plainLabel(title, MRVDesign::gabarito(22, MRVDesign::Weight::bold), MRVDesign::ink));
    row->addWidget(m_badge);
    row->addStretch(1);
    auto* chips = new QHBoxLayout;
    chips->setSpacing(6);
    for (const TranscriptFilter filter : TranscriptFilters::allCases()) {
        // Each chip holds its own copy of the callback and its filter, so neither depends on the
        // constructor's arguments living on.
        auto* chip = new FilterChip(TranscriptFilters::chipLabel(filter),
                                    [choose, filter] { choose(filter); });
        chip->setObjectName(QStringLiteral("mrv.transcripts.filter.") +
                            TranscriptFilters::rawValue(filter));
        // Exactly the chip for all starts active, before any call to setActiveFilter.
        chip->setActive(filter == TranscriptFilter::all);
        chips->addWidget(chip);
        m_chips << chip;
    }
    row->addLayout(chips);
}

void SectionHeader::setCount(qsizetype count) {
    m_badge->setCount(count);
}

void SectionHeader::setActiveFilter(TranscriptFilter filter) {
    const QList<TranscriptFilter>& filters = TranscriptFilters::allCases();
    // Chips and filters are paired by index, which holds because the constructor added the chips
    // in the order of allCases.
    for (qsizetype chip = 0; chip < m_chips.size(); ++chip)
        m_chips[chip]->setActive(filters[chip] == filter);
}
