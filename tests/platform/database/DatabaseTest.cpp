/*
 * Runs real SQL on a SQLite file in a temporary folder and checks how values, rows and failures
 * come back through Database and ResultSet. The fixture opens the file and creates an empty table
 * t before each test. Updates and batches answer with a bool, queries with an optional ResultSet
 * that has to be stepped with next() before a row can be read. After a failure, lastError() holds
 * the reason, so it is read before another call on the same handle.
 */
#include "platform/database/Database.h"
#include "tests/support/TestSupport.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using kestora::platform::Database;
using kestora::platform::ResultSet;

namespace {

class DatabaseTest : public kestora::test::TempDirTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_db.open()) << qPrintable(m_db.lastError());
        // Columns declared without a type have no affinity in SQLite, so a value is stored in the
        // kind it was bound as. With a declared type, the kinds checked in
        // BoundValuesComeBackWithTheirKinds could be converted on insert.
        ASSERT_TRUE(m_db.executeStatements(QStringLiteral("CREATE TABLE t (a, b);")));
    }
    // The base class is constructed before this member, so its path() can already be called here.
    Database m_db{path(QStringLiteral("test.sqlite"))};
};

TEST_F(DatabaseTest, OpeningCreatesTheFileAndAnOpenHandleAnswersAtOnce)
{
    EXPECT_TRUE(QFileInfo(m_db.path()).isFile());
    EXPECT_TRUE(m_db.open());

    // SQLite creates a missing file but not missing folders, so this open fails. The calls after
    // it check that a handle that never opened answers no to each kind of statement.
    Database nowhere(path(QStringLiteral("missing/folder/x.sqlite")));
    EXPECT_FALSE(nowhere.open());
    EXPECT_FALSE(nowhere.isOpen());
    EXPECT_FALSE(nowhere.lastError().isEmpty());
    EXPECT_FALSE(nowhere.executeQuery(QStringLiteral("SELECT 1")).has_value());
    EXPECT_FALSE(nowhere.executeUpdate(QStringLiteral("SELECT 1")));
    EXPECT_FALSE(nowhere.executeStatements(QStringLiteral("SELECT 1")));
}

TEST_F(DatabaseTest, BoundValuesComeBackWithTheirKinds)
{
    const struct {
        const char *what;
        QVariant value;
        // The kind expected after the round trip, not the one bound: SQLite has no boolean, so
        // true comes back as the integer 1, and an int comes back as a 64-bit integer.
        QMetaType::Type type;
    } cases[] = {
        {"null", QVariant(), QMetaType::UnknownType},
        {"integer", QVariant(42), QMetaType::LongLong},
        {"beyond 32 bits", QVariant(qint64(1) << 40), QMetaType::LongLong},
        {"boolean", QVariant(true), QMetaType::LongLong},
        {"double", QVariant(2.5), QMetaType::Double},
        {"text", QVariant(QStringLiteral("Zapf Dingbats \u00e9\u20ac")), QMetaType::QString},
        {"bytes with a zero", QVariant(QByteArray("a\0b", 3)), QMetaType::QByteArray},
        // Text that would end a statement stays a value.
        {"quotes", QVariant(QStringLiteral("x'); DROP TABLE t; --")), QMetaType::QString},
    };
    for (const auto &c : cases) {
        // Leaves the table empty, so the SELECT below can only find the row of this case.
        ASSERT_TRUE(m_db.executeUpdate(QStringLiteral("DELETE FROM t")));
        ASSERT_TRUE(m_db.executeUpdate(QStringLiteral("INSERT INTO t (a, b) VALUES (?, ?)"), {c.value, 1}))
            << c.what << ": " << qPrintable(m_db.lastError());
        std::optional<ResultSet> rows = m_db.executeQuery(QStringLiteral("SELECT a FROM t"));
        ASSERT_TRUE(rows && rows->next()) << c.what;
        const QVariant back = rows->value(QStringLiteral("a"));
        EXPECT_EQ(back.typeId(), int(c.type)) << c.what;
        if (c.type == QMetaType::UnknownType)
            EXPECT_FALSE(back.isValid()) << c.what;
        else if (c.type == QMetaType::LongLong)
            EXPECT_EQ(back.toLongLong(), c.value.toLongLong()) << c.what;
        else
            EXPECT_EQ(back, c.value) << c.what;
    }
}

