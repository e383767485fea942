/*
 * Matches a window's class names to an installed application's entry and loads the entry's icon.
 * findForWindowClass() first calls refreshIfChanged(), which compares folder modification times
 * with the stored ones and parses the files again when they differ or no entries are held. It then
 * searches the cached list, which is in folder order, so that order decides which duplicate id is
 * kept and which of several matches is returned. loadIcon() does not use this cache.
 */
#include "platform/DesktopEntries.h"

#include "core/SafePath.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QLocale>
#include <QSet>
#include <QStandardPaths>
#include <QTextStream>

namespace {

// Gives nothing for a file that cannot be opened, is not an application or is marked Hidden.
// NoDisplay is not looked at, so entries kept out of menus can still match a window.
std::optional<DesktopEntry> parseEntry(const QString& path, const QString& id) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    const QString locale = QLocale().name(); // "de_DE"
    const QString language = locale.section(QLatin1Char('_'), 0, 0);
    QHash<QString, QString> values;
    bool inMainGroup = false;
    QTextStream stream(&file);
    while (!stream.atEnd()) {
        const QString line = stream.readLine().trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Other groups, such as those of desktop actions, may have Name and Icon keys too,
            // which would overwrite the main ones in the hash.
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inMainGroup || line.startsWith(QLatin1Char('#')))
            continue;
        // Splits at the first "=", so a value may contain more of them. Lines without one, or with
        // nothing before it, are skipped; of a repeated key the last value stays.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals > 0)
            values.insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    if (values.value(QStringLiteral("Type")) != QLatin1String("Application") ||
        values.value(QStringLiteral("Hidden")) == QLatin1String("true"))
        return std::nullopt;
    DesktopEntry entry;
    entry.id = id;
    // For "de_DE" the order is Name[de_DE], Name[de], Name; a missing or empty value falls through
    // to the next.
    for (const QString& key : {QStringLiteral("Name[%1]").arg(locale),
                               QStringLiteral("Name[%1]").arg(language), QStringLiteral("Name")}) {
        entry.name = values.value(key);
        if (!entry.name.isEmpty())
            break;
    }
    entry.icon = values.value(QStringLiteral("Icon"));
    entry.startupWMClass = values.value(QStringLiteral("StartupWMClass"));
    return entry;
}

// The modification times of the folder and of every folder below it: an entry added to or
// removed from any of them changes one.
QList<QDateTime> folderStamps(const QString& folder) {
    // A folder that does not exist adds an invalid time, so the list changes once the folder is
    // created.
    QList<QDateTime> stamps{QFileInfo(folder).lastModified()};
    QDirIterator it(folder, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        stamps.append(it.fileInfo().lastModified());
    }
    return stamps;
}

} // namespace

DesktopEntries::DesktopEntries(QStringList folders)
    : m_folders(folders.isEmpty()
                    ? QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation)
                    : std::move(folders)) {}

DesktopEntries& DesktopEntries::system() {
    static DesktopEntries entries;
    return entries;
}

void DesktopEntries::refreshIfChanged() {
    QList<QDateTime> stamps;
    for (const QString& folder : std::as_const(m_folders))
        stamps.append(folderStamps(folder));
    // While no entries are held the folders are read on each call, even if the times match.
    if (stamps == m_folderStamps && !m_entries.isEmpty())
        return;
    m_folderStamps = stamps;
    m_entries.clear();
    QSet<QString> seen; // an id found in an earlier folder hides later ones
    for (const QString& folder : std::as_const(m_folders)) {
        const QDir root(folder);
        QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // The path "kde/foo.desktop" below the folder becomes "kde/foo" and then the id
            // "kde-foo".
            QString id = root.relativeFilePath(path);
            id.chop(8); // ".desktop"
            id.replace(QLatin1Char('/'), QLatin1Char('-'));
            if (seen.contains(id))
                continue;
            // Marked before parsing, so a Hidden or unreadable entry in an earlier folder still
            // hides a later one with the same id.
            seen.insert(id);
            if (auto entry = parseEntry(path, id))
                m_entries.append(*entry);
        }
    }
}

std::optional<DesktopEntry> DesktopEntries::findForWindowClass(const QString& instance,
                                                               const QString& wmClass) {
    refreshIfChanged();
    // Both names are tried against StartupWMClass, which an entry states on purpose, before either
    // is compared with ids, which match by naming habit alone.
    const QStringList names = {wmClass, instance};
    for (const QString& name : names) {
        // An empty name would match the first entry that has no StartupWMClass.
        if (name.isEmpty())
            continue;
        for (const DesktopEntry& entry : std::as_const(m_entries)) {
            if (entry.startupWMClass.compare(name, Qt::CaseInsensitive) == 0)
                return entry;
        }
    }
    for (const QString& name : names) {
        if (name.isEmpty())
            continue;
        for (const DesktopEntry& entry : std::as_const(m_entries)) {
            // The last dotted part lets reverse-domain ids match: the class "nautilus" finds
            // "org.gnome.Nautilus".
            if (entry.id.compare(name, Qt::CaseInsensitive) == 0 ||
                entry.id.section(QLatin1Char('.'), -1).compare(name, Qt::CaseInsensitive) == 0)
                return entry;
        }
    }
    return std::nullopt;
}

// The size applies to theme icons alone; images read from a file keep their own dimensions, so the
// caller may have to scale them.
QImage DesktopEntries::loadIcon(const QString& icon, int size) {
    if (QDir::isAbsolutePath(icon)) {
        const QFileInfo info(icon);
        return info.isFile() ? QImage(info.absoluteFilePath()) : QImage();
    }
    // The name becomes part of a file path below, so it has to pass this check first.
    if (!SafePath::isPlainSegment(icon))
        return {};
    const QIcon themed = QIcon::fromTheme(icon);
    if (!themed.isNull())
        return themed.pixmap(size, size).toImage();
    for (const QString& dataDir :
         QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        // A .png wins over an .svg in the same data folder, but an .xpm in an earlier folder wins
        // over both in a later one.
        for (const char* suffix : {".png", ".svg", ".xpm"}) {
            const QString path =
                dataDir + QStringLiteral("/pixmaps/") + icon + QLatin1String(suffix);
            if (QFileInfo(path).isFile())
                return QImage(path);
        }
    }
    return {};
}
