/*
 * Drives the font catalogue's panel through KSAssetsCatalogServer, over a database in a temporary
 * folder. A test first calls prepare() to fill that database, then scannedCatalogue() to build a
 * server and wait for its scan, and then shows the panel and reads rows and cells back through the
 * table's model. The order matters, since the scan works from the folders and fonts saved before
 * the server opens the file. The later cases leave this path: one has no database, one reaches the
 * shared catalogue through the Help menu, and one lists the machine's own fonts.
 */
#include "app/AppController.h"
#include "app/KSAssetsCatalogServer.h"
#include "app/catalog/AssetsDatabase.h"
#include "tests/fixtures/fonts/FontFixture.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TestSupport.h"
#include "platform/core/Bundle.h"
#include "platform/core/Defaults.h"
#include "platform/ui/StandardMenus.h"
#include "widgets/Toolbar.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace kestora;
using namespace kestora::test;
using namespace kestora::test::fonts;

namespace {

// Fixture for the panel's tests. Whatever opens the database here, be it the setup code, the
// server or a second connection, goes through location(), which is how they all meet in the same
// file.
class CatalogPanelTest : public TempDirTest {
protected:
    KSAssetsCatalogServer::Location location() const { return {path(QStringLiteral("support")), path(QStringLiteral("home"))}; }

    // A catalogue file whose saved folders are the given ones, before the catalogue first opens it.
    void prepare(const QList<std::pair<QString, QString>> &folders, int extraRows = 0)
    {
        catalog::AssetsDatabase setup(location().applicationSupportFolder, location().homeFolder);
        platform::Database *db = setup.database();
        // An ASSERT in a helper leaves only the helper, not the test that called it. The failure
        // is still recorded, but the test goes on with a half-prepared catalogue.
        ASSERT_NE(db, nullptr);
        // Folders already in the table would be scanned as well and add fonts the tests do not
        // count on.
        ASSERT_TRUE(db->executeUpdate(QStringLiteral("DELETE FROM font_directories")));
        for (const auto &[folder, recurse] : folders)
            ASSERT_TRUE(db->executeUpdate(
                QStringLiteral("INSERT INTO font_directories (directoryPath, recurse) VALUES (?, ?)"), {folder, recurse}));
        // The generated rows name a file that exists, or the first scan would remove them.
        ASSERT_TRUE(writeFile(path(QStringLiteral("gen.otf")), {}));
        // One transaction around all the generated rows, up to 2000 of them, instead of one for
        // each.
        ASSERT_TRUE(db->executeStatements(QStringLiteral("BEGIN")));
        // The number is padded to five digits so that sorting by name is also sorting by number:
        // row 1999 is Generated01999-Regular. Unpadded, "10" would sort before "2".
        for (int i = 0; i < extraRows; ++i)
            ASSERT_TRUE(catalog::upsertFont(*db, QStringLiteral("Generated%1-Regular").arg(i, 5, 10, QLatin1Char('0')),
                                            path(QStringLiteral("gen.otf"))));
        ASSERT_TRUE(db->executeStatements(QStringLiteral("COMMIT")));
    }

    // A catalogue whose first scan has finished.
    std::unique_ptr<KSAssetsCatalogServer> scannedCatalogue()
    {
        auto server = std::make_unique<KSAssetsCatalogServer>(location());
        bool finished = false;
        // Connected only after construction, so a scan that ended earlier would not be seen here;
        // the waits below therefore also look at isScanning().
        QObject::connect(server.get(), &KSAssetsCatalogServer::scanFinished, [&] { finished = true; });
        processEventsUntil([&] { return finished || !server->isScanning(); }, 30000);
        // The scan can be over before its signal has been delivered. This gives the signal up to
        // one more second, so that the panel does not change under a test that has already started
        // reading rows.
        processEventsUntil([&] { return finished; }, 1000);
        // EXPECT rather than ASSERT, since ASSERT needs a function returning void.
        EXPECT_FALSE(server->isScanning());
        return server;
    }

    // Asks the model directly, so a cell can be read whether or not its row is scrolled into view.
    // Column 0 is the font's name and column 1 its file.
    static QString cell(KSAssetsCatalogServer &server, int row, int column)
    {
        QAbstractItemModel *model = server.tableView()->model();
        return model->data(model->index(row, column)).toString();
    }
    static int rows(KSAssetsCatalogServer &server) { return server.tableView()->model()->rowCount(); }

