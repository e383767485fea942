#pragma once

#include "app/AccountAccess.h"
#include "ui/settings/SettingsPane.h"

class ElidedLabel;
class FormatCardList;
class FormatSlotsGrid;
class FormatTabsBar;
class FormatsPaneModel;
class OneShotTimers;
class QLabel;
class QStackedWidget;
class SearchBox;
struct WindowContext;

// The formats pane: the nine slots with their count and "Clear all", then the format library
// (search, tabs, and the cards, a progress indicator or a message). Its state lives in a
// FormatsPaneModel made for this visit; the pane starts it when it comes on screen and stops
// it when it leaves.
class FormatsPane : public SettingsPane {
    Q_OBJECT
public:
    explicit FormatsPane(const WindowContext& context, QWidget* parent = nullptr);
    // Who is signed in as `access` tells, and the wait before each list load on `timers`.
    FormatsPane(const WindowContext& context, AccountAccess access, OneShotTimers& timers,
                QWidget* parent = nullptr);

    [[nodiscard]] FormatsPaneModel& model() const { return *m_model; }
    [[nodiscard]] FormatSlotsGrid* slotsGrid() const { return m_grid; }
    [[nodiscard]] SearchBox* searchField() const { return m_search; }
    [[nodiscard]] FormatTabsBar* tabsBar() const { return m_tabs; }
    [[nodiscard]] FormatCardList* cardList() const { return m_cards; }
    // The text above the slots: "COLLECTION · n OF 9 ASSIGNED".
    [[nodiscard]] QString collectionHeading() const;
    // The message shown over an empty list (hidden otherwise).
    [[nodiscard]] QLabel* emptyMessage() const { return m_empty; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* buildCollection();
    QWidget* buildLibrary();
    void showSlots();
    void showList();
    void showCount();

    const WindowContext& m_context;
    FormatsPaneModel* m_model;
    QLabel* m_heading = nullptr;
    FormatSlotsGrid* m_grid = nullptr;
    SearchBox* m_search = nullptr;
    FormatTabsBar* m_tabs = nullptr;
    FormatCardList* m_cards = nullptr;
    QLabel* m_empty = nullptr;
    QWidget* m_progress = nullptr;
    QStackedWidget* m_list = nullptr;
};
