/*
 * Checks the font catalogue's SQLite store from outside: where its file lies, what a first and a
 * later open put in it, how font rows are added and how counts and windows read them back. The
 * catalogue touches the disk only when a database is first asked for, so a test that needs an
 * older or blocked file lays it down before its first db() or database() call. Rows then go in
 * through upsertFont() or plain SQL, and are read back through the catalogue or through the two
 * query helpers, whose fixed order lets whole lists be compared.
 */
#include "CatalogFixtures.h"

#include "app/catalog/AssetsDatabase.h"

#include <QFileInfo>

#include <algorithm>

#include <gtest/gtest.h>

using namespace kestora::catalog;
using kestora::platform::Database;
using kestora::platform::ResultSet;

namespace {

using kestora::test::catalog::CatalogTest;

// An absolute XDG_DATA_HOME wins and loses its trailing slash; unset, empty or relative, it gives
// way to HOME with "/.local/share" added. A HOME of "/" must not double the slash, and with
// neither variable the answer is a null string.
TEST(CatalogLocation, ApplicationSupportFollowsTheDataHomeElseTheHomeFolder)
{
    const struct {
        const char *dataHome; // nullptr: unset
        const char *home;
        const char *expected; // nullptr: no folder
    } cases[] = {
        {"/data/home", "/home/u", "/data/home"},
        {"/data/home/", "/home/u", "/data/home"},
        {nullptr, "/home/u", "/home/u/.local/share"},
        {"", "/home/u", "/home/u/.local/share"},
        {"relative/data", "/home/u", "/home/u/.local/share"},
        {nullptr, "/", "/.local/share"},
        {nullptr, nullptr, nullptr},
        {"/data/home", nullptr, "/data/home"},
    };
    for (const auto &c : cases) {
        // Starts empty rather than from the process's own environment, so the variables of the
        // machine running the test can't leak in. A nullptr is not inserted at all, which keeps
        // "unset" and "empty" two separate cases.
        QProcessEnvironment environment;
        if (c.dataHome)
            environment.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromLatin1(c.dataHome));
        if (c.home)
            environment.insert(QStringLiteral("HOME"), QString::fromLatin1(c.home));
        const QString folder = applicationSupportFolder(environment);
        if (c.expected)
            EXPECT_EQ(folder, QString::fromLatin1(c.expected)) << (c.dataHome ? c.dataHome : "(unset)");
        else
            EXPECT_TRUE(folder.isNull());
    }
    EXPECT_EQ(databasePath(QStringLiteral("/s")), QStringLiteral("/s/org.kestora.Kestora/Assets.sqlite"));
    // No folder must stay no path: adding the rest to a null string would name a file below the
    // root instead.
    EXPECT_TRUE(databasePath(QString()).isNull());
}

// Lists tables and indexes as "type name", sorted by name. Names that begin with "sqlite_" are
// left out because SQLite makes those itself, such as sqlite_sequence for an AUTOINCREMENT column.
QStringList schemaObjects(Database &db)
{
    QStringList out;
    std::optional<ResultSet> rows =
        db.executeQuery(QStringLiteral("SELECT type, name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY name"));
    while (rows && rows->next())
        out << rows->value(QStringLiteral("type")).toString() + QLatin1Char(' ') + rows->value(QStringLiteral("name")).toString();
    return out;
}

// Returns whole rows, so comparing two results also compares ids and scan times. Id order is the
// order of insertion. A failed query gives the same empty list as an empty table.
QList<QVariantMap> directoryRows(Database &db)
{
    QList<QVariantMap> out;
    std::optional<ResultSet> rows = db.executeQuery(QStringLiteral("SELECT * FROM font_directories ORDER BY id"));
    while (rows && rows->next())
        out << rows->row();
    return out;
}

