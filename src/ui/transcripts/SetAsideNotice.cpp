/*
 * Wraps one label in a painted, rounded card. The label starts out empty, and setFile fills it
 * with the sentence that message composes.
 */
#include "ui/transcripts/SetAsideNotice.h"

#include "ui/MRVDesign.h"
#include "ui/kit/PlainLabel.h"

#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

SetAsideNotice::SetAsideNotice(QWidget* parent)
    : QWidget(parent)
    , m_label(plainLabel({}, MRVDesign::gabarito(12, MRVDesign::Weight::semibold), MRVDesign::ink,
                         TextWrap::words)) {
    setObjectName(QStringLiteral("mrv.transcripts.setAsideNotice"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->addWidget(m_label);
}

// Depends on nothing but the path, so the exact wording can be had without a widget.
QString SetAsideNotice::message(const QString& keptFile) {
    return QStringLiteral("Your list of recordings could not be read. The file was kept as ") +
           QDir::toNativeSeparators(keptFile) +
           QStringLiteral("; your audio files are still in the recordings folder.");
}

// Replaces the whole sentence, so a later call leaves no trace of the earlier path.
void SetAsideNotice::setFile(const QString& keptFile) {
    m_label->setText(message(keptFile));
}

// Returns the full sentence on display, not just the path.
QString SetAsideNotice::text() const {
    return m_label->text();
}

void SetAsideNotice::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // There is no outline, so the shape can fill the whole rectangle without an inset.
    shape.addRoundedRect(QRectF(rect()), 12, 12);
    painter.fillPath(shape, MRVDesign::butter);
}
