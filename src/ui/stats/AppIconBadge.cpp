#include "ui/stats/AppIconBadge.h"

#include "delivery/AppIconCache.h"
#include "ui/MRVDesign.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kSide = 26;
constexpr double kRadius = 6;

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
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    const std::optional<QImage> icon = m_icons.icon(m_bundleID);
    m_showedIcon = icon && !icon->isNull();
    if (m_showedIcon) {
        const QImage scaled = icon->scaled(size() * devicePixelRatioF(), Qt::KeepAspectRatio,
                                           Qt::SmoothTransformation);
        QRectF target(QPointF(), QSizeF(scaled.size()) / devicePixelRatioF());
        target.moveCenter(QRectF(rect()).center());
        painter.setClipPath(shape);
        painter.drawImage(target, scaled);
        return;
    }
    painter.fillPath(shape, MRVDesign::ink);
    painter.setPen(Qt::white);
    painter.setFont(MRVDesign::gabarito(11, MRVDesign::Weight::heavy));
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, m_fallbackLetter);
}
