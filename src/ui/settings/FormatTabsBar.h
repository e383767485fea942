#pragma once

#include "app/FormatFilter.h"

#include <QList>
#include <QScrollArea>

class QAbstractButton;
class QHBoxLayout;
class FormatTabButton;

// The library's tabs in a row that scrolls sideways without scroll bars, a divider between
// neighbours, a cream2 line along the bottom; the active tab is ink with a 2-pixel bar.
class FormatTabsBar : public QScrollArea {
    Q_OBJECT
public:
    explicit FormatTabsBar(QWidget* parent = nullptr);

    void setTabs(const QList<FormatFilter>& tabs);
    void setActive(const FormatFilter& active);
    [[nodiscard]] const QList<FormatFilter>& tabs() const { return m_tabs; }
    [[nodiscard]] QList<QAbstractButton*> buttons() const;

signals:
    // The user chose a tab.
    void activated(const FormatFilter& filter);

private:
    void rebuild();

    QList<FormatFilter> m_tabs;
    FormatFilter m_active;
    QHBoxLayout* m_row;
    QList<FormatTabButton*> m_buttons;
};
