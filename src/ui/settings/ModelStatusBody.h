#pragma once

#include "app/ModelRowState.h"

#include <QWidget>

// The status area of an offline model block: a dot and a status line in the state's colour,
// or, while a download runs, its caption and percentage over a progress bar (at most 280
// wide).
class ModelStatusBody : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxBarWidth = 280;

    explicit ModelStatusBody(QWidget* parent = nullptr);

    void setState(const ModelRowState& state);
    [[nodiscard]] const ModelRowState& state() const { return m_state; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ModelRowState m_state;
};
