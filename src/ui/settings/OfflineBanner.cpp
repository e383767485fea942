/*
 * Builds a fixed card with a heading, a shortened reason and a retry button, and paints the
 * background and symbol behind them. The reason is cut once, in the constructor, so a banner keeps
 * its text for life and a new reason needs a new banner.
 */
#include "ui/settings/OfflineBanner.h"

#include "ui/MRVDesign.h"
#include "ui/SymbolIcons.h"
#include "ui/kit/MRVButton.h"
#include "ui/kit/PlainLabel.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

using MRVDesign::Weight;

namespace {

constexpr const char* symbol = "wifi.exclamationmark";

// The text cut to two lines of the width, an ellipsis ending the second when it is cut.
QString twoLines(const QString& text, const QFont& font, int width) {
    const QFontMetrics metrics(font);
    // Line breaks in the reason become spaces, so the one inserted at the end is the only one and
    // the label cannot grow past two lines.
    const QString flat = QString(text).replace(u'\n', u' ');
    QString first;
    int cut = 0;
    // Finds the longest prefix that fits by measuring ever longer ones; cut is its length in
    // characters.
    for (int i = 1; i <= flat.size(); ++i) {
        if (metrics.horizontalAdvance(flat.left(i)) > width)
            break;
        cut = i;
    }
    if (cut >= flat.size())
        return flat;
    // The search includes the character at cut itself. For "abc def" with cut 3, the space at 3 is
    // found and the lines become "abc" and "def". Without a space after the first character, the
    // word is split at cut.
    const int space = flat.lastIndexOf(u' ', cut);
    if (space > 0)
        cut = space + 1;
    first = flat.left(cut).trimmed();
    return first + u'\n' + metrics.elidedText(flat.mid(cut), Qt::ElideRight, width);
}

} // namespace

OfflineBanner::OfflineBanner(const QString& reason, std::function<void()> onRetry, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("mrv.settings.offlineBanner"));
    auto* row = new QHBoxLayout(this);
    // The extra 22 on the left keeps the text clear of the symbol, which is painted and so unknown
    // to the layout.
    row->setContentsMargins(12 + 22, 12, 12, 12);
    row->setSpacing(10);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    lines->addWidget(plainLabel(QStringLiteral("Couldn't reach Murvane"),
                                MRVDesign::gabarito(12, Weight::heavy), MRVDesign::ink));
    const QFont reasonFont = MRVDesign::gabarito(11, Weight::regular);
    QLabel* reasonLabel =
        plainLabel(twoLines(reason, reasonFont, 560), reasonFont, MRVDesign::inkMute);
    reasonLabel->setObjectName(QStringLiteral("mrv.settings.offlineReason"));
    lines->addWidget(reasonLabel);
    row->addLayout(lines, 1);
    auto* retry = new MRVButton(QStringLiteral("Retry"), std::move(onRetry));
    retry->setObjectName(QStringLiteral("mrv.settings.retry"));
    row->addWidget(retry);
}

void OfflineBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor border = MRVDesign::red;
    border.setAlphaF(0.2);
    painter.setPen(QPen(border, 1));
    painter.setBrush(QColor(254, 241, 241));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    const QString name = QString::fromLatin1(symbol);
    const double width = SymbolIcons::width(name, 13, Weight::semibold);
    // The symbol is placed by its centre, so adding half its width puts its left edge at 12.
    SymbolIcons::paint(painter, QPointF(12 + width / 2, height() / 2.0), name, MRVDesign::red, 13,
                       Weight::semibold);
}
