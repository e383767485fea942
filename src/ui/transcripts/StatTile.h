#pragma once

#include "ui/kit/TextFit.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

// One tile of the summary strip: a large number, its unit in capitals and a note below, on a
// pastel tint. Without a note the tile keeps the note's line empty, so tiles stay equally high.
class StatTile : public QWidget, public TextFit {
    Q_OBJECT
public:
    explicit StatTile(const QColor& tint, QWidget* parent = nullptr);

    void setTexts(const QString& number, const QString& unit, const std::optional<QString>& note);
    const QString& number() const { return m_number; }
    const QString& unit() const { return m_unit; }
    const std::optional<QString>& note() const { return m_note; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    [[nodiscard]] QList<TextFit::Text> textFit() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Where the texts go at the current size.
    struct Layout {
        QRectF number;
        double baseline = 0;
        QString unitText; // the unit as drawn, shortened when the figure leaves it too little
        QRectF unit;
        QRectF unitRoom;
        QRectF note;
    };
    Layout layout() const;

    QColor m_tint;
    QString m_number;
    QString m_unit;
    std::optional<QString> m_note;
};
