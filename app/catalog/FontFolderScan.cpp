#include "app/catalog/FontFolderScan.h"

#include "app/catalog/AssetsDatabase.h"
#include "app/catalog/CatalogLog.h"
#include "app/catalog/FontSuitcase.h"
#include "platform/files/Files.h"
#include "platform/files/HFSCode.h"
#include "platform/fonts/FontRegistry.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

namespace kestora::catalog {
namespace {

using platform::hfscode::code;

bool hasFontExtension(const QString &path)
{
    const QString extension = QFileInfo(path).suffix().toLower();
    return extension == QLatin1String("otf") || extension == QLatin1String("ttf") || extension == QLatin1String("ttc");
}

struct SavedDirectory {
    qint64 id = 0;
    QString path;
    bool recurse = false;
};

} // namespace

FontFolderScan::FontFolderScan(platform::Database &database)
    : m_database(database)
{
}

ScanReport FontFolderScan::scanSavedDirectories()
{
    m_report = {};
    m_listedFolders.clear();
    // One transaction: one write to disk for the whole scan instead of one per font, and the
    // panel's connection sees the scan's rows together, when it has committed.
    if (!m_database.executeStatements(QStringLiteral("BEGIN IMMEDIATE"))) {
        qCWarning(catalogLog, "Unable to begin the font scan: %s", qPrintable(m_database.lastError()));
        return m_report;
    }
    QList<SavedDirectory> directories;
    if (std::optional<platform::ResultSet> rows = m_database.executeQuery(QStringLiteral("SELECT * FROM font_directories"))) {
        while (rows->next())
            directories.append({rows->value(QStringLiteral("id")).toLongLong(),
                                rows->value(QStringLiteral("directoryPath")).toString(),
                                rows->value(QStringLiteral("recurse")).toString() == QLatin1String("T")});
    } else {
        qCWarning(catalogLog, "Unable to read results from Assets database.");
    }
    for (const SavedDirectory &directory : directories) {
        scanFontsInDirectory(QUrl::fromLocalFile(directory.path), directory.recurse);
        if (stopRequested())
            break;
        m_database.executeUpdate(QStringLiteral("UPDATE font_directories SET lastScan = datetime('now') WHERE id = ?"),
                                 {directory.id});
    }
    if (!stopRequested())
        removeVanishedFiles();
    m_report.stopped = stopRequested();
    m_report.committed = m_database.executeStatements(QStringLiteral("COMMIT"));
    if (!m_report.committed) {
        qCWarning(catalogLog, "Unable to commit the font scan: %s", qPrintable(m_database.lastError()));
        m_database.executeStatements(QStringLiteral("ROLLBACK"));
    }
    return m_report;
}

bool FontFolderScan::scanFontsInDirectory(const QUrl &folder, bool recurse)
{
    if (!folder.isLocalFile()) {
        qCWarning(catalogLog, "Can't use non-file URLs");
        return false;
    }
    walk(folder.toLocalFile(), recurse);
    return false;
}

void FontFolderScan::walk(const QString &folder, bool recurse)
{
    // Saved folders may nest (a folder and its parent, both saved): each is listed once a scan.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (canonical.isEmpty() || m_listedFolders.contains(canonical))
        return;
    m_listedFolders.insert(canonical);

    const QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString &name : names) {
        if (stopRequested())
            return;
        // An AppleDouble sidecar holds another file's Finder info and fork, never a font, even
        // when the file it belongs to is called "x.ttf".
        if (name.startsWith(QLatin1String("._")))
            continue;
        const QString path = QDir(folder).filePath(name);
        const std::optional<platform::FileAttributes> attributes = platform::files::attributesOfItem(path);
        if (!attributes || attributes->isSymbolicLink())
            continue;
        if (attributes->isDirectory()) {
            if (recurse)
                walk(path, recurse);
            continue;
        }
        // Only regular files are read: opening a named pipe that happens to be called "x.ttf"
        // would wait for a writer for ever.
        const quint32 type = attributes->hfsTypeCode;
        if (!attributes->isRegularFile() || type == code("slnk"))
            continue;
        if (type == code("FFIL") || type == code("LWFN") || hasFontExtension(path))
            scanFontFile(path);
    }
}

bool FontFolderScan::scanFontFile(const QString &path)
{
    ++m_report.filesTaken;
    if (m_observer)
        m_observer(path);
    const std::optional<QStringList> names = platform::readPostScriptNames(path);
    if (!names) {
        // No font in the file's data: a suitcase keeps its fonts in resources.
        if (const std::optional<platform::ResourceMap> resources = suitcaseResources(path)) {
            for (const QString &name : suitcasePostScriptNames(*resources)) {
                if (upsertFont(m_database, name, path))
                    ++m_report.namesStored;
            }
        }
        return false;
    }
    for (const QString &name : *names) {
        if (upsertFont(m_database, name, path))
            ++m_report.namesStored;
    }
    return true;
}

void FontFolderScan::removeVanishedFiles()
{
    // Rows go by their id: filePath has no index of its own, and a delete by path would read
    // the whole table once for each vanished file.
    QHash<QString, bool> exists;
    QList<qint64> vanished;
    if (std::optional<platform::ResultSet> rows = m_database.executeQuery(QStringLiteral("SELECT id, filePath FROM fonts"))) {
        while (rows->next()) {
            if (stopRequested())
                return;
            const QString path = rows->value(QStringLiteral("filePath")).toString();
            auto known = exists.constFind(path);
            if (known == exists.cend())
                known = exists.insert(path, QFileInfo::exists(path));
            if (!*known)
                vanished.append(rows->value(QStringLiteral("id")).toLongLong());
        }
    }
    for (qint64 id : vanished) {
        if (m_database.executeUpdate(QStringLiteral("DELETE FROM fonts WHERE id = ?"), {id}))
            m_report.rowsRemoved += m_database.changes();
    }
}

} // namespace kestora::catalog