TEST_F(CatalogTest, AFirstRunMakesTheFolderTheFileBothTablesTheirIndexesAndTheSeeds)
{
    // The fixture has already built its catalogue object here, so this also shows that
    // constructing one makes nothing on disk; the db() call after it does.
    ASSERT_FALSE(QFileInfo::exists(supportFolder()));
    Database &database = db();
    EXPECT_TRUE(QFileInfo(supportFolder() + QStringLiteral("/org.kestora.Kestora")).isDir());
    EXPECT_TRUE(QFileInfo(catalogue().path()).isFile());
    // In byte order "_" comes before "s", which puts font_directories ahead of fonts.
    EXPECT_EQ(schemaObjects(database),
              QStringList({QStringLiteral("index directoryPath_idx"), QStringLiteral("table font_directories"),
                           QStringLiteral("table fonts"), QStringLiteral("index postScriptName_filePath_idx")}));

    const QString home = homeFolder();
    // Compared with the rows by position, so the order of the seeds is checked too. The home
    // entries are built from the home folder handed to the catalogue, not from the user's own.
    const QList<std::pair<QString, QString>> seeds = {
        {QStringLiteral("/Library/Fonts/"), QStringLiteral("F")},
        {home + QStringLiteral("/Library/Fonts/"), QStringLiteral("F")},
        {QStringLiteral("/Fonts/"), QStringLiteral("T")},
        {QStringLiteral("/usr/share/fonts/"), QStringLiteral("T")},
        {QStringLiteral("/usr/local/share/fonts/"), QStringLiteral("T")},
        {home + QStringLiteral("/.local/share/fonts/"), QStringLiteral("T")},
        {home + QStringLiteral("/.fonts/"), QStringLiteral("T")},
    };
    const QList<QVariantMap> rows = directoryRows(database);
    // Must be an ASSERT: the loop indexes both lists by the same number and would run past the
    // shorter one.
    ASSERT_EQ(rows.size(), seeds.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].value(QStringLiteral("directoryPath")).toString(), seeds[i].first);
        EXPECT_EQ(rows[i].value(QStringLiteral("recurse")).toString(), seeds[i].second);
        // The all-zero time is what a folder has until a scan of it has run to its end; the scan
        // tests look for the same text.
        EXPECT_EQ(rows[i].value(QStringLiteral("lastScan")).toString(), QStringLiteral("0000-00-00 00:00:00"));
    }
}

TEST_F(CatalogTest, ALaterRunMakesNothingAndSeedsNothing)
{
    const QStringList schema = schemaObjects(db());
    // Takes one seed away so that a second seeding would show: the folder would come back and the
    // lists would differ.
    ASSERT_TRUE(db().executeUpdate(QStringLiteral("DELETE FROM font_directories WHERE directoryPath = '/Fonts/'")));
    const QList<QVariantMap> before = directoryRows(db());
    catalogue().invalidateDatabase();

    // A separate object given the same two folders, so it can know of the deletion only from the
    // file.
    AssetsDatabase again(supportFolder(), homeFolder());
    ASSERT_NE(again.database(), nullptr);
    EXPECT_EQ(schemaObjects(*again.database()), schema);
    EXPECT_EQ(directoryRows(*again.database()), before);
}

TEST_F(CatalogTest, AFileWithOnlyTheFontsTableGainsTheFoldersTableAndItsSeeds)
{
    // The old file has to be in place before the first db() call, which would otherwise create a
    // new one with both tables.
    const QString file = databasePath(supportFolder());
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
    {
        // The inner scope ends this connection object before the catalogue opens the same file.
        Database old(file);
        ASSERT_TRUE(old.open());
        ASSERT_TRUE(old.executeStatements(QStringLiteral(
            "CREATE TABLE fonts ( id integer PRIMARY KEY AUTOINCREMENT NOT NULL, postScriptName varchar(128) NOT NULL, "
            "filePath varchar(1024) NOT NULL, outlineFilePath varchar(1024), collectedCount integer DEFAULT 0, type "
            "varchar(64),updated varchar(128) default CURRENT_TIMESTAMP, created varchar(128) default CURRENT_TIMESTAMP );"
            "INSERT INTO fonts (postScriptName, filePath, collectedCount) VALUES ('Kept', '/k.otf', 3);")));
    }
    Database &database = db();
    // The old file had no unique index on fonts; a later run leaves that table as it found it.
    EXPECT_EQ(schemaObjects(database),
              QStringList({QStringLiteral("index directoryPath_idx"), QStringLiteral("table font_directories"),
                           QStringLiteral("table fonts")}));
    // Seeding goes with the making of the folders table, not of the file: the file and its fonts
    // table were already there, yet the seeds arrive.
    EXPECT_FALSE(directoryRows(database).isEmpty());
    std::optional<ResultSet> kept = database.executeQuery(QStringLiteral("SELECT * FROM fonts"));
    ASSERT_TRUE(kept && kept->next());
    EXPECT_EQ(kept->value(QStringLiteral("postScriptName")).toString(), QStringLiteral("Kept"));
    EXPECT_EQ(kept->value(QStringLiteral("collectedCount")).toInt(), 3);
    EXPECT_FALSE(kept->next());
}

