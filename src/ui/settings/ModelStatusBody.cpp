/*
 * Paints either a progress display or a status line from one ModelRowState; when both are present,
 * progress wins in the size, the tooltip and the painting. setState stores the new state, then
 * asks for a new layout or just a repaint. sizeHint and paintEvent repeat the same fonts and
 * offsets, so a change to one has to be made in the other, or the content is cut off.
 */
#include "ui/settings/ModelStatusBody.h"

#include "app/OfflineModelStates.h"
#include "ui/MRVDesign.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextDocument>

#include <cmath>

using MRVDesign::Weight;

namespace {

constexpr double barHeight = 4;

QColor toneColor(ModelRowState::Tone tone) {
    // With no default label, a compiler that checks enum switches can report a tone added later.
    // Muted, and a value outside the enum, end at inkMute.
    switch (tone) {
    case ModelRowState::Tone::negative:
        return MRVDesign::red;
    case ModelRowState::Tone::positive:
        return MRVDesign::positive;
    case ModelRowState::Tone::muted:
        break;
    }
    return MRVDesign::inkMute;
}

QFont statusFont() {
    return MRVDesign::gabarito(11, Weight::bold);
}

QFont captionFont() {
    return MRVDesign::monospaced(10, Weight::heavy);
}

} // namespace

ModelStatusBody::ModelStatusBody(QWidget* parent)
    : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ModelStatusBody::setState(const ModelRowState& state) {
    if (state == m_state)
        return;
    // The height depends only on which of the two parts is present, not on their values. Progress
    // going from 0.41 to 0.42 therefore just repaints, while progress appearing or ending makes
    // the layout ask for the size again.
    const bool reshape = state.progress.has_value() != m_state.progress.has_value() ||
                         state.statusText.has_value() != m_state.statusText.has_value();
    // Stored before updateGeometry(), because sizeHint() reads m_state.
    m_state = state;
    // A failure's message can quote the network or the archive: shown as written.
    setToolTip(state.progress || !state.statusText
                   ? QString()
                   : Qt::convertFromPlainText(*state.statusText, Qt::WhiteSpaceNormal));
    if (reshape)
        updateGeometry();
    update();
}

QSize ModelStatusBody::sizeHint() const {
    if (m_state.progress) {
        // Gap above, caption, gap, bar. With a caption 13.2 high this gives 4 + 13.2 + 4 + 4 =
        // 25.2, rounded up to 26 so that the bar's lower edge is not cut.
        const double height = 4 + QFontMetricsF(captionFont()).height() + 4 + barHeight;
        return {maxBarWidth, static_cast<int>(std::ceil(height))};
    }
    if (m_state.statusText) {
        const QFontMetricsF metrics(statusFont());
        // The 11 is the 6 wide dot plus a gap of 5, the same offset at which paintEvent starts the
        // text.
        return {static_cast<int>(std::ceil(11 + metrics.horizontalAdvance(*m_state.statusText))),
                static_cast<int>(std::ceil(2 + metrics.height()))};
    }
    return {0, 0};
}

QSize ModelStatusBody::minimumSizeHint() const {
    // A minimum width of 0 lets a long message or the bar give way in a narrow block: the text is
    // elided and the bar shrinks. The height stays fixed.
    return {0, sizeHint().height()};
}

void ModelStatusBody::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_state.progress) {
        // One value feeds both the percentage and the filled part, so the two cannot disagree.
        const double progress = OfflineModelStates::clampedProgress(*m_state.progress);
        const QFontMetricsF caption(captionFont());
        const QRectF line(0, 4, width(), caption.height());
        painter.setFont(captionFont());
        painter.setPen(MRVDesign::ink);
        const QString label = m_state.caption();
        painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, label);
        // x walks along the line: past the caption and 6 of space to the dot, then past the dot
        // and 6 more to the percentage.
        double x = caption.horizontalAdvance(label) + 6;
        QColor dot = MRVDesign::inkMute;
        dot.setAlphaF(0.5);
        painter.setPen(dot);
        painter.drawText(line.adjusted(x, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         QStringLiteral("·"));
        x += caption.horizontalAdvance(QStringLiteral("·")) + 6;
        painter.setFont(MRVDesign::monospaced(10, Weight::semibold));
        painter.setPen(MRVDesign::inkMute);
        painter.drawText(line.adjusted(x, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         OfflineModelStates::percentText(progress));
        // The track stops growing at maxBarWidth. With progress 0.25, a width of 200 gives a track
        // of 200 with 50 filled, and a width of 400 gives 280 with 70 filled.
        const double barWidth = std::min<double>(width(), maxBarWidth);
        const QRectF track(0, line.bottom() + 4, barWidth, barHeight);
        painter.setPen(Qt::NoPen);
        painter.setBrush(MRVDesign::cream2);
        painter.drawRoundedRect(track, barHeight / 2, barHeight / 2);
        painter.setBrush(MRVDesign::ink);
        painter.drawRoundedRect(QRectF(track.topLeft(), QSizeF(barWidth * progress, barHeight)),
                                barHeight / 2, barHeight / 2);
        return;
    }
    if (!m_state.statusText)
        return;
    const QColor color = toneColor(m_state.statusTone);
    const QFontMetricsF metrics(statusFont());
    const QRectF line(0, 2, width(), metrics.height());
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    // Centred on the text line: for metrics 14 high the line spans 2 to 16, its centre is 9 and
    // the dot spans 6 to 12.
    painter.drawEllipse(QRectF(0, line.center().y() - 3, 6, 6));
    painter.setFont(statusFont());
    painter.setPen(color);
    painter.drawText(line.adjusted(11, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(*m_state.statusText, Qt::ElideRight, width() - 11));
}
