#pragma once

#include <QString>
#include <QStringList>

// Makes the bundled "Gabarito" faces available to the process. Called once at launch before
// any window is built; a missing or unusable file is logged and launching goes on.
class FontLoader {
public:
    static void registerBundledFonts();

    // Registers the named faces from a resource folder (":/fonts" for the bundled ones);
    // each name is tried with ".ttf", then ".otf". Returns how many were newly registered.
    static int registerFonts(const QString& folder, const QStringList& names);

    static QStringList bundledFonts();
};
