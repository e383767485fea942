/*
 * Registers font files with Qt's application font database. registerBundledFonts() passes the
 * fixed list of face names to registerFonts(), which finds a file for each name and skips paths
 * that it registered before. A name that fails is logged and the loop goes on to the next.
 */
#include "ui/FontLoader.h"

#include <QFile>
#include <QFontDatabase>
#include <QLoggingCategory>
#include <QSet>

Q_LOGGING_CATEGORY(lcFontLoader, "com.murvane.mac.FontLoader")

QStringList FontLoader::bundledFonts() {
    return {QStringLiteral("Gabarito_400Regular"),   QStringLiteral("Gabarito_500Medium"),
            QStringLiteral("Gabarito_600SemiBold"),  QStringLiteral("Gabarito_700Bold"),
            QStringLiteral("Gabarito_800ExtraBold"), QStringLiteral("Gabarito_900Black")};
}

void FontLoader::registerBundledFonts() {
    registerFonts(QStringLiteral(":/fonts"), bundledFonts());
}

int FontLoader::registerFonts(const QString& folder, const QStringList& names) {
    // Shared by all calls in the process, so repeating a call adds nothing and returns 0. It holds
    // full paths: the same name in another folder counts as a different font.
    static QSet<QString> registered;
    int added = 0;
    for (const QString& name : names) {
        QString path = folder + QLatin1Char('/') + name + QStringLiteral(".ttf");
        if (!QFile::exists(path))
            path = folder + QLatin1Char('/') + name + QStringLiteral(".otf");
        if (!QFile::exists(path)) {
            qCCritical(lcFontLoader, "missing bundled font: %s", qUtf8Printable(name));
            continue;
        }
        if (registered.contains(path)) {
            qCDebug(lcFontLoader, "%s already registered", qUtf8Printable(name));
            continue;
        }
        // Qt returns -1 when it cannot load the file. The path is then not remembered, so a later
        // call tries it again.
        if (QFontDatabase::addApplicationFont(path) < 0) {
            qCCritical(lcFontLoader, "failed to register %s: unknown error", qUtf8Printable(name));
            continue;
        }
        registered.insert(path);
        ++added;
        qCInfo(lcFontLoader, "registered font: %s", qUtf8Printable(name));
    }
    return added;
}
