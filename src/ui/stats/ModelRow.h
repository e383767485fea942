#pragma once

#include <QColor>
#include <QWidget>

class QLabel;

// One engine of the models card: a coloured badge, the engine's name and count, and its share.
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
    QLabel* m_subtitle;
    QLabel* m_percent;
};
