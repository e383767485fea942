#pragma once

#include <QColor>
#include <QWidget>

// The pill's capsule: a fill with fully rounded ends and a faint white outline, carrying the
// row of the current phase.
class PillCapsule : public QWidget {
    Q_OBJECT
public:
    static constexpr double outlineOpacity = 0.06;

    explicit PillCapsule(QWidget* parent = nullptr);

    QColor fill() const { return m_fill; }
    void setFill(const QColor& fill);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_fill;
};
