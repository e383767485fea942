#pragma once

#include <QAbstractButton>

#include <functional>

// A plain, invisible button around a part of the summary strip: its whole rectangle opens the
// statistics page, whatever lies inside (the children take no clicks of their own).
class StatsOpener : public QAbstractButton {
    Q_OBJECT
public:
    explicit StatsOpener(std::function<void()> onShowStats, QWidget* parent = nullptr);

    // Makes every child part of the button: their clicks go to the button.
    void adoptChildren();

protected:
    void paintEvent(QPaintEvent* event) override;
};
