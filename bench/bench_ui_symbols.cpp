// What drawing the window kit costs: painting symbols and laying out a flow of chips.

#include "ui/SymbolIcons.h"
#include "ui/kit/FlowLayout.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

// A row's worth of symbols painted again, as on every repaint of a transcript row.
void BM_PaintSymbols(benchmark::State& state) {
    QImage canvas(400, 40, QImage::Format_ARGB32_Premultiplied);
    const QStringList symbols{QStringLiteral("doc.on.doc"), QStringLiteral("trash"),
                              QStringLiteral("ellipsis"), QStringLiteral("checkmark.circle.fill")};
    for (auto _ : state) {
        QPainter painter(&canvas);
        qreal x = 20;
        for (const QString& symbol : symbols) {
            SymbolIcons::paint(painter, QPointF(x, 20), symbol, Qt::black, 12,
                               MRVDesign::Weight::medium);
            x += 30;
        }
    }
}
BENCHMARK(BM_PaintSymbols);

void BM_FlowArrange(benchmark::State& state) {
    QList<QSizeF> sizes;
    for (int i = 0; i < state.range(0); ++i)
        sizes.append(QSizeF(40 + (i * 37) % 80, 28));
    for (auto _ : state)
        benchmark::DoNotOptimize(FlowLayout::arrange(sizes, 600, 8));
}
BENCHMARK(BM_FlowArrange)->Arg(20)->Arg(200);

} // namespace
