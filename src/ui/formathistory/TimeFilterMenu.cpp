/*
 * Fills the menu from the list of filters; a choice updates the label before it is signalled,
 * while setSelection() called from code changes the label without a signal.
 */
#include "ui/formathistory/TimeFilterMenu.h"

#include <QMenu>

TimeFilterMenu::TimeFilterMenu(QWidget* parent)
    : MenuLabelButton(parent) {
    setLabel(rawValue(m_selection));
}

void TimeFilterMenu::setSelection(FormatTimeFilter selection) {
    m_selection = selection;
    setLabel(rawValue(selection));
}

void TimeFilterMenu::fillMenu(QMenu& menu) {
    for (FormatTimeFilter filter : allFormatTimeFilters)
        menu.addAction(rawValue(filter), this, [this, filter] {
            setSelection(filter);
            emit selectionChosen(filter);
        });
}
