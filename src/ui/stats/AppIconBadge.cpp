/*
 * Paints one app's icon or fallback letter in a fixed 26-pixel square. setApp() only stores the
 * values and schedules a repaint; the icon is looked up through the cache when painting.
 */
#include "ui/stats/AppIconBadge.h"

#include "ui/kit/AppIconView.h"

#include <QPainter>

namespace {

constexpr int kSide = 26;

} // namespace

AppIconBadge::AppIconBadge(AppIconCache& icons, QWidget* parent)
    : QWidget(parent)
    , m_icons(icons) {
    setFixedSize(kSide, kSide);
}

void AppIconBadge::setApp(const QString& bundleID, const QString& fallbackLetter) {
    m_bundleID = bundleID;
    m_fallbackLetter = fallbackLetter;
    update();
}

void AppIconBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The flag holds the outcome of the latest paint, so after setApp() it is stale until the
    // repaint has run.
    m_showedIcon = AppIconView::paint(painter, QRectF(rect()), m_icons, m_bundleID,
                                      m_fallbackLetter, {.cornerRadius = 6, .letterSize = 11});
}
