/*
 * Builds the fixed header and the scroll area below it, and lets derived panes fill the column
 * through addSection and addToColumn. The column ends in a stretch that takes up spare height, and
 * insertion relies on that stretch staying last.
 */
#include "ui/settings/SettingsPane.h"

#include "ui/MRVDesign.h"
#include "ui/kit/HairlineRule.h"
#include "ui/kit/PlainLabel.h"
#include "ui/settings/SettingsSection.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <QVBoxLayout>

using MRVDesign::Weight;

SettingsPane::SettingsPane(const QString& title, const QString& subtitle, QWidget* parent)
    : QWidget(parent) {
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, MRVDesign::paper);
    setPalette(palette);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QVBoxLayout;
    header->setContentsMargins(36, 24, 36, 18);
    header->setSpacing(4);
    header->addWidget(plainLabel(title, MRVDesign::gabarito(24, Weight::heavy), MRVDesign::ink));
    header->addWidget(
        plainLabel(subtitle, MRVDesign::gabarito(13, Weight::regular), MRVDesign::inkMute));
    layout->addLayout(header);
    layout->addWidget(new HairlineRule);

    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Makes the content follow the width of the viewport, which matters because the horizontal
    // scroll bar is off.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(36, 8, 36, 40);
    m_column->setSpacing(22);
    m_column->addStretch(1);
    m_scroll->setWidget(content);
    layout->addWidget(m_scroll, 1);
}

SettingsSection* SettingsPane::addSection(const QString& title) {
    auto* section = new SettingsSection(title);
    addToColumn(section);
    return section;
}

void SettingsPane::addToColumn(QWidget* widget) {
    // The last item is the stretch, so count() - 1 is the place just before it: with two sections
    // and the stretch, the third goes in at index 2.
    m_column->insertWidget(m_column->count() - 1, widget);
}

void SettingsPane::fitContent(QWidget* grown) {
    // Goes from the inside out, so that each outer layout measures children that are already up to
    // date.
    for (QWidget* widget = grown; widget && widget != m_scroll; widget = widget->parentWidget())
        if (widget->layout())
            widget->layout()->activate();
    // sendEvent delivers the request before it returns, whereas a posted event would wait for the
    // event loop. The scroll area then resizes its content widget.
    QEvent request(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(m_scroll, &request);
}
