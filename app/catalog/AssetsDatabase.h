#pragma once

// The font catalogue's database: where its file lives, opening it with its two tables (and the
// folders to scan seeded into the first), entering a found font, and the two queries the panel
// pages with: the number of matching fonts and a window of them. Every value is bound; the only
// texts put into a statement are fixed ones and integers.

#include "platform/database/Database.h"

#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QVariantMap>

#include <memory>

namespace kestora::catalog {

// The folder inside Application Support that holds the catalogue.
inline constexpr char ApplicationIdentifier[] = "org.kestora.Kestora";
inline constexpr char DatabaseFileName[] = "Assets.sqlite";

// The user's Application Support folder: $XDG_DATA_HOME when it is an absolute path, else
// ~/.local/share; null when neither can be named (no HOME).
QString applicationSupportFolder(const QProcessEnvironment &environment);
// <support>/org.kestora.Kestora/Assets.sqlite; null for a null folder.
QString databasePath(const QString &applicationSupportFolder);

struct FontDirectory {
    QString path;
    bool recurse = false;
    friend bool operator==(const FontDirectory &, const FontDirectory &) = default;
};

// The folders a new catalogue scans: the classic Mac font folders, then the folders fontconfig
// reads fonts from on this system (they nest, so each is scanned with its subfolders).
QList<FontDirectory> macFontDirectories(const QString &homeFolder);
QList<FontDirectory> fontconfigFontDirectories(const QString &homeFolder);

// The search field's text as the queries use it: trimmed of white space and line breaks.
QString searchString(const QString &fieldText);
// The WHERE clause for a search: empty for no search, else a LIKE on the PostScript name with
// the search as its one argument.
QString whereQueryString(const QString &search);

// Enters one (name, file) pair: an existing row gets a new "updated" time, otherwise a row is
// added. False (and the failure logged) when either statement fails.
bool upsertFont(platform::Database &database, const QString &postScriptName, const QString &filePath);

// Opens a connection for the catalogue: the file created when missing, write-ahead logging so
// that the panel reads while a scan writes, and a wait for the other connection's lock.
bool openCatalogConnection(platform::Database &database, int busyTimeoutMs);

class AssetsDatabase {
public:
    // A null support folder means there is none: the catalogue then has no database.
    AssetsDatabase(QString applicationSupportFolder, QString homeFolder);

    const QString &path() const { return m_path; }

    // The open connection with both tables, made on first need; null when it can't be had (the
    // reason logged), and tried again on the next call.
    platform::Database *database();
    bool hasDatabase() const { return m_database != nullptr; }
    void invalidateDatabase();

    // The number of fonts matching the search (0 without a database).
    qint64 countFonts(const QString &search);
    // The rows start to start + length - 1 of the matching fonts, in the order they were added,
    // as maps from "postScriptName", "filePath" and "collectedCount" to their values.
    QList<QVariantMap> fontsWindow(const QString &search, qint64 start, qint64 length);

    static constexpr int BusyTimeoutMs = 1000;

private:
    bool tableExists(platform::Database &database, const char *table, bool *ok);

    QString m_supportFolder;
    QString m_homeFolder;
    QString m_path;
    std::unique_ptr<platform::Database> m_database;
};

} // namespace kestora::catalog
