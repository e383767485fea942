#pragma once

#include <QColor>
#include <QWidget>

class ElidedLabel;
class QGridLayout;
class QLabel;

// One engine of the models card: a coloured badge, the engine's name and count, and its share;
// in a card too narrow for them on one line, the name and count go under the badge.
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
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange();

    ElidedLabel* m_subtitle;
    QLabel* m_percent;
    ElidedLabel* m_title = nullptr;
    QWidget* m_texts = nullptr;
    QWidget* m_badge = nullptr;
    QGridLayout* m_grid = nullptr;
};