    void TearDown() override
    {
        // Windows of one case must not be caught in the next one's screenshot.
        QCoreApplication::processEvents();
    }
};

TEST_F(CatalogPanelTest, ThePanelListsTheScannedFontsAndSearchesThem)
{
    for (const QString &font : {urwOpenType(QStringLiteral("StandardSymbolsPS")), urwOpenType(QStringLiteral("D050000L"))})
        KESTORA_REQUIRE_FONT_FILE(font);
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("fonts"))));
    // The copies get file names unlike the font names, so the names expected below can only have
    // been read from inside the fonts.
    ASSERT_TRUE(QFile::copy(urwOpenType(QStringLiteral("StandardSymbolsPS")), path(QStringLiteral("fonts/Symbol.otf"))));
    ASSERT_TRUE(QFile::copy(urwOpenType(QStringLiteral("D050000L")), path(QStringLiteral("fonts/Dingbats.otf"))));
    // The "F" goes into the recurse column; both fonts lie directly in the folder, so nothing
    // below it is needed.
    prepare({{path(QStringLiteral("fonts")), QStringLiteral("F")}});

    std::unique_ptr<KSAssetsCatalogServer> server = scannedCatalogue();
    server->show();
    ASSERT_TRUE(server->panel() && server->panel()->isVisible());
    ASSERT_EQ(rows(*server), 2);
    // D050000L comes first although it was copied second: the rows are ordered, not listed as they
    // were added.
    EXPECT_EQ(cell(*server, 0, 0), QStringLiteral("D050000L"));
    EXPECT_EQ(cell(*server, 0, 1), path(QStringLiteral("fonts/Dingbats.otf")));
    EXPECT_EQ(cell(*server, 0, 2), QStringLiteral("0"));
    EXPECT_EQ(cell(*server, 1, 0), QStringLiteral("StandardSymbolsPS"));

    // The search takes effect as soon as the text changes. Spaces at the ends are dropped, and
    // "symbol" matches inside "StandardSymbolsPS" regardless of case.
    server->searchField()->setText(QStringLiteral("  symbol "));
    EXPECT_EQ(server->searchString(), QStringLiteral("symbol"));
    ASSERT_EQ(rows(*server), 1);
    EXPECT_EQ(cell(*server, 0, 0), QStringLiteral("StandardSymbolsPS"));
    server->searchField()->setText(QStringLiteral("nothing like it"));
    EXPECT_EQ(rows(*server), 0);
    server->searchField()->clear();
    EXPECT_EQ(rows(*server), 2);
}

TEST_F(CatalogPanelTest, TheRowCountIsTheOneTakenAtTheLastReload)
{
    prepare({});
    std::unique_ptr<KSAssetsCatalogServer> server = scannedCatalogue();
    server->show();
    ASSERT_EQ(rows(*server), 0);

    // Another connection adds a font; the table goes on with its count until it reloads.
    {
        // The inner block ends this second connection before the panel is asked again.
        catalog::AssetsDatabase other(location().applicationSupportFolder, location().homeFolder);
        // The file need not exist, as no scan runs after this point that could drop the row.
        ASSERT_TRUE(catalog::upsertFont(*other.database(), QStringLiteral("Late"), QStringLiteral("/late.otf")));
    }
    EXPECT_EQ(rows(*server), 0);
    // The model and the server must give the same old count, or the view would ask for rows the
    // server does not know of.
    EXPECT_EQ(server->numberOfRows(), 0);
    // Runs the search again and with it takes a new count, which is what makes the late row
    // appear.
    server->updateSearch();
    ASSERT_EQ(rows(*server), 1);
    EXPECT_EQ(cell(*server, 0, 0), QStringLiteral("Late"));
}

TEST_F(CatalogPanelTest, ScrollingPagesThroughManyRowsInWindows)
{
    prepare({}, 2000);
    std::unique_ptr<KSAssetsCatalogServer> server = scannedCatalogue();
    server->show();
    ASSERT_EQ(rows(*server), 2000);
    QTableView *table = server->tableView();
    table->scrollToBottom();
    // Scrolling alone does not fetch; the pending events let the view repaint and ask for the rows
    // it now shows.
    QCoreApplication::processEvents();
    EXPECT_EQ(cell(*server, 1999, 0), QStringLiteral("Generated01999-Regular"));
    // A window is 300 rows long, so one that holds row 1999 cannot start before 1999 - 299 = 1700.
    // A start of 0 would mean the whole table had been loaded.
    EXPECT_GT(server->resultsRange().location(), 1000u) << "the window follows the view, it is not the whole table";
    table->scrollToTop();
    QCoreApplication::processEvents();
    EXPECT_EQ(cell(*server, 0, 0), QStringLiteral("Generated00000-Regular"));
    EXPECT_EQ(server->resultsRange().location(), 0u);
}

