#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

// The status of a permission: a 6 × 6 dot and a short label in "Gabarito" 11 bold, both in the
// status colour, on a capsule of that colour at 12 % opacity.
class StatusCapsule : public QWidget {
    Q_OBJECT
public:
    explicit StatusCapsule(QWidget* parent = nullptr);

    void setStatus(const QString& label, const QColor& color);
    QString label() const { return m_label; }
    QColor color() const { return m_color; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_label;
    QColor m_color;
};
