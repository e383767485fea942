#include "ui/SymbolIcons.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

namespace {

// Every symbol name the views use, and the file that draws it.
const QHash<QString, QString>& symbolFiles() {
    static const QHash<QString, QString> files{
        {QStringLiteral("MRVMenuBarIcon"), QStringLiteral(":/icons/MRVMenuBarIcon.svg")},
        {QStringLiteral("icloud.and.arrow.up"), QStringLiteral(":/icons/cloud-upload.svg")},
        {QStringLiteral("waveform"), QStringLiteral(":/icons/audio-waveform.svg")},
        {QStringLiteral("sparkles"), QStringLiteral(":/icons/sparkles.svg")},
        {QStringLiteral("exclamationmark.triangle"), QStringLiteral(":/icons/triangle-alert.svg")},
        {QStringLiteral("checkmark"), QStringLiteral(":/icons/check.svg")},
        {QStringLiteral("xmark"), QStringLiteral(":/icons/x.svg")},
    };
    return files;
}

constexpr int iconSizes[] = {16, 22, 24, 32, 48, 64};

// Loads the symbol's file into the renderer, drawn in the colour with lines strokeWidth wide;
// false for a name without a usable file.
bool loadTinted(QSvgRenderer& renderer, const QString& symbol, const QColor& color,
                double strokeWidth) {
    QFile file(SymbolIcons::resourcePath(symbol));
    if (file.fileName().isEmpty() || !file.open(QIODevice::ReadOnly))
        return false;
    // The files draw in "currentColor"; give it the wanted colour.
    QByteArray svg = file.readAll();
    svg.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
    svg.replace("stroke-width=\"2\"", "stroke-width=\"" + QByteArray::number(strokeWidth) + '"');
    return renderer.load(svg);
}

QPixmap render(QSvgRenderer& renderer, const QColor& color, int size, qreal devicePixelRatio) {
    QPixmap result(QSize(size, size) * devicePixelRatio);
    result.setDevicePixelRatio(devicePixelRatio);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setOpacity(color.alphaF());
    renderer.render(&painter, QRectF(0, 0, size, size));
    return result;
}

} // namespace

QString SymbolIcons::resourcePath(const QString& symbol) {
    return symbolFiles().value(symbol);
}

QPixmap SymbolIcons::pixmap(const QString& symbol, const QColor& color, int size,
                            qreal devicePixelRatio, double strokeWidth) {
    QSvgRenderer renderer;
    if (!loadTinted(renderer, symbol, color, strokeWidth))
        return {};
    return render(renderer, color, size, devicePixelRatio);
}

QIcon SymbolIcons::icon(const QString& symbol, const QColor& color) {
    QSvgRenderer renderer;
    if (!loadTinted(renderer, symbol, color, 2.0))
        return {};
    QIcon result;
    for (int size : iconSizes)
        result.addPixmap(render(renderer, color, size, 1.0));
    return result;
}
