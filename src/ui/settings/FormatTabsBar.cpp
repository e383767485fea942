/*
 * Keeps a row of tab buttons in step with a list of filters inside a scroll area without visible
 * bars. setTabs rebuilds the row when the list differs, setActive only updates the buttons, and a
 * click is emitted as activated without changing the active tab here; the owner answers with
 * setActive. m_buttons and m_tabs run in parallel, so an index in one is valid in the other.
 */
#include "ui/settings/FormatTabsBar.h"

#include "ui/MRVDesign.h"
#include "ui/settings/FormatTabButton.h"

#include <QHBoxLayout>
#include <QPainter>

namespace {

// The strip behind the tabs: the cream2 line along its bottom, under the active tab's bar.
class TabStrip : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(QRect(0, height() - 1, width(), 1), MRVDesign::cream2);
    }
};

QWidget* divider() {
    auto* holder = new QWidget;
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(4, 0, 4, 0);
    auto* line = new QWidget;
    line->setFixedSize(1, 14);
    // A plain QWidget paints no background of its own, so the palette colour shows only with this
    // set.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, MRVDesign::cream3);
    line->setPalette(palette);
    layout->addWidget(line);
    return holder;
}

} // namespace

FormatTabsBar::FormatTabsBar(QWidget* parent)
    : QScrollArea(parent) {
    setObjectName(QStringLiteral("mrv.settings.formatTabs"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    auto* strip = new TabStrip;
    strip->setAutoFillBackground(false);
    m_row = new QHBoxLayout(strip);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(4);
    setWidget(strip);
    viewport()->setAutoFillBackground(false);
    rebuild();
}

void FormatTabsBar::setTabs(const QList<FormatFilter>& tabs) {
    if (tabs == m_tabs)
        return;
    m_tabs = tabs;
    rebuild();
}

void FormatTabsBar::setActive(const FormatFilter& active) {
    // Kept as well as applied, so that rebuild can mark the right tab among new buttons.
    m_active = active;
    for (qsizetype i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->setActive(m_tabs[i] == active);
}

QList<QAbstractButton*> FormatTabsBar::buttons() const {
    return {m_buttons.begin(), m_buttons.end()};
}

void FormatTabsBar::rebuild() {
    while (QLayoutItem* item = m_row->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Deletion waits for the event loop, since a button's own click may have led here;
            // hiding keeps the old widget out of sight until then.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    m_buttons.clear();
    for (qsizetype i = 0; i < m_tabs.size(); ++i) {
        if (i > 0)
            m_row->addWidget(divider(), 0, Qt::AlignVCenter);
        const FormatFilter tab = m_tabs[i];
        auto* button = new FormatTabButton(tab.title(), [this, tab] { emit activated(tab); });
        button->setActive(tab == m_active);
        m_row->addWidget(button);
        m_buttons.append(button);
    }
    m_row->addStretch(1);
    int height = 0;
    for (FormatTabButton* button : std::as_const(m_buttons))
        height = std::max(height, button->sizeHint().height());
    // With no tabs the height is 0 and the bar takes no room.
    setFixedHeight(height);
}
