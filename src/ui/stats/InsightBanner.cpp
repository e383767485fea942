#include "ui/stats/InsightBanner.h"

#include "ui/MRVDesign.h"
#include "ui/SymbolIcons.h"
#include "ui/kit/WrappingText.h"
#include "ui/stats/InsightNarrative.h"

#include <QHBoxLayout>
#include <QPainter>

namespace {

// The white sparkle on a 24 × 24 ink square.
class SparkleBadge : public QWidget {
public:
    SparkleBadge() { setFixedSize(24, 24); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(MRVDesign::ink);
        painter.drawRoundedRect(rect(), 7, 7);
        SymbolIcons::paint(painter, QRectF(rect()).center(), QStringLiteral("sparkle"), Qt::white,
                           13, MRVDesign::Weight::bold);
    }
};

// The text with no place to break a line: no-break spaces, and a word joiner after each dash
// (a line may otherwise break after "–").
QString unbreakable(QString text) {
    text.replace(QLatin1Char(' '), QChar(0x00A0));
    text.replace(QChar(0x2013), QStringLiteral("\u2013\u2060"));
    return text;
}

} // namespace

InsightBanner::InsightBanner(QWidget* parent)
    : QWidget(parent)
    , m_narrative(new WrappingText(MRVDesign::gabarito(13, MRVDesign::Weight::regular))) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    row->addWidget(new SparkleBadge, 0, Qt::AlignVCenter);
    row->addWidget(m_narrative, 1, Qt::AlignVCenter);
}

void InsightBanner::setInsight(const BestDayInsight& insight, const QTimeZone& zone) {
    QString html;
    m_sentence.clear();
    for (const NarrativePiece& piece : InsightNarrative::pieces(insight, zone)) {
        m_sentence += piece.text;
        // The figures, the day and the hours are read as one: the line never breaks inside
        // them. The application's name may be long and breaks where it must.
        const bool appName = insight.topAppName && piece.text == *insight.topAppName;
        const QString text =
            (piece.emphasised && !appName ? unbreakable(piece.text) : piece.text).toHtmlEscaped();
        html += piece.emphasised
                    ? QStringLiteral("<span style=\"font-weight:800\">%1</span>").arg(text)
                    : text;
    }
    m_narrative->setHtml(
        QStringLiteral("<span style=\"color:%1\">%2</span>").arg(MRVDesign::ink.name(), html));
}

void InsightBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(MRVDesign::butter);
    painter.drawRoundedRect(rect(), 12, 12);
}
