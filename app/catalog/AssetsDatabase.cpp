/*
 * Keeps the font catalogue in an SQLite file: it works out the file's path, creates and seeds the
 * tables when they are absent, and reads fonts back in pages. AssetsDatabase::database() opens the
 * connection on first need and keeps it, and both queries go through it. The count and the pages
 * share one WHERE clause, so they agree on which rows match. upsertFont and openCatalogConnection
 * take the connection as an argument and so serve other connections as well.
 */
#include "app/catalog/AssetsDatabase.h"

#include "app/catalog/CatalogLog.h"

#include <QDir>
#include <QFileInfo>

namespace kestora::catalog {
namespace {

// The unique index on directoryPath is what lets the OR IGNORE seeding below pass over a folder
// already present.
const QString FontDirectoriesSchema = QStringLiteral(
    "CREATE TABLE font_directories ( id integer PRIMARY KEY AUTOINCREMENT NOT NULL, directoryPath varchar(1024) "
    "NOT NULL, recurse char(1) DEFAULT('F'), lastScan varchar(128) default '0000-00-00 00:00:00', updated "
    "varchar(128) default CURRENT_TIMESTAMP, created varchar(128) default CURRENT_TIMESTAMP ); CREATE UNIQUE "
    "INDEX directoryPath_idx ON font_directories (directoryPath ASC);");

// A font is identified by name and file together, so one PostScript name found in two files makes
// two rows. upsertFont matches on the same pair.
const QString FontsSchema = QStringLiteral(
    "CREATE TABLE fonts ( id integer PRIMARY KEY AUTOINCREMENT NOT NULL, postScriptName varchar(128) NOT NULL, "
    "filePath varchar(1024) NOT NULL, outlineFilePath varchar(1024), collectedCount integer DEFAULT 0, type "
    "varchar(64),updated varchar(128) default CURRENT_TIMESTAMP, created varchar(128) default CURRENT_TIMESTAMP "
    "); CREATE UNIQUE INDEX postScriptName_filePath_idx ON fonts (postScriptName ASC, filePath ASC);");

// The number of value pairs is tied to the folder lists: three folders give six arguments here,
// four give eight in the next statement. Adding a folder means adding a pair.
const QString MacSeedsStatement =
    QStringLiteral("INSERT INTO font_directories (directoryPath, recurse) VALUES (?, ?), (?, ?), (?, ?)");
// A home folder may name one of the other folders; that one is then seeded once.
const QString FontconfigSeedsStatement =
    QStringLiteral("INSERT OR IGNORE INTO font_directories (directoryPath, recurse) VALUES (?, ?), (?, ?), (?, ?), (?, ?)");

const QString TableQuery = QStringLiteral("SELECT name FROM sqlite_master WHERE type=? and name=?");

QString inHome(const QString &home, const char *relative)
{
    const QString clean = QDir::cleanPath(home);
    // cleanPath drops a trailing slash except on the root itself. Turning "/" into an empty text
    // gives "/.fonts/" and not "//.fonts/".
    return (clean == QLatin1String("/") ? QString() : clean) + QLatin1String(relative);
}

QVariantList seedArguments(const QList<FontDirectory> &folders)
{
    // Flattens the folders into path, flag, path, flag, the order in which the seed statements
    // bind them. The flag is "T" or "F", as the recurse column holds a character.
    QVariantList out;
    for (const FontDirectory &folder : folders)
        out << folder.path << (folder.recurse ? QStringLiteral("T") : QStringLiteral("F"));
    return out;
}

} // namespace

QString applicationSupportFolder(const QProcessEnvironment &environment)
{
    const QString dataHome = environment.value(QStringLiteral("XDG_DATA_HOME"));
    // Relative values are to be ignored, as the base-directory rules say.
    if (!dataHome.isEmpty() && QDir::isAbsolutePath(dataHome))
        return QDir::cleanPath(dataHome);
    const QString home = environment.value(QStringLiteral("HOME"));
    // The empty result travels on: databasePath returns an empty path for it, and database() then
    // logs and gives null.
    if (home.isEmpty())
        return {};
    return inHome(home, "/.local/share");
}

QString databasePath(const QString &applicationSupportFolder)
{
    // Joining onto an empty folder would yield a path starting at the file system's root.
    if (applicationSupportFolder.isEmpty())
        return {};
    return QDir::cleanPath(applicationSupportFolder) + QLatin1Char('/') + QLatin1String(ApplicationIdentifier)
        + QLatin1Char('/') + QLatin1String(DatabaseFileName);
}

QList<FontDirectory> macFontDirectories(const QString &homeFolder)
{
    return {{QStringLiteral("/Library/Fonts/"), false},
            {inHome(homeFolder, "/Library/Fonts/"), false},
            {QStringLiteral("/Fonts/"), true}};
}

QList<FontDirectory> fontconfigFontDirectories(const QString &homeFolder)
{
    return {{QStringLiteral("/usr/share/fonts/"), true},
            {QStringLiteral("/usr/local/share/fonts/"), true},
            {inHome(homeFolder, "/.local/share/fonts/"), true},
            {inHome(homeFolder, "/.fonts/"), true}};
}

QString searchString(const QString &fieldText)
{
    return fieldText.trimmed();
}

QString whereQueryString(const QString &search)
{
    // The search text is bound to the "?" and never pasted into the SQL. A "%" or "_" typed in it
    // still works as a LIKE wildcard.
    return search.isEmpty() ? QString() : QStringLiteral("WHERE postScriptName LIKE '%' || ? || '%'");
}

bool upsertFont(platform::Database &database, const QString &postScriptName, const QString &filePath)
{
    // The second statement depends on the first: changes() is the number of rows the UPDATE just
    // touched on this connection. For a new font it is 0 and the row is inserted; for a known one
    // it is 1 and the SELECT yields nothing. No other write may come between them on this
    // connection. A known row keeps its id, created time and collectedCount.
    const QVariantList arguments{postScriptName, filePath};
    const bool stored =
        database.executeUpdate(QStringLiteral(" UPDATE fonts SET updated = datetime('now') WHERE postScriptName = ? AND filePath = ?; "),
                               arguments)
        && database.executeUpdate(QStringLiteral(" INSERT INTO fonts (postScriptName, filePath) SELECT ?, ? WHERE changes() = 0 "),
                                  arguments);
    if (!stored)
        qCWarning(catalogLog, "Unable to insert font into Assets database");
    return stored;
}

bool openCatalogConnection(platform::Database &database, int busyTimeoutMs)
{
    if (!database.open())
        return false;
    database.setBusyTimeout(busyTimeoutMs);
    // Where the file system can't share the log's index the journal stays as it was; the busy
    // timeout still keeps the two connections from failing on each other.
    if (std::optional<platform::ResultSet> mode = database.executeQuery(QStringLiteral("PRAGMA journal_mode=WAL")))
        mode->next();
    return true;
}

// Opens nothing yet. m_path is built from the member, as the parameter has been moved from by
// then, so m_supportFolder has to be declared before m_path in the class.
AssetsDatabase::AssetsDatabase(QString applicationSupportFolder, QString homeFolder)
    : m_supportFolder(std::move(applicationSupportFolder))
    , m_homeFolder(std::move(homeFolder))
    , m_path(catalog::databasePath(m_supportFolder))
{
}

bool AssetsDatabase::tableExists(platform::Database &database, const char *table, bool *ok)
{
    std::optional<platform::ResultSet> rows =
        database.executeQuery(TableQuery, {QStringLiteral("table"), QString::fromLatin1(table)});
    // A failed query is reported through ok, apart from a table that is not there. Otherwise the
    // caller would take an unreadable database for a new one and try to create its tables.
    if (!rows) {
        qCWarning(catalogLog, "Unable to read results from Assets database.");
        *ok = false;
        return false;
    }
    *ok = true;
    return rows->next();
}

platform::Database *AssetsDatabase::database()
{
    if (m_database)
        return m_database.get();
    if (m_path.isEmpty()) {
        qCWarning(catalogLog, "Unable to create Assets database path.");
        return nullptr;
    }
    const QString folder = QFileInfo(m_path).path();
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        return nullptr;

    // The connection stays local until the checks are done. An early return destroys it and leaves
    // m_database empty, so the next call starts again.
    auto database = std::make_unique<platform::Database>(m_path);
    if (!openCatalogConnection(*database, BusyTimeoutMs)) {
        qCWarning(catalogLog, "Unable to open Assets database.");
        return nullptr;
    }
    bool ok = false;
    if (!tableExists(*database, "font_directories", &ok)) {
        if (!ok)
            return nullptr;
        // Seeding happens only along with the table's creation, so folders deleted from the table
        // later do not come back at the next opening.
        if (database->executeStatements(FontDirectoriesSchema)) {
            database->executeUpdate(MacSeedsStatement, seedArguments(macFontDirectories(m_homeFolder)));
            database->executeUpdate(FontconfigSeedsStatement, seedArguments(fontconfigFontDirectories(m_homeFolder)));
        } else {
            qCWarning(catalogLog, "Unable to create font_directories table in Assets database. - %s",
                      qPrintable(database->lastError()));
        }
    }
    if (!tableExists(*database, "fonts", &ok)) {
        if (!ok)
            return nullptr;
        if (!database->executeStatements(FontsSchema))
            qCWarning(catalogLog, "Unable to create fonts table in Assets database. - %s",
                      qPrintable(database->lastError()));
    }
    if (!database->isOpen()) {
        qCWarning(catalogLog, "Unable to create/open Assets database.");
        return nullptr;
    }
    // This object keeps ownership: the returned pointer is good only until invalidateDatabase() or
    // the object's end, so callers should ask again and not store it.
    m_database = std::move(database);
    return m_database.get();
}

void AssetsDatabase::invalidateDatabase()
{
    // The next call to database() opens the file anew and repeats the table checks.
    m_database.reset();
}

qint64 AssetsDatabase::countFonts(const QString &search)
{
    platform::Database *db = database();
    if (!db)
        return 0;
    std::optional<platform::ResultSet> rows =
        db->executeQuery(QStringLiteral("SELECT COUNT(*) FROM fonts %1;").arg(whereQueryString(search)), {search});
    // A failed query counts as 0, as does a database that can't be opened, so the caller can't
    // tell either from an empty catalogue.
    return rows && rows->next() ? rows->intForFirstColumn() : 0;
}

QList<QVariantMap> AssetsDatabase::fontsWindow(const QString &search, qint64 start, qint64 length)
{
    QList<QVariantMap> out;
    platform::Database *db = database();
    if (!db)
        return out;
    // Ordered by id: without an order the windows could overlap or skip rows between fetches.
    std::optional<platform::ResultSet> rows = db->executeQuery(
        QStringLiteral("SELECT postScriptName, filePath, collectedCount FROM fonts %1 ORDER BY id LIMIT %2 OFFSET %3")
            .arg(whereQueryString(search), QString::number(length), QString::number(start)),
        {search});
    // A start of 200 with a length of 100 returns the 201st to 300th matches. A window past the
    // end gives fewer rows or none.
    while (rows && rows->next())
        out.append(rows->row());
    return out;
}

} // namespace kestora::catalog