TEST_F(CatalogPanelTest, TheInfoItemAndItsButtonAreEnabledOnlyWhileARowIsSelected)
{
    prepare({}, 3);
    std::unique_ptr<KSAssetsCatalogServer> server = scannedCatalogue();
    server->show();
    ToolbarItem *info = server->visibleToolbarItemWithIdentifier(QStringLiteral("info"));
    ASSERT_NE(info, nullptr);
    // An identifier the toolbar does not have gives null, not some other item.
    EXPECT_EQ(server->visibleToolbarItemWithIdentifier(QStringLiteral("other")), nullptr);
    EXPECT_FALSE(info->isEnabled());
    EXPECT_FALSE(server->toolbarInfoButton()->isEnabled());
    EXPECT_EQ(server->validateToolbarItem(*info), false);

    // No events are processed in between: the item and its button must follow the selection
    // directly.
    server->tableView()->selectRow(1);
    EXPECT_TRUE(info->isEnabled());
    EXPECT_TRUE(server->toolbarInfoButton()->isEnabled());
    EXPECT_EQ(server->validateToolbarItem(*info), true);
    ToolbarItem other(QStringLiteral("other"));
    // A row is selected at this point, so the refusal comes from the identifier alone.
    EXPECT_EQ(server->validateToolbarItem(other), false);
    // The toolbar's own pass agrees with the catalogue.
    server->toolbar()->validateVisibleItems();
    EXPECT_TRUE(info->isEnabled());

    server->tableView()->clearSelection();
    EXPECT_FALSE(info->isEnabled());
    EXPECT_FALSE(server->toolbarInfoButton()->isEnabled());
    server->toolbar()->validateVisibleItems();
    EXPECT_FALSE(info->isEnabled());
}

TEST_F(CatalogPanelTest, HidingKeepsThePanelAndClosingForgetsIt)
{
    prepare({}, 3);
    std::unique_ptr<KSAssetsCatalogServer> server = scannedCatalogue();
    server->show();
    // Of the three generated names only Generated00001-Regular contains "0001", so a filter that
    // survived close() would leave one row instead of the three expected at the end.
    server->searchField()->setText(QStringLiteral("0001"));
    // Kept to show that hide() and show() reuse the same window. It is not used after close(),
    // when the panel is gone.
    QMainWindow *panel = server->panel();
    server->hide();
    EXPECT_FALSE(panel->isVisible());
    server->show();
    EXPECT_EQ(server->panel(), panel);
    EXPECT_EQ(server->searchField()->text(), QStringLiteral("0001"));

    server->close();
    EXPECT_EQ(server->panel(), nullptr);
    EXPECT_EQ(server->tableView(), nullptr);
    EXPECT_TRUE(server->searchString().isEmpty());
    server->show();
    // show() builds a new panel after close(), with an empty search field and the full list.
    ASSERT_NE(server->panel(), nullptr);
    EXPECT_TRUE(server->searchField()->text().isEmpty());
    EXPECT_EQ(rows(*server), 3);
}

TEST_F(CatalogPanelTest, WithoutADatabaseThePanelIsEmpty)
{
    // Built directly instead of through scannedCatalogue(): with no support folder there is no
    // database and no scan to wait for, yet the panel must still open, search and close.
    KSAssetsCatalogServer server({QString(), path(QStringLiteral("home"))});
    EXPECT_FALSE(server.isScanning());
    server.show();
    EXPECT_EQ(rows(server), 0);
    server.searchField()->setText(QStringLiteral("a"));
    EXPECT_EQ(rows(server), 0);
    server.close();
}

// Sets an environment variable for the life of the object.
class ScopedEnvironment {
public:
    // The old state is read in the initialisers, before the body overwrites it. The change holds
    // for the whole process, not just for the object that asked for it.
    ScopedEnvironment(const char *name, const QString &value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        qputenv(name, QFile::encodeName(value));
    }
    ~ScopedEnvironment()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the string literals used here
    // do.
    const char *m_name;
    // Tells a variable that was unset from one set to an empty value, so that the destructor
    // removes the first and restores the second.
    bool m_had;
    QByteArray m_old;
};

