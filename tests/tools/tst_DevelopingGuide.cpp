// The developer guide walks through the code by its paths: every repository path it names
// (written in backquotes) must exist, so that a move or a rename that forgets the guide fails
// here instead of leaving a newcomer at a dead end.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

namespace {

// The top folders of the repository a path in the guide may start with; build outputs
// ("build/…") are made by the build and are not checked.
const QStringList kRepositoryFolders{"src",     "tests",     "bench",      "docs",
                                     "scripts", "packaging", "third_party"};
// The layers of src/, for paths written as they are included ("app/WindowContext.h").
const QStringList kLayers{"core",          "platform", "audio",  "delivery", "service", "account",
                          "transcription", "whisper",  "stores", "app",      "ui"};

// "src/<layer>/Foo.{h,cpp}" gives both files; anything else itself.
QStringList expandBraces(const QString& path) {
    static const QRegularExpression braces(QStringLiteral("\\{([^{}]*)\\}"));
    const QRegularExpressionMatch match = braces.match(path);
    if (!match.hasMatch())
        return {path};
    QStringList paths;
    for (const QString& choice : match.captured(1).split(QLatin1Char(',')))
        paths << expandBraces(
            QString(path).replace(match.capturedStart(), match.capturedLength(), choice));
    return paths;
}

// The repository paths the text names in backquotes, relative to the repository.
QStringList namedPaths(const QString& text) {
    static const QRegularExpression code(QStringLiteral("`([^`\\s]+)`"));
    QStringList paths;
    for (const QRegularExpressionMatch& match : code.globalMatch(text)) {
        QString path = match.captured(1);
        // A placeholder ("tst_<Name>.cpp", "bench_*.cpp") names no one file.
        if (path.contains(QLatin1Char('<')) || path.contains(QLatin1Char('*')) ||
            !path.contains(QLatin1Char('/')) || path.startsWith(QLatin1Char('"')))
            continue;
        const QString top = path.section(QLatin1Char('/'), 0, 0);
        if (kLayers.contains(top))
            path.prepend(QStringLiteral("src/"));
        else if (!kRepositoryFolders.contains(top))
            continue;
        paths << expandBraces(path);
    }
    paths.removeDuplicates();
    return paths;
}

// A path exists as written, as a header or source named without its extension, or as the
// template a generated file is made from.
bool exists(const QDir& root, const QString& path) {
    for (const QString& suffix :
         {QString(), QStringLiteral(".h"), QStringLiteral(".cpp"), QStringLiteral(".in")}) {
        if (QFileInfo::exists(root.filePath(path + suffix)))
            return true;
    }
    return false;
}

} // namespace

class TestDevelopingGuide : public QObject {
    Q_OBJECT
private slots:
    void everyNamedPathExists() {
        const QDir root(QStringLiteral(MURVANE_SOURCE_DIR));
        QFile guide(root.filePath(QStringLiteral("docs/DEVELOPING.md")));
        QVERIFY(guide.open(QIODevice::ReadOnly));
        const QStringList paths = namedPaths(QString::fromUtf8(guide.readAll()));
        // The two roads alone name far more than this; fewer means the reading went wrong.
        QVERIFY2(paths.size() > 40, qPrintable(QString::number(paths.size())));
        QStringList missing;
        for (const QString& path : paths) {
            if (!exists(root, path))
                missing << path;
        }
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("docs/DEVELOPING.md names paths "
                                                              "that do not exist: ") +
                                               missing.join(QStringLiteral(", "))));
    }

    // The reading itself: which spellings count as paths, and how they are resolved.
    void pathsAreReadAsTheGuideWritesThem_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("paths");
        QTest::newRow("repository path")
            << "see `src/app/AppCoordinator.cpp`" << QStringList{"src/app/AppCoordinator.cpp"};
        QTest::newRow("include path")
            << "`app/WindowContext.h`" << QStringList{"src/app/WindowContext.h"};
        QTest::newRow("both files") << "`src/<layer>/Foo.{h,cpp}` and `src/core/Paths.{h,cpp}`"
                                    << QStringList{"src/core/Paths.h", "src/core/Paths.cpp"};
        QTest::newRow("not paths")
            << "`murvane_core`, `Qt::PlainText`, `build/tests/x`, `bench/bench_<name>.cpp`, "
               "`\"ui/...\"`"
            << QStringList{};
        QTest::newRow("folder") << "`src/ui/kit/`" << QStringList{"src/ui/kit/"};
    }
    void pathsAreReadAsTheGuideWritesThem() {
        QFETCH(QString, text);
        QFETCH(QStringList, paths);
        QCOMPARE(namedPaths(text), paths);
    }
};

QTEST_GUILESS_MAIN(TestDevelopingGuide)
#include "tst_DevelopingGuide.moc"
