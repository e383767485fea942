#pragma once

#include <QColor>
#include <QWidget>

class OnboardingIconTile;
class QLabel;

// A reason or fact beside an onboarding card: a white symbol on a small tinted tile, a title
// and a wrapping text, on a white rounded row with a cream2 outline.
class OnboardingBenefitRow : public QWidget {
    Q_OBJECT
public:
    OnboardingBenefitRow(const QString& symbol, const QColor& tint, const QString& title,
                         const QString& body, QWidget* parent = nullptr);

    QString title() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_title = nullptr;
};
