#pragma once

#include "ui/MRVDesign.h"

#include <QWidget>

// A symbol centred on a rounded square: the marks of the onboarding's cards and rows.
class OnboardingIconTile : public QWidget {
    Q_OBJECT
public:
    OnboardingIconTile(const QString& symbol, const QColor& fill, int side, double radius,
                       double symbolSize, const QColor& symbolColour = MRVDesign::ink,
                       MRVDesign::Weight weight = MRVDesign::Weight::regular,
                       QWidget* parent = nullptr);

    QString symbol() const { return m_symbol; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    QColor m_fill;
    double m_radius;
    double m_symbolSize;
    QColor m_symbolColour;
    MRVDesign::Weight m_weight;
};