TEST_F(DatabaseTest, ArgumentsBeyondThePlaceholdersAreIgnored)
{
    ASSERT_TRUE(m_db.executeUpdate(QStringLiteral("INSERT INTO t VALUES (1, 2), (3, 4)"), {QStringLiteral("extra")}));
    // The surplus argument is ignored for a query too, and the space and semicolon after the
    // statement don't count as a second one.
    std::optional<ResultSet> count = m_db.executeQuery(QStringLiteral("SELECT COUNT(*) FROM t ;"), {QString()});
    ASSERT_TRUE(count && count->next()) << qPrintable(m_db.lastError());
    EXPECT_EQ(count->intForFirstColumn(), 2);

    std::optional<ResultSet> one = m_db.executeQuery(QStringLiteral("SELECT ? AS v"), {7, 8, 9});
    ASSERT_TRUE(one && one->next());
    EXPECT_EQ(one->value(QStringLiteral("v")).toInt(), 7);
    // Fewer arguments than places leave the rest null, as SQLite does.
    std::optional<ResultSet> missing = m_db.executeQuery(QStringLiteral("SELECT ? AS v, ? AS w"), {1});
    ASSERT_TRUE(missing && missing->next());
    EXPECT_FALSE(missing->value(QStringLiteral("w")).isValid());
}

TEST_F(DatabaseTest, RowsAreReadByNameAsMapsAndThroughTheFirstColumn)
{
    ASSERT_TRUE(m_db.executeUpdate(QStringLiteral("INSERT INTO t VALUES (?, ?), (?, ?)"),
                                   {5, QStringLiteral("five"), 6, QStringLiteral("six")}));
    // Without ORDER BY the order of the rows is not guaranteed, and the checks below expect 5
    // before 6.
    std::optional<ResultSet> rows = m_db.executeQuery(QStringLiteral("SELECT a, b FROM t ORDER BY a"));
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->columnNames(), QStringList({QStringLiteral("a"), QStringLiteral("b")}));
    // Before the first step there is no row to read.
    EXPECT_TRUE(rows->row().isEmpty());
    ASSERT_TRUE(rows->next());
    EXPECT_EQ(rows->intForFirstColumn(), 5);
    EXPECT_EQ(rows->value(QStringLiteral("b")).toString(), QStringLiteral("five"));
    EXPECT_FALSE(rows->value(QStringLiteral("no such column")).isValid());
    ASSERT_TRUE(rows->next());
    const QVariantMap row = rows->row();
    EXPECT_EQ(row.value(QStringLiteral("a")).toInt(), 6);
    EXPECT_EQ(row.value(QStringLiteral("b")).toString(), QStringLiteral("six"));
    EXPECT_FALSE(rows->next());
    // Stepping a finished SQLite statement again can restart it from its first row; the second
    // call checks that a result stays at its end.
    EXPECT_FALSE(rows->next());
    EXPECT_TRUE(rows->row().isEmpty());
}

TEST_F(DatabaseTest, FailuresAnswerNoAndTellWhy)
{
    EXPECT_FALSE(m_db.executeQuery(QStringLiteral("SELECT * FROM nowhere")).has_value());
    EXPECT_TRUE(m_db.lastError().contains(QStringLiteral("no such table"))) << qPrintable(m_db.lastError());
    // A text without any statement counts as a failure, not as a query with no rows.
    EXPECT_FALSE(m_db.executeQuery(QString()).has_value());

    ASSERT_TRUE(m_db.executeStatements(QStringLiteral("CREATE UNIQUE INDEX a_idx ON t (a);")));
    ASSERT_TRUE(m_db.executeUpdate(QStringLiteral("INSERT INTO t VALUES (1, 1)")));
    EXPECT_FALSE(m_db.executeUpdate(QStringLiteral("INSERT INTO t VALUES (1, 2)")));
    EXPECT_TRUE(m_db.lastError().contains(QStringLiteral("UNIQUE"))) << qPrintable(m_db.lastError());

    // A batch stops at its first failing statement; those before it stay done.
    EXPECT_FALSE(m_db.executeStatements(QStringLiteral("CREATE TABLE u (x); CREATE TABLE t (y); CREATE TABLE v (z);")));
    // The batch fails at its second statement because SetUp already made t: u from before it
    // exists, v from after it doesn't. The type filter keeps the index a_idx out of the list.
    std::optional<ResultSet> tables =
        m_db.executeQuery(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"));
    QStringList names;
    while (tables && tables->next())
        names << tables->value(QStringLiteral("name")).toString();
    EXPECT_EQ(names, QStringList({QStringLiteral("t"), QStringLiteral("u")}));
}

TEST_F(DatabaseTest, ChangesCountTheRowsOfTheLastUpdate)
{
    ASSERT_TRUE(m_db.executeUpdate(QStringLiteral("INSERT INTO t VALUES (1, 1), (2, 2), (3, 3)")));
    ASSERT_TRUE(m_db.executeUpdate(QStringLiteral("DELETE FROM t WHERE a > ?"), {1}));
    // Rows 2 and 3 match a > 1, so the answer is 2, not the 3 rows of the insert before.
    EXPECT_EQ(m_db.changes(), 2);
}

} // namespace
