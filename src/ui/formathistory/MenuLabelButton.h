#pragma once

#include <QAbstractButton>

class QMenu;

// The label of the format history's pull-down menus: its text and a small chevron in the
// field frame, as wide as its content. A click opens the menu that `fillMenu` builds.
class MenuLabelButton : public QAbstractButton {
    Q_OBJECT
public:
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // The menu while it is open, else null.
    QMenu* openMenu() const { return m_menu; }

protected:
    explicit MenuLabelButton(QWidget* parent);

    virtual void fillMenu(QMenu& menu) = 0;
    void setLabel(const QString& label);

    void paintEvent(QPaintEvent* event) override;

private:
    void popUp();

    QMenu* m_menu = nullptr;
};
