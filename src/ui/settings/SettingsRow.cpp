/*
 * Arranges a label block and a control in one of two layouts chosen at construction, and paints
 * the dividing rule itself. Only the description can change later; the arrangement and the rule
 * are fixed.
 */
#include "ui/settings/SettingsRow.h"

#include "ui/MRVDesign.h"
#include "ui/settings/SettingsText.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>

using MRVDesign::Weight;

SettingsRow::SettingsRow(const QString& label, const QString& description, QWidget* control,
                         Options options, QWidget* parent)
    : QWidget(parent)
    , m_last(options.last) {
    auto* labelBlock = new QVBoxLayout;
    labelBlock->setSpacing(3);
    // The label may come from data (a profile's name): it wraps, as the description does.
    labelBlock->addWidget(
        SettingsText::wrapping(label, MRVDesign::gabarito(13, Weight::semibold), MRVDesign::ink));
    m_description = SettingsText::wrapping(description, MRVDesign::gabarito(12, Weight::regular),
                                           MRVDesign::inkMute);
    // A hidden label takes no room in the layout, so a row without a description has no empty line
    // or gap under its label.
    m_description->setVisible(!description.isEmpty());
    labelBlock->addWidget(m_description);

    QBoxLayout* layout = nullptr;
    if (options.stacked) {
        layout = new QVBoxLayout(this);
        layout->setSpacing(10);
        layout->addLayout(labelBlock);
        if (control)
            layout->addWidget(control);
    } else {
        layout = new QHBoxLayout(this);
        layout->setSpacing(0);
        // The stretch of 1 gives spare width to the text, which leaves the control at the right
        // edge.
        layout->addLayout(labelBlock, 1);
        // A null control is allowed in both arrangements; here the gap of 24 is left out with it.
        if (control) {
            layout->addSpacing(24);
            layout->addWidget(control, 0, Qt::AlignVCenter);
        }
    }
    layout->setContentsMargins(0, 14, 0, 14);
}

void SettingsRow::setDescription(const QString& description) {
    m_description->setText(description);
    m_description->setVisible(!description.isEmpty());
}

void SettingsRow::paintEvent(QPaintEvent*) {
    if (m_last)
        return;
    QPainter painter(this);
    // The rule fills the bottom pixel row: y is 59 in a row 60 high.
    painter.fillRect(QRect(0, height() - 1, width(), 1), MRVDesign::cream2);
}
