/*
 * Lays out and paints one row of badge, texts and percentage, and moves the texts to a second line
 * when the width runs short. The grid itself records which arrangement is in use. arrange()
 * compares the space needed with the row's width, and it runs after a resize and after new
 * figures, since either can change the answer.
 */
#include "ui/stats/ModelRow.h"

#include "ui/MRVDesign.h"
#include "ui/kit/ElidedLabel.h"
#include "ui/kit/PlainLabel.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// White mono text on a capsule of the badge's colour.
class EngineBadge : public QLabel {
public:
    EngineBadge(const QString& text, const QColor& color)
        : QLabel(text)
        , m_color(color) {
        setTextFormat(Qt::PlainText);
        setFont(MRVDesign::monospaced(10, MRVDesign::Weight::heavy));
        setTextColor(this, Qt::white);
        // The margins count towards the label's size hint, so the fixed-size badge leaves room for
        // its rounded ends.
        setContentsMargins(8, 3, 8, 3);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        painter.drawRoundedRect(rect(), height() / 2.0, height() / 2.0);
        // The base class opens its own painter on this widget to draw the text, so this one must
        // be finished first.
        painter.end();
        QLabel::paintEvent(event);
    }

private:
    QColor m_color;
};

} // namespace

ModelRow::ModelRow(const QString& badge, const QColor& badgeColor, const QString& name,
                   QWidget* parent)
    : QWidget(parent)
    , m_subtitle(
          new ElidedLabel(MRVDesign::gabarito(11, MRVDesign::Weight::regular), MRVDesign::inkMute))
    , m_percent(
          plainLabel({}, MRVDesign::monospaced(14, MRVDesign::Weight::heavy), MRVDesign::ink)) {
    m_title = new ElidedLabel(MRVDesign::gabarito(13, MRVDesign::Weight::bold), MRVDesign::ink);
    m_title->setText(name);
    // The title and subtitle share one holder widget, so arrange() can move both by moving a
    // single grid item.
    m_texts = new QWidget;
    auto* texts = new QVBoxLayout(m_texts);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(1);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    m_badge = new EngineBadge(badge, badgeColor);
    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(14, 10, 14, 10);
    m_grid->setHorizontalSpacing(12);
    m_grid->setVerticalSpacing(6);
    m_grid->addWidget(m_badge, 0, 0, Qt::AlignVCenter);
    m_grid->addWidget(m_texts, 0, 1);
    m_grid->addWidget(m_percent, 0, 2, Qt::AlignVCenter);
    // The middle column takes the spare width, which keeps the percentage at the trailing edge.
    m_grid->setColumnStretch(1, 1);
}

void ModelRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange();
}

void ModelRow::arrange() {
    // The name and count sit between the badge and the share while they fit whole there; in
    // a narrow card they take a line of their own under them.
    const QMargins margins = m_grid->contentsMargins();
    const int texts = std::max(m_title->sizeHint().width(), m_subtitle->sizeHint().width());
    // The two 12s repeat the grid's horizontal spacing and must change with it. With a badge of
    // 70, texts of 150 and a percentage of 40 the sum is 14 + 70 + 12 + 150 + 12 + 40 + 14 = 312,
    // so a row 300 wide stacks.
    const int oneLine = margins.left() + m_badge->sizeHint().width() + 12 + texts + 12 +
                        m_percent->sizeHint().width() + margins.right();
    const bool stacked = oneLine > width();
    // Cell (1, 0) is filled only in the stacked arrangement, so it tells the current state; when
    // that already fits, the layout is left untouched.
    if (stacked == (m_grid->itemAtPosition(1, 0) != nullptr))
        return;
    m_grid->removeWidget(m_texts);
    if (stacked)
        m_grid->addWidget(m_texts, 1, 0, 1, 3);
    else
        m_grid->addWidget(m_texts, 0, 1);
}

void ModelRow::setFigures(const QString& subtitle, int percent) {
    m_subtitle->setText(subtitle);
    m_percent->setText(QString::number(percent) + QLatin1Char('%'));
    // Longer figures can need the second line even though the row's width has not changed.
    arrange();
}

QString ModelRow::subtitle() const {
    return m_subtitle->text();
}

QString ModelRow::percentText() const {
    return m_percent->text();
}

void ModelRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(MRVDesign::cream);
    painter.drawRoundedRect(rect(), 12, 12);
}