TEST_F(CatalogPanelTest, TheHelpMenuOpensTheSharedCatalogueInTheUsersDataFolder)
{
    // Set before anything asks for the shared catalogue, which finds its folders through these
    // variables. Being declared first, they are also restored last, after the controller is gone.
    const ScopedEnvironment dataHome("XDG_DATA_HOME", location().applicationSupportFolder);
    const ScopedEnvironment home("HOME", location().homeFolder);
    prepare({}, 2);
    platform::Defaults defaults(path(QStringLiteral("d.ini")));
    const platform::Bundle bundle(QVariantMap{{QStringLiteral("CFBundleShortVersionString"), QStringLiteral("3.0")}},
                                  QStringLiteral(":/"));
    AppController controller(defaults, bundle);
    platform::MenuBarSpec menus{{QStringLiteral("edit"), QStringLiteral("Edit"), {}},
                                {QStringLiteral("help"), QStringLiteral("Help"), {}}};
    controller.addMenuCommands(menus);
    // Points into menus, so that list must not change before the command is triggered.
    const platform::MenuCommand *command = nullptr;
    for (const platform::MenuCommand &c : platform::findMenu(menus, QStringLiteral("help"))->commands) {
        if (c.id == QLatin1String("showFontCatalog"))
            command = &c;
    }
    ASSERT_NE(command, nullptr);
    // A command without an isEnabled function counts as enabled.
    EXPECT_TRUE(!command->isEnabled || command->isEnabled());
    command->trigger();

    KSAssetsCatalogServer &shared = KSAssetsCatalogServer::catalogServer();
    EXPECT_EQ(shared.databasePath(), catalog::databasePath(location().applicationSupportFolder));
    ASSERT_TRUE(shared.panel() && shared.panel()->isVisible());
    EXPECT_EQ(&KSAssetsCatalogServer::catalogServer(), &shared) << "one shared catalogue";
    processEventsUntil([&] { return !shared.isScanning(); }, 30000);
    // The panel was opened while the scan could still be running, so its rows may arrive a little
    // after the scan ends.
    processEventsUntil([&] { return rows(shared) == 2; }, 2000);
    EXPECT_EQ(rows(shared), 2);
    // What the program does at its end: the scan is stopped and waited for, the panel goes.
    KSAssetsCatalogServer::invalidateSharedCatalog();
    // Looks at all top-level widgets because the reference to the shared catalogue may not be used
    // once it has been invalidated.
    const QWidgetList windows = QApplication::topLevelWidgets();
    EXPECT_TRUE(std::none_of(windows.cbegin(), windows.cend(), [](QWidget *w) { return w->isVisible(); }));
}

// The machine's own fonts, as a user's first look at the catalogue shows them.
TEST_F(CatalogPanelTest, TheSystemFontsInThePanel)
{
    if (!QFileInfo(QStringLiteral("/usr/share/fonts")).isDir())
        GTEST_SKIP() << "no /usr/share/fonts on this machine";
    // "T" asks for the folders below as well, where system fonts usually lie.
    prepare({{QStringLiteral("/usr/share/fonts/"), QStringLiteral("T")}});
    std::unique_ptr<KSAssetsCatalogServer> server = scannedCatalogue();
    server->show();
    server->panel()->resize(760, 460);
    server->panel()->move(40, 40);
    const int all = rows(*server);
    ASSERT_GT(all, 0) << "the fonts of /usr/share/fonts are catalogued";
    for (int row = 0; row < all; ++row)
        ASSERT_TRUE(cell(*server, row, 1).startsWith(QStringLiteral("/usr/share/fonts/"))) << row;
    snapshot(QStringLiteral("catalogue-all"));

    server->searchField()->setText(QStringLiteral("Sans"));
    const int sans = rows(*server);
    EXPECT_GT(sans, 0);
    // A strict drop shows that the search really filtered; it needs at least one installed font
    // without "Sans" in its name.
    EXPECT_LT(sans, all);
    for (int row = 0; row < sans; ++row)
        EXPECT_TRUE(cell(*server, row, 0).contains(QStringLiteral("sans"), Qt::CaseInsensitive)) << row;
    server->tableView()->selectRow(1);
    snapshot(QStringLiteral("catalogue-search-selected"));
    server->close();
}

} // namespace
