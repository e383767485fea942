#pragma once

#include "ui/MRVDesign.h"
#include "ui/kit/TextFit.h"

#include <QColor>
#include <QString>
#include <QWidget>

// A short status on a capsule: a 6 × 6 dot and the label in "Gabarito" 11 of the given weight,
// both in the status colour, on the capsule's ground colour, padded 10 by 4.
class DotCapsule : public QWidget, public TextFit {
    Q_OBJECT
public:
    DotCapsule(MRVDesign::Weight weight, double dotGap, QWidget* parent = nullptr);

    void setStatus(const QString& label, const QColor& colour, const QColor& ground);
    QString label() const { return m_label; }
    QColor colour() const { return m_colour; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    [[nodiscard]] QList<TextFit::Text> textFit() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_dotGap;
    QString m_label;
    QColor m_colour;
    QColor m_ground;
};
