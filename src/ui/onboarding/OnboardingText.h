#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QLayout;
class QWidget;

// Small builders the onboarding pages share for their texts and shadows.
namespace OnboardingText {

// A plain-text label in a font and colour (at an opacity), optionally wrapping.
QLabel* label(const QString& text, const QFont& font, const QColor& colour, double opacity = 1.0,
              bool wrap = false);
// Sets the label's text colour.
void setColour(QLabel* label, const QColor& colour, double opacity = 1.0);
// The font with letter tracking in pixels.
QFont tracked(QFont font, double tracking);
// A shadow of black at the opacity, blur radius and offset down.
void addShadow(QWidget* widget, double opacity, double blur, double offsetDown);
// Takes every item out of the layout; its widgets leave the screen at once and are deleted
// later (one of them may be sending the signal that led here).
void clearLayout(QLayout* layout);
// Escaped HTML of a headline whose highlight (when found) is coloured red.
QString headlineHtml(const QString& headline, const QString& highlight);

} // namespace OnboardingText
