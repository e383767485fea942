/*
 * Turns symbol names into one-colour images drawn from embedded SVG files. A name is looked up in
 * drawings(), layers() rewrites the SVG text into a painted and a cut part, and render() paints
 * the first and erases the second from it. pixmap() keeps its results in QPixmapCache and serves
 * paint() and width(), while icon() renders its own sizes. An unknown name gives a null pixmap or
 * icon, width 0, and nothing painted. Pixmaps belong to the GUI thread and width() fills an
 * unguarded static table, so drawing and measuring have to stay on that thread.
 */
#include "ui/SymbolIcons.h"

#include <QFile>
#include <QHash>
#include <QLoggingCategory>
#include <QPaintDevice>
#include <QPainter>
#include <QPixmapCache>
#include <QRegularExpression>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>
#include <optional>

Q_LOGGING_CATEGORY(lcSymbols, "com.murvane.mac.SymbolIcons")

namespace {

// How a symbol is drawn: its file, and for filled symbols one letter per shape of the file in
// document order: F filled, S outlined, C outline cut out, K filled shape cut out.
struct SymbolDrawing {
    QString file;
    // Empty draws the file as it is, in one layer. When there are fewer letters than shapes, the
    // remaining shapes count as F.
    QString shapes;
};

SymbolDrawing lucide(const char* name, const char* shapes = "") {
    return {QStringLiteral(":/icons/%1.svg").arg(QLatin1String(name)), QLatin1String(shapes)};
}

// Every symbol name the views use, and how it is drawn.
const QHash<QString, SymbolDrawing>& drawings() {
    // Built on the first call and shared afterwards. Two names can use one file and differ only in
    // the letters: "heart" draws the outline, "heart.fill" the same shape filled. The letters
    // depend on the order of shapes in the SVG, so a replaced file needs its letters checked
    // again.
    static const QHash<QString, SymbolDrawing> table{
        {QStringLiteral("MRVMenuBarIcon"), {QStringLiteral(":/icons/MRVMenuBarIcon.svg"), {}}},
        {QStringLiteral("accessibility"), lucide("accessibility")},
        {QStringLiteral("arrow.clockwise"), lucide("rotate-cw")},
        {QStringLiteral("arrow.down.doc"), lucide("file-down")},
        {QStringLiteral("arrow.down.to.line"), lucide("arrow-down-to-line")},
        {QStringLiteral("arrow.right"), lucide("arrow-right")},
        {QStringLiteral("arrow.up.right"), lucide("arrow-up-right")},
        {QStringLiteral("arrow.up.right.square"), lucide("square-arrow-out-up-right")},
        {QStringLiteral("arrow.uturn.backward"), lucide("undo-2")},
        {QStringLiteral("bolt.fill"), lucide("zap", "F")},
        {QStringLiteral("chart.bar"), lucide("chart-no-axes-column")},
        {QStringLiteral("checkmark"), lucide("check")},
        {QStringLiteral("checkmark.circle.fill"), lucide("circle-check", "FC")},
        {QStringLiteral("chevron.down"), lucide("chevron-down")},
        {QStringLiteral("chevron.left"), lucide("chevron-left")},
        {QStringLiteral("chevron.right"), lucide("chevron-right")},
        {QStringLiteral("chevron.up"), lucide("chevron-up")},
        {QStringLiteral("clock.arrow.circlepath"), lucide("history")},
        {QStringLiteral("command"), lucide("command")},
        {QStringLiteral("doc.on.clipboard"), lucide("clipboard-copy")},
        {QStringLiteral("doc.on.doc"), lucide("copy")},
        {QStringLiteral("doc.text"), lucide("file-text")},
        {QStringLiteral("ellipsis"), lucide("ellipsis")},
        {QStringLiteral("exclamationmark.triangle"), lucide("triangle-alert")},
        {QStringLiteral("exclamationmark.triangle.fill"), lucide("triangle-alert", "FCC")},
        {QStringLiteral("folder"), lucide("folder")},
        {QStringLiteral("gearshape"), lucide("settings")},
        {QStringLiteral("globe"), lucide("globe")},
        {QStringLiteral("heart"), lucide("heart")},
        {QStringLiteral("heart.fill"), lucide("heart", "F")},
        {QStringLiteral("icloud.and.arrow.up"), lucide("cloud-upload")},
        {QStringLiteral("info.circle.fill"), lucide("info", "FCC")},
        {QStringLiteral("keyboard"), lucide("keyboard")},
        {QStringLiteral("keyboard.badge.eye"), lucide("keyboard")},
        {QStringLiteral("keyboard.fill"), lucide("keyboard", "CCCCCCCCF")},
        {QStringLiteral("lock.shield"), lucide("shield-lock")},
        {QStringLiteral("magnifyingglass"), lucide("search")},
        {QStringLiteral("mic.fill"), lucide("mic", "SSF")},
        {QStringLiteral("mic.slash.fill"), lucide("mic-off", "SSSSSS")},
        {QStringLiteral("minus"), lucide("minus")},
        {QStringLiteral("person.crop.circle"), lucide("circle-user")},
        {QStringLiteral("person.crop.circle.fill"), lucide("circle-user", "FKK")},
        {QStringLiteral("play.fill"), lucide("play", "F")},
        {QStringLiteral("shield.fill"), lucide("shield", "F")},
        {QStringLiteral("sparkle"), lucide("sparkle")},
        {QStringLiteral("sparkles"), lucide("sparkles")},
        {QStringLiteral("square.and.arrow.down"), lucide("import")},
        {QStringLiteral("square.grid.2x2"), lucide("layout-grid")},
        {QStringLiteral("star"), lucide("star")},
        {QStringLiteral("star.fill"), lucide("star", "F")},
        {QStringLiteral("text.book.closed"), lucide("book-text")},
        {QStringLiteral("textformat"), lucide("a-large-small")},
        {QStringLiteral("trash"), lucide("trash")},
        {QStringLiteral("tray.and.arrow.down.fill"), lucide("download")},
        {QStringLiteral("waveform"), lucide("audio-waveform")},
        {QStringLiteral("wifi.exclamationmark"), lucide("wifi-off")},
        {QStringLiteral("wifi.slash"), lucide("wifi-off")},
        {QStringLiteral("xmark"), lucide("x")},
        {QStringLiteral("xmark.circle.fill"), lucide("circle-x", "FCC")},
    };
    return table;
}

constexpr int iconSizes[] = {16, 22, 24, 32, 48, 64};

// The two layers of a symbol's drawing: what is painted, and what is then cut out of it.
struct Layers {
    QByteArray painted;
    // Empty for a symbol without letters; render() then skips the erasing step.
    QByteArray cut;
};

// Splits the symbol's file into its layers, drawn in the colour with lines strokeWidth wide;
// nothing for a name without a usable file.
std::optional<Layers> layers(const QString& symbol, const QColor& color, double strokeWidth) {
    const auto found = drawings().constFind(symbol);
    if (found == drawings().constEnd()) {
        qCWarning(lcSymbols) << "no drawing for the symbol" << symbol;
        return std::nullopt;
    }
    QFile file(found->file);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The files draw in "currentColor"; give it the wanted colour.
    QByteArray svg = file.readAll();
    // HexRgb leaves out the alpha, which render() applies as the painter's opacity.
    const QByteArray colour = color.name(QColor::HexRgb).toLatin1();
    svg.replace("currentColor", colour);
    // Matches the exact text only: at 2.25 a stroke-width="2" becomes stroke-width="2.25", and a
    // line of another width in the file keeps its own.
    svg.replace("stroke-width=\"2\"", "stroke-width=\"" + QByteArray::number(strokeWidth) + '"');
    if (found->shapes.isEmpty())
        return Layers{svg, {}};

    // Finds self-closed shape elements. For a symbol with letters only these are carried over, so
    // a group around them, or its attributes, would be lost.
    static const QRegularExpression shape(
        QStringLiteral("<(path|circle|rect|line|polyline|polygon|ellipse)\\b[^>]*/>"));
    const QString text = QString::fromUtf8(svg);
    // The end of the opening svg tag. The search starts at "<svg" so that the ">" of an XML
    // declaration or comment before it is not taken.
    const qsizetype bodyStart = text.indexOf(QLatin1Char('>'), text.indexOf(QLatin1String("<svg")));
    // Both layers start with the same opening tag and so share its view box and inherited line
    // attributes, which keeps the cut aligned with the painted shape.
    const QString head = text.left(bodyStart + 1);
    QString painted = head;
    QString cut = head;
    qsizetype index = 0;
    // With the letters "FKK" the first shape is filled and painted, and the second and third are
    // filled and go to the cut layer. With "FC" the second shape goes to the cut layer as an
    // outline, so only its line is erased.
    for (auto it = shape.globalMatch(text, bodyStart); it.hasNext(); ++index) {
        const QRegularExpressionMatch match = it.next();
        const QChar role = index < found->shapes.size() ? found->shapes.at(index) : QChar('F');
        QString element = match.captured(0);
        // The fill goes right behind the tag name: for "<path" the captured name is 4 long, so it
        // lands at position 5. S and C shapes get none here and inherit what the opening tag sets.
        if (role == QLatin1Char('F') || role == QLatin1Char('K'))
            element.insert(1 + match.capturedLength(1),
                           QStringLiteral(" fill=\"%1\"").arg(QLatin1String(colour)));
        (role == QLatin1Char('C') || role == QLatin1Char('K') ? cut : painted) += element;
    }
    painted += QLatin1String("</svg>");
    cut += QLatin1String("</svg>");
    return Layers{painted.toUtf8(), cut.toUtf8()};
}

QPixmap render(const Layers& layers, const QColor& color, int size, qreal devicePixelRatio) {
    QPixmap result(QSize(size, size) * devicePixelRatio);
    result.setDevicePixelRatio(devicePixelRatio);
    // A new pixmap has undefined contents, and the area around the shape must be transparent.
    result.fill(Qt::transparent);
    QPainter painter(&result);
    const QRectF bounds(0, 0, size, size);
    painter.setOpacity(color.alphaF());
    QSvgRenderer painted(layers.painted);
    painted.render(&painter, bounds);
    if (!layers.cut.isEmpty()) {
        // The cut must erase completely whatever the colour's alpha. With a half-transparent
        // colour, a cut at 0.5 would leave 0.25 of the ink where 0 is wanted.
        painter.setOpacity(1.0);
        // DestinationOut removes what is already there according to the alpha of what is drawn, so
        // the colour of the cut layer does not matter.
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        QSvgRenderer cut(layers.cut);
        cut.render(&painter, bounds);
    }
    return result;
}

} // namespace