TEST_F(CatalogTest, WithoutADatabaseTheCatalogueIsEmptyAndTriesAgainLater)
{
    // A file where the identifier folder should be: the folder can't be made.
    ASSERT_TRUE(QDir().mkpath(supportFolder()));
    const QString blocker = supportFolder() + QStringLiteral("/org.kestora.Kestora");
    ASSERT_TRUE(kestora::test::writeFile(blocker, "not a folder"));
    // With no connection the reads still have to answer, with 0 and an empty list, whether or not
    // there is a search text.
    EXPECT_EQ(catalogue().database(), nullptr);
    EXPECT_EQ(catalogue().countFonts(QString()), 0);
    EXPECT_EQ(catalogue().countFonts(QStringLiteral("a")), 0);
    EXPECT_TRUE(catalogue().fontsWindow(QString(), 0, 300).isEmpty());

    ASSERT_TRUE(QFile::remove(blocker));
    // The failure is not remembered: the same object opens its database once the blocking file is
    // gone.
    EXPECT_NE(catalogue().database(), nullptr);

    // A null support folder gives a null database path, so there is nothing to open.
    AssetsDatabase nowhere(QString(), homeFolder());
    EXPECT_EQ(nowhere.database(), nullptr);
    EXPECT_EQ(nowhere.countFonts(QString()), 0);
}

TEST_F(CatalogTest, FindingAFontAgainOnlyRenewsItsTimeAndOneNameInTwoFilesIsTwoRows)
{
    ASSERT_TRUE(upsertFont(db(), QStringLiteral("Courier"), QStringLiteral("/a/Courier.otf")));
    // Known old values make any change visible. CURRENT_TIMESTAMP counts whole seconds, so two
    // upserts within one second could not be told apart by their real times.
    ASSERT_TRUE(db().executeUpdate(QStringLiteral("UPDATE fonts SET updated = '2001-01-01 00:00:00', "
                                                  "created = '2000-01-01 00:00:00', collectedCount = 4")));
    ASSERT_TRUE(upsertFont(db(), QStringLiteral("Courier"), QStringLiteral("/a/Courier.otf")));
    std::optional<ResultSet> rows = db().executeQuery(QStringLiteral("SELECT * FROM fonts"));
    ASSERT_TRUE(rows && rows->next());
    EXPECT_NE(rows->value(QStringLiteral("updated")).toString(), QStringLiteral("2001-01-01 00:00:00"));
    EXPECT_EQ(rows->value(QStringLiteral("created")).toString(), QStringLiteral("2000-01-01 00:00:00"));
    EXPECT_EQ(rows->value(QStringLiteral("collectedCount")).toInt(), 4);
    // The id shows that the row was changed in place; deleting it and inserting it anew would have
    // given it a higher one.
    EXPECT_EQ(rows->value(QStringLiteral("id")).toInt(), 1);
    EXPECT_FALSE(rows->next());

    // Name and path together identify a row. The same name in a second file and a second name in
    // the first file each add one, which makes three.
    ASSERT_TRUE(upsertFont(db(), QStringLiteral("Courier"), QStringLiteral("/b/Courier.otf")));
    ASSERT_TRUE(upsertFont(db(), QStringLiteral("Courier-Bold"), QStringLiteral("/a/Courier.otf")));
    EXPECT_EQ(fontRows(), (QList<std::pair<QString, QString>>{
                              {QStringLiteral("Courier"), QStringLiteral("/a/Courier.otf")},
                              {QStringLiteral("Courier"), QStringLiteral("/b/Courier.otf")},
                              {QStringLiteral("Courier-Bold"), QStringLiteral("/a/Courier.otf")}}));
}

