#include "ui/stats/ModelRow.h"

#include "ui/MRVDesign.h"
#include "ui/kit/ElidedLabel.h"
#include "ui/stats/StatsStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// White mono text on a capsule of the badge's colour.
class EngineBadge : public QLabel {
public:
    EngineBadge(const QString& text, const QColor& color)
        : QLabel(text)
        , m_color(color) {
        setTextFormat(Qt::PlainText);
        setFont(MRVDesign::monospaced(10, MRVDesign::Weight::heavy));
        StatsStyle::setTextColor(this, Qt::white);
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
    , m_percent(StatsStyle::label({}, MRVDesign::monospaced(14, MRVDesign::Weight::heavy),
                                  MRVDesign::ink)) {
    auto* title = new ElidedLabel(MRVDesign::gabarito(13, MRVDesign::Weight::bold), MRVDesign::ink);
    title->setText(name);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(title);
    texts->addWidget(m_subtitle);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(12);
    row->addWidget(new EngineBadge(badge, badgeColor), 0, Qt::AlignVCenter);
    row->addLayout(texts, 1);
    row->addWidget(m_percent, 0, Qt::AlignVCenter);
}

void ModelRow::setFigures(const QString& subtitle, int percent) {
    m_subtitle->setText(subtitle);
    m_percent->setText(QString::number(percent) + QLatin1Char('%'));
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
