/*
 * Fills the menu with the all-entry and the options, and sends each choice through setSelection
 * and then selectionChosen. An empty string stands for no filter. setOptions leaves the current
 * selection alone, even when the new options lack it.
 */
#include "ui/formathistory/FilterMenu.h"

#include <QMenu>

namespace {

// Menu texts treat "&" as a mnemonic marker.
QString menuText(QString text) {
    return text.replace(u'&', QStringLiteral("&&"));
}

} // namespace

FilterMenu::FilterMenu(const QString& allLabel, QWidget* parent)
    : MenuLabelButton(parent)
    , m_allLabel(allLabel) {
    setLabel(allLabel);
}

void FilterMenu::setOptions(const QStringList& options) {
    m_options = options;
}

void FilterMenu::setSelection(const QString& selection) {
    m_selection = selection;
    setLabel(selection.isEmpty() ? m_allLabel : selection);
}

void FilterMenu::fillMenu(QMenu& menu) {
    const auto choose = [this](const QString& value) {
        // Set before the signal, so a receiver already reads the new value from selection().
        setSelection(value);
        emit selectionChosen(value);
    };
    menu.addAction(menuText(m_allLabel), this, [choose] { choose(QString()); });
    if (m_options.isEmpty())
        return;
    menu.addSeparator();
    for (const QString& option : m_options)
        menu.addAction(menuText(option), this, [choose, option] { choose(option); });
}
