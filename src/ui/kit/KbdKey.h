#pragma once

#include "ui/kit/TextFit.h"

#include <QString>
#include <QWidget>

class QPainter;

// A key cap: the key's label in the monospaced system font on a small rounded tile, dark (for
// the toolbar's dark pill) or light. At least 26 × 18; longer labels widen it.
class KbdKey : public QWidget, public TextFit {
    Q_OBJECT
public:
    static constexpr double height = 18;

    KbdKey(const QString& label, bool dark, QWidget* parent = nullptr);

    const QString& label() const { return m_label; }

    static QSizeF size(const QString& label);
    // Draws the cap into a rectangle of size(label).
    static void paint(QPainter& painter, const QRectF& rect, const QString& label, bool dark);

    QSize sizeHint() const override;

    [[nodiscard]] QList<TextFit::Text> textFit() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_label;
    bool m_dark;
};
