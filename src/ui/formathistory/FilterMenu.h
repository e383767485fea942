#pragma once

#include "ui/formathistory/MenuLabelButton.h"

#include <QStringList>

// A pull-down filter over a list of texts: the all-entry (which clears the filter), a divider
// and one entry per option. The label shows the chosen option, or the all-label when none is.
class FilterMenu : public MenuLabelButton {
    Q_OBJECT
public:
    explicit FilterMenu(const QString& allLabel, QWidget* parent = nullptr);

    void setOptions(const QStringList& options);
    const QString& selection() const { return m_selection; }
    // Shows the selection without reporting it.
    void setSelection(const QString& selection);

signals:
    // Chosen in the menu; empty for the all-entry.
    void selectionChosen(const QString& selection);

protected:
    void fillMenu(QMenu& menu) override;

private:
    QString m_allLabel;
    QStringList m_options;
    QString m_selection;
};
