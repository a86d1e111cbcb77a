/*
 * Wraps an SQLite connection and its statements. A query and a single update both go through
 * prepare(), which compiles the text, binds the arguments and hands back a ResultSet that owns the
 * statement. Queries return that set before any step, so rows are computed as the caller runs
 * next(); updates step it to the end at once. Failures from either class land in the Database's
 * last-error fields, which a later success doesn't clear, so they mean something only after a call
 * has failed.
 */
#include "platform/database/Database.h"

#include <QFile>

#include <sqlite3.h>

#include <limits>
#include <utility>

namespace kestora::platform {

ResultSet::ResultSet(Database *database, sqlite3_stmt *statement)
    : m_database(database)
    , m_statement(statement)
{
    const int count = sqlite3_column_count(statement);
    for (int i = 0; i < count; ++i)
        m_columns.append(QString::fromUtf8(sqlite3_column_name(statement, i)));
}

// The source is left without a statement: its destructor then finalizes null, which SQLite
// ignores, and its next() answers false.
ResultSet::ResultSet(ResultSet &&other) noexcept
    : m_database(std::exchange(other.m_database, nullptr))
    , m_statement(std::exchange(other.m_statement, nullptr))
    , m_columns(std::move(other.m_columns))
    , m_onRow(std::exchange(other.m_onRow, false))
    , m_finished(std::exchange(other.m_finished, false))
{
}

ResultSet &ResultSet::operator=(ResultSet &&other) noexcept
{
    if (this != &other) {
        // The statement held so far is released before its pointer is overwritten; the self-move
        // test above keeps this from finalizing the very statement being moved.
        sqlite3_finalize(m_statement);
        m_database = std::exchange(other.m_database, nullptr);
        m_statement = std::exchange(other.m_statement, nullptr);
        m_columns = std::move(other.m_columns);
        m_onRow = std::exchange(other.m_onRow, false);
        m_finished = std::exchange(other.m_finished, false);
    }
    return *this;
}

ResultSet::~ResultSet()
{
    sqlite3_finalize(m_statement);
}

bool ResultSet::next()
{
    // Stepping a finished statement would start it again from its first row.
    if (!m_statement || m_finished)
        return false;
    const int rc = sqlite3_step(m_statement);
    m_onRow = rc == SQLITE_ROW;
    // An error finishes the set just as the end of the rows does, so a failed statement isn't
    // stepped again.
    m_finished = !m_onRow;
    if (rc != SQLITE_ROW && rc != SQLITE_DONE && m_database)
        m_database->noteError(rc);
    return m_onRow;
}

// Chooses the QVariant type by what this row's value is stored as, not by the column's declared
// type, so one column can yield different types from row to row. An invalid QVariant stands for
// NULL, for a column out of range and for a set that isn't on a row.
QVariant ResultSet::valueAt(int column) const
{
    if (!m_onRow || column < 0 || column >= m_columns.size())
        return {};
    switch (sqlite3_column_type(m_statement, column)) {
    case SQLITE_INTEGER:
        return QVariant::fromValue<qint64>(sqlite3_column_int64(m_statement, column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(m_statement, column);
    case SQLITE_TEXT: {
        // The text is fetched before its byte count: sqlite3_column_text may convert the value to
        // UTF-8, and the count must be that of the converted form.
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
        return QString::fromUtf8(text, sqlite3_column_bytes(m_statement, column));
    }
    case SQLITE_BLOB: {
        const auto *bytes = static_cast<const char *>(sqlite3_column_blob(m_statement, column));
        return QByteArray(bytes, sqlite3_column_bytes(m_statement, column));
    }
    default:
        return {};
    }
}

QVariant ResultSet::value(const QString &column) const
{
    // An unknown name gives index -1, which valueAt() turns into an invalid QVariant. The match is
    // case-sensitive, and of two columns with the same name the first one is read.
    return valueAt(int(m_columns.indexOf(column)));
}

QVariantMap ResultSet::row() const
{
    QVariantMap out;
    if (!m_onRow)
        return out;
    for (int i = 0; i < m_columns.size(); ++i)
        out.insert(m_columns[i], valueAt(i));
    return out;
}

qint64 ResultSet::intForFirstColumn() const
{
    // SQLite converts here: the text "12" reads as 12 and NULL as 0. A result of 0 can therefore
    // also mean NULL or no current row.
    return m_onRow && !m_columns.isEmpty() ? sqlite3_column_int64(m_statement, 0) : 0;
}

Database::Database(QString path)
    : m_path(std::move(path))
{
}

Database::~Database()
{
    close();
}

bool Database::open()
{
    if (m_handle)
        return true;
    sqlite3 *handle = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(m_path).constData(), &handle,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        m_lastErrorCode = rc;
        // The message belongs to the handle, so it is copied before the handle is closed below.
        m_lastError = QString::fromUtf8(handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc));
        // A failed open still hands back a handle that must be closed.
        sqlite3_close_v2(handle);
        return false;
    }
    m_handle = handle;
    return true;
}

// Closing twice, or without having opened, does nothing, since SQLite accepts a null handle;
// open() can be called again afterwards.
void Database::close()
{
    // A result set still alive keeps the connection as a zombie until it finalizes its statement.
    sqlite3_close_v2(m_handle);
    m_handle = nullptr;
}

// sqlite3_errmsg describes the connection's most recent call, so this must run right after the
// failing one, before another SQLite call on the same handle.
void Database::noteError(int code)
{
    m_lastErrorCode = code;
    m_lastError = QString::fromUtf8(m_handle ? sqlite3_errmsg(m_handle) : sqlite3_errstr(code));
}

std::optional<ResultSet> Database::prepare(const QString &sql, const QVariantList &arguments)
{
    if (!m_handle) {
        m_lastErrorCode = SQLITE_MISUSE;
        m_lastError = QStringLiteral("the database is not open");
        return std::nullopt;
    }
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt *statement = nullptr;
    // With no tail pointer passed, only the first statement in the text is compiled.
    int rc = sqlite3_prepare_v2(m_handle, text.constData(), int(text.size()), &statement, nullptr);
    if (rc != SQLITE_OK || !statement) {
        // An empty text prepares to no statement: nothing to run is a failure to the caller.
        if (rc == SQLITE_OK) {
            m_lastErrorCode = SQLITE_MISUSE;
            m_lastError = QStringLiteral("no statement in the text");
        } else {
            noteError(rc);
        }
        sqlite3_finalize(statement);
        return std::nullopt;
    }
    // From here the set owns the statement, so an early return below finalizes it.
    ResultSet set(this, statement);
    const int places = sqlite3_bind_parameter_count(statement);
    // Stops at the shorter of the two lists. With three placeholders and two arguments, the third
    // stays unbound, which SQLite treats as NULL.
    for (int i = 0; i < places && i < arguments.size(); ++i) {
        const QVariant &argument = arguments[i];
        // SQLite numbers its placeholders from 1.
        const int place = i + 1;
        switch (argument.typeId()) {
        case QMetaType::UnknownType:
        case QMetaType::Nullptr:
            rc = sqlite3_bind_null(statement, place);
            break;
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            rc = sqlite3_bind_int64(statement, place, argument.toLongLong());
            break;
        case QMetaType::ULong:
        case QMetaType::ULongLong:
            // Beyond the signed range SQLite has no integer for it; keep its value as a double.
            if (argument.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
                rc = sqlite3_bind_double(statement, place, argument.toDouble());
            else
                rc = sqlite3_bind_int64(statement, place, argument.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(statement, place, argument.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = argument.toByteArray();
            // SQLITE_TRANSIENT makes SQLite take its own copy at once; the local array is gone
            // before the statement is stepped.
            rc = sqlite3_bind_blob64(statement, place, bytes.constData(), sqlite3_uint64(bytes.size()),
                                     SQLITE_TRANSIENT);
            break;
        }
        // Other types, strings among them, go in as the text QVariant converts them to.
        default: {
            const QByteArray utf8 = argument.toString().toUtf8();
            rc = sqlite3_bind_text64(statement, place, utf8.constData(), sqlite3_uint64(utf8.size()),
                                     SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        }
        }
        if (rc != SQLITE_OK) {
            noteError(rc);
            return std::nullopt;
        }
    }
    return set;
}

std::optional<ResultSet> Database::executeQuery(const QString &sql, const QVariantList &arguments)
{
    // Only compile and bind errors show up here; an error while running appears as a false next().
    return prepare(sql, arguments);
}

bool Database::executeUpdate(const QString &sql, const QVariantList &arguments)
{
    std::optional<ResultSet> set = prepare(sql, arguments);
    if (!set)
        return false;
    int rc;
    do {
        // Steps the statement directly instead of through next(), because the return code is
        // needed to tell a normal end from a failure. Rows that the statement produces are
        // discarded.
        rc = sqlite3_step(set->m_statement);
    } while (rc == SQLITE_ROW);
    if (rc != SQLITE_DONE) {
        noteError(rc);
        return false;
    }
    return true;
}

bool Database::executeStatements(const QString &sql)
{
    if (!m_handle) {
        m_lastErrorCode = SQLITE_MISUSE;
        m_lastError = QStringLiteral("the database is not open");
        return false;
    }
    char *message = nullptr;
    // Execution stops at the first failing statement. The ones before it keep their effect unless
    // the text opened a transaction around them.
    const int rc = sqlite3_exec(m_handle, sql.toUtf8().constData(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        m_lastErrorCode = rc;
        m_lastError = message ? QString::fromUtf8(message) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_free(message);
        return false;
    }
    return true;
}

qint64 Database::changes() const
{
    return m_handle ? sqlite3_changes64(m_handle) : 0;
}

// The setting belongs to the open handle: it fails before open() and has to be made again after a
// close and reopen. Zero or less turns waiting off.
bool Database::setBusyTimeout(int milliseconds)
{
    return m_handle && sqlite3_busy_timeout(m_handle, milliseconds) == SQLITE_OK;
}

} // namespace kestora::platform
