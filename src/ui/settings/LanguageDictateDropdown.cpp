/*
 * Shows the current dictation language in a capsule that sizes itself to its content, and opens or
 * closes the language popover on a click. Nothing about the language is cached: sizeHint() and
 * paintEvent() both ask the settings again through language() and isFavorite(). A change of either
 * setting therefore only has to trigger a new layout and a repaint. The two methods add up the
 * same parts with the same spacing and must be changed together.
 */
#include "ui/settings/LanguageDictateDropdown.h"

#include "app/AppSettings.h"
#include "app/LanguagePickerModel.h"
#include "stores/LanguageUsage.h"
#include "ui/MRVDesign.h"
#include "ui/SymbolIcons.h"
#include "ui/kit/FocusRing.h"
#include "ui/settings/LanguageCodeBadge.h"
#include "ui/settings/LanguagePopover.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

using MRVDesign::Weight;

namespace {

constexpr double paddingX = 10;
constexpr double paddingY = 6;
constexpr double spacing = 8;

QFont nameFont() {
    return MRVDesign::gabarito(13, Weight::semibold);
}

} // namespace

LanguageDictateDropdown::LanguageDictateDropdown(AppSettings& settings, QWidget* parent)
    : HoverButton([this] { toggle(); }, parent)
    , m_settings(settings)
    , m_popover(new LanguagePopover(settings, this)) {
    setObjectName(QStringLiteral("mrv.settings.languageDropdown"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Both settings can alter the width, the language through its code and name and the favourites
    // through the heart, so a repaint alone would leave the capsule at its old size.
    const auto changed = [this] {
        updateGeometry();
        update();
    };
    connect(&settings, &AppSettings::preferredLanguageChanged, this, changed);
    connect(&settings, &AppSettings::activeLanguageCodesChanged, this, changed);
}

QString LanguageDictateDropdown::language() const {
    return LanguagePickerModel::effectiveLanguage(m_settings.preferredLanguage());
}

bool LanguageDictateDropdown::isFavorite() const {
    // Looks up the effective language, not the raw preference, so the heart belongs to the
    // language whose name is shown.
    return m_settings.activeLanguageCodes().contains(language());
}

QString LanguageDictateDropdown::languageName() const {
    return LanguageUsage::friendlyName(language());
}

bool LanguageDictateDropdown::isOpen() const {
    return m_popover->isVisible();
}

void LanguageDictateDropdown::toggle() {
    if (isOpen())
        m_popover->close();
    else
        m_popover->open(this);
}

QSize LanguageDictateDropdown::sizeHint() const {
    const QFontMetricsF metrics(nameFont());
    const QSizeF badge = LanguageCodeBadge::size(language());
    // With a badge of 22, a name of 50 and a chevron of 8 the width is 20 + 22 + 8 + 50 + 8 + 8 =
    // 116; a heart of 10 adds 18 and makes it 134.
    double width = 2 * paddingX + badge.width() + spacing +
                   metrics.horizontalAdvance(languageName()) + spacing +
                   SymbolIcons::width(QStringLiteral("chevron.down"), 10, Weight::bold);
    if (isFavorite())
        width += SymbolIcons::width(QStringLiteral("heart.fill"), 9, Weight::regular) + spacing;
    const double height = 2 * paddingY + std::max(metrics.height(), badge.height());
    // Rounded up, since a fraction cut off here would be missing at the trailing end.
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))};
}

void LanguageDictateDropdown::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres the 1-wide outline on whole pixels and keeps it inside the
    // widget.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setBrush(hovering() ? MRVDesign::cream : MRVDesign::paper);
    painter.setPen(QPen(FocusRing::visible(*this) ? MRVDesign::inkMute : MRVDesign::cream2, 1));
    painter.drawRoundedRect(frame, frame.height() / 2, frame.height() / 2);

    const double centreY = height() / 2.0;
    double x = paddingX;
    x += LanguageCodeBadge::paint(painter, x, centreY, language()) + spacing;
    painter.setFont(nameFont());
    painter.setPen(MRVDesign::ink);
    const QString name = languageName();
    const double nameWidth = QFontMetricsF(nameFont()).horizontalAdvance(name);
    painter.drawText(QRectF(x, 0, nameWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, name);
    x += nameWidth + spacing;
    if (isFavorite()) {
        const double heart = SymbolIcons::width(QStringLiteral("heart.fill"), 9, Weight::regular);
        // The icon is placed by its centre while x is a left edge, hence the half width added here
        // and for the chevron.
        SymbolIcons::paint(painter, QPointF(x + heart / 2, centreY), QStringLiteral("heart.fill"),
                           MRVDesign::red, 9, Weight::regular);
        x += heart + spacing;
    }
    const double chevron = SymbolIcons::width(QStringLiteral("chevron.down"), 10, Weight::bold);
    SymbolIcons::paint(painter, QPointF(x + chevron / 2, centreY), QStringLiteral("chevron.down"),
                       MRVDesign::inkMute, 10, Weight::bold);
}
