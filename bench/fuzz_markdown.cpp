// Format results made of Markdown's costly parts, each checked, built and laid out the way the
// format history shows it, with time as the oracle: a text the checks let through must be
// parsed and built within `--build-ms` (a worker thread, shared by every view) and laid out
// within `--layout-ms` (the GUI thread); a text they refuse must lay out as plain text within
// `--layout-ms`. The first input over a limit is written to `--out` and the run fails.
//
//   taskset -c 0,1 build/bench/fuzz_markdown [--inputs N] [--seed S] [--out DIR] [FILE...]
//
// Files given are replayed instead of generated inputs. Inputs are up to 34,000 bytes, a little
// over the byte bound, so that texts on both sides of every bound are tried.
#include "ui/FontLoader.h"
#include "ui/formathistory/FormatResultView.h"
#include "ui/formathistory/MarkdownBudget.h"
#include "ui/formathistory/MarkdownDocument.h"
#include "ui/kit/LongTextView.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTextDocument>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kLayoutWidth = 640;
constexpr qsizetype kMaxInput = 34'000;

// One piece of Markdown that costs something to parse or lay out; `count` scales it.
using Piece = std::function<QString(QRandomGenerator& random, int count)>;

QString repeated(const QString& text, int count) {
    return text.repeated(std::max(1, count));
}

const std::vector<Piece>& pieces() {
    static const std::vector<Piece> list{
        // Tables: wide headers, rules, short rows the parser pads, rows of many cells.
        [](QRandomGenerator&, int n) { return repeated(QStringLiteral("| a "), n) + "|\n"; },
        [](QRandomGenerator&, int n) { return repeated(QStringLiteral("|-"), n) + "|\n"; },
        [](QRandomGenerator&, int n) { return repeated(QStringLiteral("x\n"), n); },
        [](QRandomGenerator&, int n) { return repeated(QStringLiteral("|\n"), n); },
        [](QRandomGenerator&, int n) { return repeated(QStringLiteral("| 1 "), n) + "|\n"; },
        // Nesting: quote and list markers, indentation.
        [](QRandomGenerator&, int n) { return repeated(QStringLiteral("> "), n % 40); },
        [](QRandomGenerator&, int n) { return repeated(QStringLiteral("- "), n % 40); },
        [](QRandomGenerator&, int n) { return QString(n % 80, u' ') + "1. "; },
        [](QRandomGenerator&, int n) { return repeated(QStringLiteral("> x\n"), n); },
        // Inline spans: emphasis, strikethrough, code of any run length, links, autolinks.
        [](QRandomGenerator&, int n) { return repeated(QStringLiteral("**a** "), n); },
        [](QRandomGenerator&, int n) { return repeated(QStringLiteral("*a _"), n); },
        [](QRandomGenerator&, int n) { return repeated(QStringLiteral("~~a"), n); },
        [](QRandomGenerator&, int n) { return repeated(QStringLiteral("a**b"), n); },
        [](QRandomGenerator& random, int n) {
            QString text;
            for (int i = 0; i < n; ++i)
                text += QString(1 + random.bounded(40), u'`') + "x ";
            return text;
        },
        [](QRandomGenerator&, int n) { return repeated(QStringLiteral("[a](https://a.io) "), n); },
        [](QRandomGenerator&, int n) { return repeated(QStringLiteral("www.a.io "), n); },
        [](QRandomGenerator&, int n) { return repeated(QStringLiteral("[["), n); },
        [](QRandomGenerator&, int n) { return repeated(QStringLiteral("<a "), n); },
        // Blocks: headings, fences, rules, tasks, long words, plain prose.
        [](QRandomGenerator&, int n) { return repeated(QStringLiteral("# h\n"), n); },
        [](QRandomGenerator&, int n) { return "```\n" + repeated(QStringLiteral("code\n"), n); },
        [](QRandomGenerator&, int n) { return repeated(QStringLiteral("---\n"), n); },
        [](QRandomGenerator&, int n) { return repeated(QStringLiteral("- [x] t\n"), n); },
        [](QRandomGenerator&, int n) { return QString(n * 4, u'w') + " "; },
        [](QRandomGenerator&, int n) { return repeated(QStringLiteral("plain words "), n); },
        [](QRandomGenerator&, int) { return QStringLiteral("\n\n"); },
    };
    return list;
}

