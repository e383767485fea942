#pragma once

#include <QWidget>

// A frameless window of fixed size that the user moves by its top strip: a left press in the
// top 44 pixels, left of the right-hand 60 (where a window button sits), starts a system move.
class KeyableBorderlessWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int dragStripHeight = 44;
    static constexpr int buttonZoneWidth = 60;

    explicit KeyableBorderlessWindow(QSize size, QWidget* parent = nullptr);

    // Whether a press at `position` (window coordinates) moves a window of `size`.
    static bool startsDrag(const QPoint& position, const QSize& size);

    // Centres the window on its screen's available area.
    void centerOnScreen();

protected:
    void mousePressEvent(QMouseEvent* event) override;
};
