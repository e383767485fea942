/*
 * Lays out a term beside its remove button and paints the card behind them; a click only runs the
 * callback, so the owner has to take the row away.
 */
#include "ui/settings/VocabRow.h"

#include "ui/MRVDesign.h"
#include "ui/kit/MRVIconButton.h"
#include "ui/kit/PlainLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

VocabRow::VocabRow(const QString& term, std::function<void()> onDelete, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(12);
    QLabel* text =
        plainLabel(term, MRVDesign::gabarito(13, MRVDesign::Weight::semibold), MRVDesign::ink);
    text->setMinimumWidth(0);
    // Ignored keeps the text's own width out of the layout, so a long term cannot widen the row.
    text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(text, 1);
    auto* remove =
        new MRVIconButton(QStringLiteral("xmark"), QStringLiteral("Remove"), std::move(onDelete));
    remove->setFixedSize(26, 26);
    row->addWidget(remove);
}

void VocabRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(MRVDesign::cream2, 1));
    painter.setBrush(MRVDesign::paper);
    // The half-pixel inset keeps the 1 px border, which is centred on its path, inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}