QStringList SymbolIcons::names() {
    QStringList names = drawings().keys();
    // A QHash has no stable order, so the keys are sorted to give the same list each time.
    names.sort();
    return names;
}

QString SymbolIcons::resourcePath(const QString& symbol) {
    return drawings().value(symbol).file;
}

// Each weight step adds a quarter of a grid unit, from 2 for regular to 3.25 for black; a value
// outside the cases draws as regular.
double SymbolIcons::strokeWidth(MRVDesign::Weight weight) {
    switch (weight) {
    case MRVDesign::Weight::regular:
        return 2.0;
    case MRVDesign::Weight::medium:
        return 2.25;
    case MRVDesign::Weight::semibold:
        return 2.5;
    case MRVDesign::Weight::bold:
        return 2.75;
    case MRVDesign::Weight::heavy:
        return 3.0;
    case MRVDesign::Weight::black:
        return 3.25;
    }
    return 2.0;
}

// A font size of 16 gives a box of 20, and the 20 grid units inside the margins then come to about
// 16.7.
double SymbolIcons::boxSize(double fontSize) {
    // The drawings leave a margin of 2 units of the 24-unit grid around the shape.
    return fontSize * 1.25;
}

// The cache key holds each input that changes the pixels, including the colour's alpha. A new
// drawing parameter has to join it, or a caller would get a pixmap made for other values.
QPixmap SymbolIcons::pixmap(const QString& symbol, const QColor& color, int size,
                            qreal devicePixelRatio, double strokeWidth) {
    // Views draw the same few symbols on every paint: each drawing is rendered once.
    const QString key = QStringLiteral("mrv-symbol/%1/%2/%3/%4/%5")
                            .arg(symbol)
                            .arg(color.rgba(), 0, 16)
                            .arg(size)
                            .arg(devicePixelRatio)
                            .arg(strokeWidth);
    QPixmap result;
    if (QPixmapCache::find(key, &result))
        return result;
    const std::optional<Layers> drawing = layers(symbol, color, strokeWidth);
    // A failure is not cached, so each request for an unknown name logs its warning again.
    if (!drawing)
        return {};
    result = render(*drawing, color, size, devicePixelRatio);
    QPixmapCache::insert(key, result);
    return result;
}

