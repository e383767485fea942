/*
 * Holds small helpers for fonts, shadows, layouts and headline markup that the onboarding widgets
 * share.
 */
#include "ui/onboarding/OnboardingText.h"

#include "ui/MRVDesign.h"
#include "ui/onboarding/OnboardingRules.h"

#include <QGraphicsDropShadowEffect>
#include <QLayout>
#include <QWidget>

namespace OnboardingText {

QFont tracked(QFont font, double tracking) {
    font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return font;
}

void addShadow(QWidget* widget, double opacity, double blur, double offsetDown) {
    auto* shadow = new QGraphicsDropShadowEffect(widget);
    // Opacity becomes an alpha of 0 to 255, rounded: 0.08 * 255 + 0.5 = 20.9, cut to 20.
    shadow->setColor(QColor(0, 0, 0, static_cast<int>(opacity * 255 + 0.5)));
    shadow->setBlurRadius(blur);
    shadow->setOffset(0, offsetDown);
    widget->setGraphicsEffect(shadow);
}

void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Hidden at once, since deleteLater leaves the widget alive until the event loop runs;
            // this also lets a widget's own handler clear the layout.
            widget->hide();
            widget->deleteLater();
        }
        // Deleting the item doesn't delete its widget.
        delete item;
    }
}

QString headlineHtml(const QString& headline, const QString& highlight) {
    // Split before escaping, so the highlight is matched against plain text and can't cut an
    // entity such as &amp; in two.
    const auto runs = OnboardingRules::styledHeadline(headline, highlight);
    if (runs.highlight.isEmpty())
        return runs.before.toHtmlEscaped();
    return runs.before.toHtmlEscaped() +
           QStringLiteral("<span style=\"color:%1\">").arg(MRVDesign::red.name()) +
           runs.highlight.toHtmlEscaped() + QStringLiteral("</span>") + runs.after.toHtmlEscaped();
}

} // namespace OnboardingText
