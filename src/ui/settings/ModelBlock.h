#pragma once

#include "app/ModelRowState.h"

#include <QWidget>

#include <functional>

class MRVButton;
class ModelStatusBody;
class QHBoxLayout;
class QLabel;

// One block of the offline models card: the download tile, the title, the size badge and the
// status, with the state's button ("Download" or "Retry") at the trailing edge, and an
// optional advisory under a divider. Paper, radius 12, cream2 outline.
class ModelBlock : public QWidget {
    Q_OBJECT
public:
    ModelBlock(const QString& title, std::function<void()> action, QWidget* advisory = nullptr,
               QWidget* parent = nullptr);

    void setBadge(const QString& badge);
    void setState(const ModelRowState& state);

    [[nodiscard]] QString badge() const;
    [[nodiscard]] const ModelRowState& state() const;
    // The button of the state; none when it has none.
    [[nodiscard]] MRVButton* actionButton() const { return m_button; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<void()> m_action;
    QLabel* m_badge;
    ModelStatusBody* m_status;
    QHBoxLayout* m_row;
    MRVButton* m_button = nullptr;
    ModelRowState::Action m_shownAction = ModelRowState::Action::none;
};
