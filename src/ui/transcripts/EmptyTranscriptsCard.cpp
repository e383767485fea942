/*
 * Builds a centred column of symbol, title, hint and import button, and paints a dashed card
 * behind it. The hint is the one part that changes later: each new text is followed by fitHint,
 * which reserves the height of its wrapped lines.
 */
#include "ui/transcripts/EmptyTranscriptsCard.h"

#include "ui/MRVDesign.h"
#include "ui/SymbolIcons.h"
#include "ui/kit/MRVPillButton.h"
#include "ui/kit/PlainLabel.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

EmptyTranscriptsCard::EmptyTranscriptsCard(std::function<void()> onImport, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("mrv.transcripts.emptyCard"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 40, 0, 40);
    column->setSpacing(14);
    auto* symbol = new QLabel;
    // The pixmap is rendered once, at the device pixel ratio the card has while it is being built.
    const double side = SymbolIcons::boxSize(32);
    constexpr double lightStroke = 1.5; // a light weight: thinner than regular's 2
    symbol->setPixmap(SymbolIcons::pixmap(QStringLiteral("waveform"), MRVDesign::inkMute,
                                          static_cast<int>(side), devicePixelRatioF(),
                                          lightStroke));
    symbol->setAlignment(Qt::AlignHCenter);
    column->addWidget(symbol);
    QLabel* title =
        plainLabel(QStringLiteral("No transcripts yet"),
                   MRVDesign::gabarito(18, MRVDesign::Weight::semibold), MRVDesign::ink);
    title->setAlignment(Qt::AlignHCenter);
    column->addWidget(title);
    // This shortcut stands until setShortcutDescription gives another.
    m_hint = plainLabel(hint(QStringLiteral("Ctrl+.")),
                        MRVDesign::gabarito(13, MRVDesign::Weight::regular), MRVDesign::inkMute);
    m_hint->setAlignment(Qt::AlignHCenter);
    m_hint->setWordWrap(true);
    // The window is never narrower than the hint's widest line plus the card's margins.
    m_hint->setFixedWidth(420);
    // Has to come after the fixed width is set, because fitHint measures at the label's current
    // width.
    fitHint();
    column->addWidget(m_hint, 0, Qt::AlignHCenter);
    column->addSpacing(4);
    auto* import = new MRVPillButton(QStringLiteral("Import an audio file"),
                                     QStringLiteral("square.and.arrow.down"), std::move(onImport));
    import->setObjectName(QStringLiteral("mrv.transcripts.emptyImport"));
    column->addWidget(import, 0, Qt::AlignHCenter);
}

QString EmptyTranscriptsCard::hint(const QString& shortcutDescription) {
    return QStringLiteral("Press ") + shortcutDescription +
           QStringLiteral(" anywhere on your computer to start dictating. Your transcripts will "
                          "appear here.");
}

// A longer shortcut name can push the hint onto another line, so the height is measured again
// after the text is set.
void EmptyTranscriptsCard::setShortcutDescription(const QString& shortcutDescription) {
    m_hint->setText(hint(shortcutDescription));
    fitHint();
}

// Turns the height of the wrapped text into a plain minimum height. A layout that asks for the
// card's height at a greater width would otherwise count too few lines and cut the hint off.
void EmptyTranscriptsCard::fitHint() {
    // The list measures the card at its own width; the hint wraps at its fixed one.
    m_hint->setMinimumHeight(m_hint->heightForWidth(m_hint->width()));
}

QString EmptyTranscriptsCard::hintText() const {
    return m_hint->text();
}

void EmptyTranscriptsCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), 14, 14);
    painter.fillPath(card, MRVDesign::paper);
    // Stroked inside the edge, dashed 6 on, 4 off.
    QPainterPath edge;
    // Half a pixel of inset keeps the line of width 1 inside the card, and the radius shrinks by
    // the same half, from 14 to 13.5, so that the line runs parallel to the filled corner.
    edge.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 13.5, 13.5);
    QPen dashed(MRVDesign::cream3, 1);
    // Dash lengths count in pen widths, so they equal pixels only while the pen is 1 wide.
    dashed.setDashPattern({6, 4});
    painter.setPen(dashed);
    painter.drawPath(edge);
}