// Renders the symbol once at 96 pixels and finds the outermost columns with ink. Ink from column
// 12 to 83 is 72 of 96, a share of 0.75; at font size 16 the box is 20 and the width 15. The share
// does not depend on the font size, so the table needs only symbol and weight.
double SymbolIcons::width(const QString& symbol, double fontSize, MRVDesign::Weight weight) {
    static QHash<QString, double> measured; // the inked share of the box, per symbol and weight
    const QString key = symbol + QLatin1Char('/') + QString::number(static_cast<int>(weight));
    auto found = measured.constFind(key);
    if (found == measured.constEnd()) {
        constexpr int probe = 96;
        const QImage image = pixmap(symbol, Qt::black, probe, 1.0, strokeWidth(weight)).toImage();
        // These start crossed over, so that an image without ink, or a null one, ends with right <
        // left and gives 0.
        int left = probe;
        int right = -1;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // Faint antialiased edge pixels count as ink too, so the measured width does not
                // clip them.
                if (qAlpha(image.pixel(x, y)) > 0) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        }
        found = measured.insert(key, right < left ? 0.0 : double(right - left + 1) / probe);
    }
    return *found * boxSize(fontSize);
}

void SymbolIcons::paint(QPainter& painter, const QPointF& centre, const QString& symbol,
                        const QColor& color, double fontSize, MRVDesign::Weight weight) {
    // The box is rounded to whole units here, while width() uses the exact value: at size 13 the
    // box is 16.25 and the pixmap 16.
    const int size = static_cast<int>(std::lround(boxSize(fontSize)));
    // Rendering at the target's own ratio keeps the symbol sharp on high-density screens.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QPixmap image = pixmap(symbol, color, size, ratio, strokeWidth(weight));
    if (!image.isNull())
        painter.drawPixmap(QPointF(centre.x() - size / 2.0, centre.y() - size / 2.0), image);
}

QIcon SymbolIcons::icon(const QString& symbol, const QColor& color) {
    // The layers do not depend on the size, so the file is read and split once for all the sizes
    // below. Icons use the regular line width.
    const std::optional<Layers> drawing = layers(symbol, color, 2.0);
    if (!drawing)
        return {};
    QIcon result;
    for (int size : iconSizes)
        result.addPixmap(render(*drawing, color, size, 1.0));
    return result;
}
