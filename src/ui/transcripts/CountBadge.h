#pragma once

#include "ui/kit/TextFit.h"

#include <QWidget>

// "12 total": a count in the monospaced system font on a cream2 capsule.
class CountBadge : public QWidget, public TextFit {
    Q_OBJECT
public:
    explicit CountBadge(QWidget* parent = nullptr);

    void setCount(qsizetype count);
    QString text() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    [[nodiscard]] QList<TextFit::Text> textFit() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qsizetype m_count = 0;
};
