#pragma once

#include <QAbstractButton>

// "Export CSV" with its download symbol, 36 high, outlined in cream2 and filled cream2 under the
// pointer.
class ExportButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit ExportButton(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_hovering = false;
};
