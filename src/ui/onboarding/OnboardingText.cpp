#include "ui/onboarding/OnboardingText.h"

#include "ui/MRVDesign.h"
#include "ui/onboarding/OnboardingRules.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QLayout>

namespace OnboardingText {

QLabel* label(const QString& text, const QFont& font, const QColor& colour, double opacity,
              bool wrap) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setWordWrap(wrap);
    setColour(label, colour, opacity);
    return label;
}

void setColour(QLabel* label, const QColor& colour, double opacity) {
    QColor shown = colour;
    shown.setAlphaF(colour.alphaF() * opacity);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, shown);
    palette.setColor(QPalette::Text, shown);
    label->setPalette(palette);
}

QFont tracked(QFont font, double tracking) {
    font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return font;
}

void addShadow(QWidget* widget, double opacity, double blur, double offsetDown) {
    auto* shadow = new QGraphicsDropShadowEffect(widget);
    shadow->setColor(QColor(0, 0, 0, static_cast<int>(opacity * 255 + 0.5)));
    shadow->setBlurRadius(blur);
    shadow->setOffset(0, offsetDown);
    widget->setGraphicsEffect(shadow);
}

void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

QString headlineHtml(const QString& headline, const QString& highlight) {
    const auto runs = OnboardingRules::styledHeadline(headline, highlight);
    if (runs.highlight.isEmpty())
        return runs.before.toHtmlEscaped();
    return runs.before.toHtmlEscaped() +
           QStringLiteral("<span style=\"color:%1\">").arg(MRVDesign::red.name()) +
           runs.highlight.toHtmlEscaped() + QStringLiteral("</span>") + runs.after.toHtmlEscaped();
}

} // namespace OnboardingText
