#pragma once

#include "ui/MRVDesign.h"
#include "ui/kit/HoverButton.h"

#include <QColor>
#include <QString>

// A plain symbol button: one symbol drawn in the system font at a size and weight, centred in
// a fixed box that takes clicks over its whole rectangle; no bezel, no hover look. Disabled,
// it draws at 0.4 opacity; `setOpacity` fades it further (a button shown only on hover).
class SymbolButton : public HoverButton {
    Q_OBJECT
public:
    SymbolButton(const QString& symbol, const QColor& color, double fontSize,
                 MRVDesign::Weight weight, int box, std::function<void()> action,
                 QWidget* parent = nullptr);

    void setSymbol(const QString& symbol, const QColor& color);
    [[nodiscard]] const QString& symbol() const { return m_symbol; }
    [[nodiscard]] const QColor& color() const { return m_color; }
    void setOpacity(double opacity);
    [[nodiscard]] double opacity() const { return m_opacity; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    QColor m_color;
    double m_fontSize;
    MRVDesign::Weight m_weight;
    double m_opacity = 1.0;
};
