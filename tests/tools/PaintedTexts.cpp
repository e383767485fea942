#include "PaintedTexts.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QWidget>

#include <algorithm>

namespace {

// Whether the text shows anything: not only spaces, joiners and selectors (a font engine may
// set an emoji's presentation selector apart from the emoji).
bool visibleText(const QString& text) {
    for (const QChar c : text) {
        const QChar::Category category = c.category();
        if (!c.isSpace() && category != QChar::Mark_NonSpacing &&
            category != QChar::Mark_Enclosing && category != QChar::Other_Format &&
            !(c.unicode() >= 0xFE00 && c.unicode() <= 0xFE0F))
            return true;
    }
    return false;
}

// Keeps the text items painted on it and draws nothing else.
class TextRecordingEngine : public QPaintEngine {
public:
    TextRecordingEngine()
        : QPaintEngine(QPaintEngine::AllFeatures) {}

    QList<PaintedTexts::Text> texts;

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    Type type() const override { return QPaintEngine::User; }

    void drawTextItem(const QPointF& at, const QTextItem& item) override {
        const QString text = item.text();
        const QPainter* shown = painter();
        if (!visibleText(text) || item.width() <= 0 || !shown || shown->opacity() <= 0 ||
            shown->pen().style() == Qt::NoPen || shown->pen().color().alpha() == 0)
            return;
        if (shown->hasClipping() && shown->clipBoundingRect().isEmpty())
            return; // clipped away entirely: nothing of it shows
        // Spaces at either end take room but show nothing.
        const QFontMetricsF metrics(item.font());
        qsizetype first = 0;
        while (first < text.size() && text[first].isSpace())
            ++first;
        qsizetype last = text.size();
        while (last > first && text[last - 1].isSpace())
            --last;
        const double before = metrics.horizontalAdvance(text.left(first));
        const double after = metrics.horizontalAdvance(text.mid(last));
        const QRectF box(at.x() + before, at.y() - item.ascent(),
                         std::max(0.0, item.width() - before - after),
                         item.ascent() + item.descent());
        texts.append({text, state->transform().mapRect(box), clipInDevice(*shown)});
    }

    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {
    }
    void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
    void drawRects(const QRect*, int) override {}
    void drawRects(const QRectF*, int) override {}
    void drawLines(const QLine*, int) override {}
    void drawLines(const QLineF*, int) override {}
    void drawEllipse(const QRectF&) override {}
    void drawEllipse(const QRect&) override {}
    void drawPoints(const QPointF*, int) override {}
    void drawPoints(const QPoint*, int) override {}

private:
    // The painter's clip in device coordinates: its bounding rectangle in logical coordinates
    // taken through the transform that was in force when it was drawn.
    QRectF clipInDevice(const QPainter& shown) const {
        if (!shown.hasClipping())
            return {};
        const QRectF logical = shown.clipBoundingRect();
        return state->transform().mapRect(logical);
    }
};

// A paint device the size of a widget, with its resolution, that paints into the recorder.
class TextRecordingDevice : public QPaintDevice {
public:
    explicit TextRecordingDevice(const QWidget& like)
        : m_like(like) {}

    QPaintEngine* paintEngine() const override { return &m_engine; }
    TextRecordingEngine& engine() const { return m_engine; }

protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
        case PdmWidth:
            return m_like.width();
        case PdmHeight:
            return m_like.height();
        case PdmWidthMM:
            return m_like.widthMM();
        case PdmHeightMM:
            return m_like.heightMM();
        case PdmNumColors:
            return 0;
        case PdmDepth:
            return m_like.depth();
        case PdmDpiX:
            return m_like.logicalDpiX();
        case PdmDpiY:
            return m_like.logicalDpiY();
        case PdmPhysicalDpiX:
            return m_like.physicalDpiX();
        case PdmPhysicalDpiY:
            return m_like.physicalDpiY();
        case PdmDevicePixelRatio:
            return static_cast<int>(m_like.devicePixelRatio());
        case PdmDevicePixelRatioScaled:
            return static_cast<int>(m_like.devicePixelRatio() * devicePixelRatioFScale());
        }
        return 0;
    }

private:
    const QWidget& m_like;
    mutable TextRecordingEngine m_engine;
};

} // namespace

QList<PaintedTexts::Text> PaintedTexts::of(const QWidget& widget) {
    if (widget.width() <= 0 || widget.height() <= 0)
        return {};
    TextRecordingDevice device(widget);
    // Rendering paints the widget once more; it changes nothing of it.
    const_cast<QWidget&>(widget).render(&device, QPoint(), QRegion(), QWidget::RenderFlags());
    return device.engine().texts;
}
