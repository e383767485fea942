#pragma once

#include "service/V2Prompt.h"

#include <QWidget>

#include <functional>
#include <optional>

class MRVButton;
class QHBoxLayout;
class QMenu;
class SymbolButton;

// One format of the library: its emoji, title and subtitle, the favourite star and the assign
// control (the slot capsule with its menu, "Assign", or a disabled "Full").
class FormatCardRow : public QWidget {
    Q_OBJECT
public:
    struct State {
        bool isFavorite = false;
        bool canToggleFavorite = false;
        bool favoriteLimitReached = false;
        std::optional<int> assignedSlot;
        bool hasEmptySlot = true;
        friend bool operator==(const State&, const State&) = default;
    };

    struct Actions {
        std::function<void()> onToggleFavorite;
        std::function<void()> onAssignNext;
        std::function<void(int)> onAssign;
        std::function<void()> onRemove;
    };

    static constexpr int favoriteLimit = 5;

    FormatCardRow(const V2Prompt& prompt, const State& state, Actions actions,
                  QWidget* parent = nullptr);

    [[nodiscard]] const V2Prompt& prompt() const { return m_prompt; }
    [[nodiscard]] const State& state() const { return m_state; }
    void setState(const State& state);

    // The star's help text for a state.
    static QString starHelp(const State& state);

    [[nodiscard]] SymbolButton* star() const { return m_star; }
    // The "Assign" or "Full" button; none while the format sits in a slot.
    [[nodiscard]] MRVButton* assignButton() const { return m_assignButton; }
    // The slot menu; none unless the format sits in a slot.
    [[nodiscard]] QMenu* slotMenu() const { return m_menu; }
    [[nodiscard]] QWidget* assignControl() const { return m_assignControl; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showStar();
    void buildAssignControl();

    V2Prompt m_prompt;
    State m_state;
    Actions m_actions;
    QHBoxLayout* m_row;
    SymbolButton* m_star;
    QWidget* m_assignControl = nullptr;
    MRVButton* m_assignButton = nullptr;
    QMenu* m_menu = nullptr;
};
