#pragma once

#include <QColor>
#include <QWidget>

class ElidedLabel;
class QLabel;

// One engine of the models card: a coloured badge, the engine's name and count (shortened
// with "…" when narrow), and its share.
class ModelRow : public QWidget {
    Q_OBJECT

public:
    ModelRow(const QString& badge, const QColor& badgeColor, const QString& name,
             QWidget* parent = nullptr);

    void setFigures(const QString& subtitle, int percent);

    QString subtitle() const;
    QString percentText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ElidedLabel* m_subtitle;
    QLabel* m_percent;
};
