#pragma once

// One connection to an SQLite database file, with the few operations the application needs: open
// (creating the file), queries and updates with bound arguments, a batch of statements, the last
// error. Values travel as QVariant: null, 64-bit integers, doubles, text (UTF-8) and byte arrays.
//
// Arguments are always bound, never spliced into the text, and arguments beyond the statement's
// placeholders are ignored (callers pass one search argument whether or not their WHERE clause
// has a place for it).
//
// A connection belongs to one thread at a time; a second thread opens its own. Result sets hold
// a statement of their connection and must go before it.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

struct sqlite3;
struct sqlite3_stmt;

namespace kestora::platform {

class Database;

class ResultSet {
public:
    ResultSet(ResultSet &&other) noexcept;
    ResultSet &operator=(ResultSet &&other) noexcept;
    ResultSet(const ResultSet &) = delete;
    ResultSet &operator=(const ResultSet &) = delete;
    ~ResultSet();

    // Steps to the next row; false when there is none (or the step failed: see the database's
    // last error), and from then on.
    bool next();

    // Of the current row.
    QVariant value(const QString &column) const;
    QVariantMap row() const;
    qint64 intForFirstColumn() const;
    const QStringList &columnNames() const { return m_columns; }

private:
    friend class Database;
    ResultSet(Database *database, sqlite3_stmt *statement);
    QVariant valueAt(int column) const;

    Database *m_database = nullptr;
    sqlite3_stmt *m_statement = nullptr;
    QStringList m_columns;
    bool m_onRow = false;
    bool m_finished = false;
};

class Database {
public:
    explicit Database(QString path);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    const QString &path() const { return m_path; }

    // Opens the file, creating it when missing; an open connection answers true at once.
    bool open();
    bool isOpen() const { return m_handle != nullptr; }
    void close();

    // A result set, or nullopt when the statement can't be prepared or its arguments bound.
    std::optional<ResultSet> executeQuery(const QString &sql, const QVariantList &arguments = {});
    // Runs one statement to its end; true on success.
    bool executeUpdate(const QString &sql, const QVariantList &arguments = {});
    // Runs a text of several statements (no arguments); true when all succeeded.
    bool executeStatements(const QString &sql);

    // Rows changed by the last finished INSERT, UPDATE or DELETE.
    qint64 changes() const;
    // How long a statement waits for another connection's lock before failing.
    bool setBusyTimeout(int milliseconds);

    // The last failure, as SQLite tells it ("no such table: fonts"); empty before any.
    QString lastError() const { return m_lastError; }
    int lastErrorCode() const { return m_lastErrorCode; }

private:
    friend class ResultSet;
    std::optional<ResultSet> prepare(const QString &sql, const QVariantList &arguments);
    void noteError(int code);

    QString m_path;
    sqlite3 *m_handle = nullptr;
    QString m_lastError;
    int m_lastErrorCode = 0;
};

} // namespace kestora::platform
