/*
 * Shows one destination as a line of badge, name and words above a bar. setApp() hands new values
 * to the existing child widgets, so a row can be reused for another application. The bar stores
 * only the two counts and works out its ink from its current width, both for painting and for
 * barRect(), so a resize needs no new values.
 */
#include "ui/stats/DestRow.h"

#include "ui/MRVDesign.h"
#include "ui/kit/AppIconView.h"
#include "ui/kit/ElidedLabel.h"
#include "ui/kit/PlainLabel.h"
#include "ui/stats/DestinationsRules.h"
#include "ui/stats/StatsText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

// The 5 high track in cream2 with the row's words in ink from its leading edge.
class DestRow::Bar : public QWidget {
public:
    Bar() {
        setFixedHeight(5);
        // The layout alone decides the width, as the bar has no width of its own to ask for.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }

    void setWords(qint64 words, qint64 maxWords) {
        m_words = words;
        m_maxWords = maxWords;
        update();
    }

    QRectF fillRect() const {
        return {0, 0, DestinationsRules::barWidth(width(), m_words, m_maxWords),
                static_cast<double>(height())};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(MRVDesign::cream2);
        painter.drawRoundedRect(rect(), 3, 3);
        const QRectF fill = fillRect();
        // Without a maxWords above 0 there is no ink, and only the track remains.
        if (fill.width() <= 0)
            return;
        painter.setBrush(MRVDesign::ink);
        painter.drawRoundedRect(fill, 3, 3);
    }

private:
    qint64 m_words = 0;
    qint64 m_maxWords = 0;
};

DestRow::DestRow(AppIconCache& icons, QWidget* parent)
    : QWidget(parent)
    , m_badge(new AppIconView(icons, {}, {}))
    , m_name(new ElidedLabel(MRVDesign::gabarito(13, MRVDesign::Weight::semibold), MRVDesign::ink))
    , m_words(plainLabel({}, MRVDesign::monospaced(12, MRVDesign::Weight::semibold),
                         MRVDesign::inkMute))
    , m_bar(new Bar) {
    // The destination's 26 × 26 badge: a 6-point corner and an 11-point letter.
    m_badge->setFixedSize(26, 26);
    m_badge->setLook({.cornerRadius = 6, .letterSize = 11});
    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    line->addWidget(m_badge, 0, Qt::AlignVCenter);
    line->addWidget(m_name, 1, Qt::AlignVCenter);
    line->addWidget(m_words, 0, Qt::AlignVCenter);

    auto* bar = new QHBoxLayout;
    // 26 for the badge and 12 of spacing, so the bar starts under the name.
    bar->setContentsMargins(38, 0, 0, 0);
    bar->addWidget(m_bar);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addLayout(line);
    column->addLayout(bar);
    // Ignored keeps a long name from widening the row beyond its column.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

// maxWords is the count that fills the bar. It has to be the same for all rows of a card, or their
// bars cannot be compared.
void DestRow::setApp(const AppUsage& app, qint64 maxWords) {
    m_badge->setApp(app.bundleID, DestinationsRules::fallbackLetter(app.appName));
    m_name->setText(app.appName);
    m_words->setText(StatsText::grouped(app.words));
    m_bar->setWords(app.words, maxWords);
}

QString DestRow::wordsText() const {
    return m_words->text();
}

QRectF DestRow::barRect() const {
    // fillRect() is in the bar's coordinates; adding the bar's position moves it into the row's.
    return m_bar->fillRect().translated(m_bar->pos());
}