TEST_F(CatalogTest, ASearchMatchesAnywhereInTheNameAndCountAndWindowAgree)
{
    for (const char *name : {"DejaVuSans", "DejaVuSerif-Bold", "LiberationMono", "Foo_Bar", "Nimbus%Sans"})
        ASSERT_TRUE(upsertFont(db(), QString::fromLatin1(name), QStringLiteral("/f/") + QString::fromLatin1(name)));
    // In the order of insertion, and so also the sort key for the expected lists below, which the
    // cases may give in any order.
    const QStringList all{QStringLiteral("DejaVuSans"), QStringLiteral("DejaVuSerif-Bold"),
                          QStringLiteral("LiberationMono"), QStringLiteral("Foo_Bar"), QStringLiteral("Nimbus%Sans")};
    // Each field is text as typed. Blanks around it are dropped and case is ignored: "  SANS\n"
    // finds both DejaVuSans and Nimbus%Sans, and a field of blanks alone finds everything.
    const struct {
        const char *field;
        QStringList expected;
    } cases[] = {
        {"", all},
        {"   ", all},
        {" \t\n", all},
        {"dej", {QStringLiteral("DejaVuSans"), QStringLiteral("DejaVuSerif-Bold")}},
        {"  SANS\n", {QStringLiteral("DejaVuSans"), QStringLiteral("Nimbus%Sans")}},
        {"-bold", {QStringLiteral("DejaVuSerif-Bold")}},
        // The catalogue has always let "%" and "_" stand for any text and any one character.
        {"%", all},
        {"v_s", {QStringLiteral("DejaVuSans"), QStringLiteral("DejaVuSerif-Bold")}},
        {"zzz", {}},
        // Quotes are part of the value, never of the statement.
        {"' OR 1=1 --", {}},
    };
    for (const auto &c : cases) {
        const QString search = searchString(QString::fromLatin1(c.field));
        // The condition is empty exactly when the search is, so a blank field leaves the whole
        // table to be read.
        EXPECT_EQ(whereQueryString(search).isEmpty(), search.isEmpty()) << c.field;
        // The count and the window are separate reads that must agree; a window of 300 is wide
        // enough to hold all five fonts.
        EXPECT_EQ(catalogue().countFonts(search), c.expected.size()) << c.field;
        QStringList window;
        for (const QVariantMap &row : catalogue().fontsWindow(search, 0, 300))
            window << row.value(QStringLiteral("postScriptName")).toString();
        QStringList expected = c.expected;
        // Windows run in the order the fonts were added.
        std::sort(expected.begin(), expected.end(), [&](const QString &a, const QString &b) { return all.indexOf(a) < all.indexOf(b); });
        EXPECT_EQ(window, expected) << c.field;
    }
}

TEST_F(CatalogTest, AWindowHoldsItsRowsFromItsStartWithTheirThreeColumns)
{
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(upsertFont(db(), QStringLiteral("Font%1").arg(i), QStringLiteral("/f/%1.otf").arg(i)));
    // Leaves a gap in the ids, so that counting rows and counting ids give different answers. The
    // rows left are Font0, Font1, Font2, Font4 and so on; skipping two and taking three gives
    // Font2, Font4 and Font5.
    ASSERT_TRUE(db().executeUpdate(QStringLiteral("DELETE FROM fonts WHERE postScriptName = 'Font3'")));
    const QList<QVariantMap> window = catalogue().fontsWindow(QString(), 2, 3);
    ASSERT_EQ(window.size(), 3);
    EXPECT_EQ(window[0].value(QStringLiteral("postScriptName")).toString(), QStringLiteral("Font2"));
    EXPECT_EQ(window[1].value(QStringLiteral("postScriptName")).toString(), QStringLiteral("Font4"));
    EXPECT_EQ(window[2].value(QStringLiteral("filePath")).toString(), QStringLiteral("/f/5.otf"));
    EXPECT_EQ(window[2].value(QStringLiteral("collectedCount")).toInt(), 0);
    // A QVariantMap keeps its keys sorted, so this is alphabetical and not the order of the
    // query's columns. The id is not among them.
    EXPECT_EQ(window[0].keys(), QStringList({QStringLiteral("collectedCount"), QStringLiteral("filePath"),
                                             QStringLiteral("postScriptName")}));
    // A start beyond the nine rows left is no error, just an empty window.
    EXPECT_TRUE(catalogue().fontsWindow(QString(), 20, 300).isEmpty());
}

} // namespace
