#pragma once

#include "ui/kit/TextFit.h"

#include <QColor>
#include <QFont>
#include <QWidget>

#include <optional>

// One line of plain text that takes what width it is given and ends in "…" when the text does
// not fit; it never widens its layout.
class ElidedLabel : public QWidget, public TextFit {
    Q_OBJECT

public:
    ElidedLabel(const QFont& font, const QColor& color, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }
    // The text as drawn at the current width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    [[nodiscard]] QList<TextFit::Text> textFit() const override;

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QColor m_color;
    // The text's width in the label's font, measured once per text and font.
    mutable std::optional<qreal> m_natural;
};
