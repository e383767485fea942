#pragma once

#include <QWidget>

class ElidedLabel;
class QLabel;

// The head row of a card: a title, a caption beside it, flexible space and a caption at the
// trailing edge, all on the title's first baseline. An empty caption is not shown.
class StatsCardHeader : public QWidget {
    Q_OBJECT

public:
    StatsCardHeader(const QString& title, int titleSize, int spacing, QWidget* parent = nullptr);

    void setCaption(const QString& text);
    void setTrailingCaption(const QString& text);

    QString caption() const;
    QString trailingCaption() const;

private:
    ElidedLabel* m_title;
    QLabel* m_caption;
    QLabel* m_trailing;
};
