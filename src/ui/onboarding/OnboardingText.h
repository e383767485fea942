#pragma once

#include <QFont>
#include <QString>

class QLayout;
class QWidget;

// Small builders the onboarding pages share for their texts and shadows.
namespace OnboardingText {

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