// A text of random pieces, each scaled from a few to some thousands of repeats.
QString generate(QRandomGenerator& random) {
    const qsizetype target = 200 + random.bounded(int(kMaxInput - 200));
    QString text;
    while (text.size() < target) {
        const auto& piece = pieces()[std::size_t(random.bounded(int(pieces().size())))];
        const int count =
            random.bounded(4) == 0 ? 1 + random.bounded(2000) : 1 + random.bounded(60);
        text += piece(random, count);
    }
    return text.left(target);
}

struct Timing {
    bool formatted = false;
    double buildMs = 0;
    double layoutMs = 0;
};

double layOut(QTextDocument& document) {
    QElapsedTimer clock;
    clock.start();
    document.setTextWidth(kLayoutWidth);
    document.size();
    return double(clock.nsecsElapsed()) / 1e6;
}

// As the format history does it: the text's check; the parse, the tree's check and the build
// (on a worker there); the layout at the detail's width. Refused text is plain; the page lays
// out only what is on screen of a plain text over LongTextView::growLimit.
Timing measure(const QString& text) {
    Timing timing;
    std::unique_ptr<QTextDocument> document;
    QElapsedTimer clock;
    clock.start();
    if (FormatResultView::canFormat(text))
        document = MarkdownDocument::build(text, mrvFormatResult());
    timing.buildMs = double(clock.nsecsElapsed()) / 1e6;
    timing.formatted = document != nullptr;
    if (!document) {
        if (text.size() > LongTextView::growLimit)
            return timing;
        document = std::make_unique<QTextDocument>();
        document->setPlainText(text);
    }
    timing.layoutMs = layOut(*document);
    return timing;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"inputs", "Generated inputs to try.", "N", "2000"});
    parser.addOption({"seed", "Seed of the generator.", "S", "1"});
    parser.addOption({"build-ms", "Limit of the check, parse and build.", "MS", "100"});
    parser.addOption({"layout-ms", "Limit of the layout.", "MS", "50"});
    parser.addOption({"out", "Where the failing input is written.", "DIR", "."});
    parser.addPositionalArgument("file", "Inputs to replay instead.", "[FILE...]");
    parser.process(app);
    FontLoader::registerBundledFonts();

    const double buildLimit = parser.value("build-ms").toDouble();
    const double layoutLimit = parser.value("layout-ms").toDouble();
    QRandomGenerator random(parser.value("seed").toUInt());
    const QStringList files = parser.positionalArguments();
    const int inputs = files.isEmpty() ? parser.value("inputs").toInt() : int(files.size());

    // Fonts and the parser's extensions are set up on first use, once per process.
    measure(QStringLiteral("# Warm up\n\n**a** _b_ `c` ~~d~~ [e](https://e.io)\n\n| f |\n|---|\n"));
    int formatted = 0;
    double slowestBuild = 0;
    double slowestLayout = 0;
    for (int i = 0; i < inputs; ++i) {
        QString text;
        if (files.isEmpty()) {
            text = generate(random);
        } else {
            QFile file(files.at(i));
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "fuzz_markdown: cannot read %s\n", qPrintable(files.at(i)));
                return 2;
            }
            text = QString::fromUtf8(file.readAll());
        }
        const Timing timing = measure(text);
        formatted += timing.formatted ? 1 : 0;
        slowestBuild = std::max(slowestBuild, timing.buildMs);
        slowestLayout = std::max(slowestLayout, timing.layoutMs);
        if (timing.buildMs <= buildLimit && timing.layoutMs <= layoutLimit)
            continue;
        const QString out =
            QDir(parser.value("out")).filePath(QStringLiteral("fuzz-markdown-%1.md").arg(i));
        QFile file(out);
        if (file.open(QIODevice::WriteOnly))
            file.write(text.toUtf8());
        std::printf(
            "OVER LIMIT: input %d (%lld chars, %s): build %.1f ms (limit %.0f), layout %.1f ms "
            "(limit %.0f); written to %s\n",
            i, qlonglong(text.size()), timing.formatted ? "formatted" : "plain", timing.buildMs,
            buildLimit, timing.layoutMs, layoutLimit, qPrintable(out));
        return 1;
    }
    std::printf(
        "%d inputs, %d formatted: slowest build %.1f ms (limit %.0f), slowest layout %.1f ms "
        "(limit %.0f)\n",
        inputs, formatted, slowestBuild, buildLimit, slowestLayout, layoutLimit);
    return 0;
}
