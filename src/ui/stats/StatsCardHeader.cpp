/*
 * Builds a title row with two optional captions. Both captions are made from the title's font, so
 * the title must exist first; the setters then fill a caption and show or hide it in one step.
 */
#include "ui/stats/StatsCardHeader.h"

#include "ui/MRVDesign.h"
#include "ui/kit/ElidedLabel.h"
#include "ui/kit/PlainLabel.h"

#include <QHBoxLayout>
#include <QLabel>

namespace {

// A caption moved down so that its baseline meets the title's.
QLabel* baselineCaption(const ElidedLabel* title) {
    QLabel* caption =
        plainLabel({}, MRVDesign::monospaced(11, MRVDesign::Weight::regular), MRVDesign::inkMute);
    // A title ascent of 15 and a caption ascent of 11 give a top margin of 4; a caption with the
    // larger ascent gets 0.
    const int drop = QFontMetrics(title->font()).ascent() - QFontMetrics(caption->font()).ascent();
    caption->setContentsMargins(0, std::max(drop, 0), 0, 0);
    caption->hide();
    return caption;
}

void setShown(QLabel* label, const QString& text) {
    label->setText(text);
    label->setVisible(!text.isEmpty());
}

} // namespace

// Members are initialised in the order the class declares them, so m_title has to stay declared
// before the two captions that read its font.
StatsCardHeader::StatsCardHeader(const QString& title, int titleSize, int spacing, QWidget* parent)
    : QWidget(parent)
    , m_title(
          new ElidedLabel(MRVDesign::gabarito(titleSize, MRVDesign::Weight::bold), MRVDesign::ink))
    , m_caption(baselineCaption(m_title))
    , m_trailing(baselineCaption(m_title)) {
    m_title->setText(title);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    // The items must all be aligned to the top, because the captions' top margin is measured from
    // there.
    row->addWidget(m_title, 0, Qt::AlignTop);
    row->addWidget(m_caption, 0, Qt::AlignTop);
    row->addStretch(1);
    row->addWidget(m_trailing, 0, Qt::AlignTop);
}

void StatsCardHeader::setCaption(const QString& text) {
    setShown(m_caption, text);
}

void StatsCardHeader::setTrailingCaption(const QString& text) {
    setShown(m_trailing, text);
}

QString StatsCardHeader::caption() const {
    return m_caption->text();
}

QString StatsCardHeader::trailingCaption() const {
    return m_trailing->text();
}
