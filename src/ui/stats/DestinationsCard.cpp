/*
 * Builds a fixed set of rows once and afterwards only fills, shows or hides them. setApps()
 * switches between the grid and a text for an empty list. shownRows() and showsEmptyText() read
 * their answers back from the widgets' hidden state, so there is no second record to keep in step.
 */
#include "ui/stats/DestinationsCard.h"

#include "ui/MRVDesign.h"
#include "ui/kit/PlainLabel.h"
#include "ui/stats/DestRow.h"
#include "ui/stats/DestinationsRules.h"
#include "ui/stats/StatsCardHeader.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

DestinationsCard::DestinationsCard(AppIconCache& icons, QWidget* parent)
    : StatsCardFrame(14, parent)
    , m_header(new StatsCardHeader(QStringLiteral("Top destinations"), 16, 10))
    , m_empty(plainLabel(QStringLiteral("No paste destinations recorded in this window yet."),
                         MRVDesign::gabarito(13, MRVDesign::Weight::regular), MRVDesign::inkMute))
    , m_grid(new QWidget) {
    m_header->setCaption(QStringLiteral("where your words landed"));
    m_empty->setWordWrap(true);
    auto* grid = new QGridLayout(m_grid);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(36);
    grid->setVerticalSpacing(12);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    for (int i = 0; i < DestinationsRules::kMaxRows; ++i) {
        auto* row = new DestRow(icons);
        grid->addWidget(row, i / 2, i % 2);
        m_rows.append(row);
    }
    body()->addWidget(m_header);
    body()->addWidget(m_empty);
    body()->addWidget(m_grid);
}

void DestinationsCard::setApps(const QList<AppUsage>& apps, StatsRangePeriod period) {
    m_header->setTrailingCaption(DestinationsRules::countCaption(apps.size(), period));
    m_empty->setVisible(apps.isEmpty());
    m_grid->setVisible(!apps.isEmpty());
    // The first entry fills its bar, so the list has to come with the largest count first.
    const qint64 maxWords = apps.isEmpty() ? 0 : apps.first().words;
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        const bool shown = i < apps.size();
        if (shown)
            m_rows.at(i)->setApp(apps.at(i), maxWords);
        m_rows.at(i)->setVisible(shown);
    }
}

QList<const DestRow*> DestinationsCard::shownRows() const {
    QList<const DestRow*> result;
    for (const DestRow* row : m_rows) {
        // isHidden() tells what was set on the row itself, while isVisible() would also be false
        // as long as the card's window is not shown.
        if (!row->isHidden())
            result.append(row);
    }
    return result;
}

bool DestinationsCard::showsEmptyText() const {
    return !m_empty->isHidden();
}
