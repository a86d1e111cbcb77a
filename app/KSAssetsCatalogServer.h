#pragma once

// The font catalogue: a database of the font files found in the saved folders, and the panel
// that lists and searches it. One shared catalogue exists, made on first use; making it opens
// the database and starts the scan of the saved folders on a worker thread of its own (the
// panel shows the scan's fonts once it has committed). The panel's table pages through the rows
// in windows of 300 and never reads the whole table; its search field narrows it to the fonts
// whose PostScript name holds the search. Failures go to the log only.
//
// The catalogue is the target of the panel's "info" toolbar item, which is enabled only while
// a row is selected, as is the button that mirrors it.

#include "app/catalog/AssetsDatabase.h"
#include "app/catalog/CatalogScanWorker.h"
#include "app/catalog/ResultsWindow.h"
#include "widgets/ToolbarItem.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

class AssetsCatalogTableModel;
class AssetsCatalogToolbarDelegate;
class QLabel;
class QLineEdit;
class QMainWindow;
class QPushButton;
class QTableView;
class Toolbar;

namespace Ui {
class AssetsCatalog;
}

class KSAssetsCatalogServer : public QObject, public ToolbarItemTarget {
    Q_OBJECT

public:
    static constexpr QLatin1String InfoItemIdentifier{"info"};

    struct Location {
        QString applicationSupportFolder; // null: none, so no database
        QString homeFolder;
    };
    // The user's folders, from the process environment.
    static Location defaultLocation();

    // The shared catalogue, made on first use (main thread only).
    static KSAssetsCatalogServer &catalogServer();
    // Stops the shared catalogue's scan after the file it reads, waits for it, and lets the
    // catalogue go with its connection. For the end of the program.
    static void invalidateSharedCatalog();

    // Opens the database and starts the scan of the saved folders.
    explicit KSAssetsCatalogServer(Location location, QObject *parent = nullptr);
    ~KSAssetsCatalogServer() override;

    // ---- the panel
    void show();
    void hide();
    void close();
    void showInfo() {}
    ToolbarItem *visibleToolbarItemWithIdentifier(const QString &identifier) const;
    void updateRowUI();

    QMainWindow *panel() const { return m_panel; }
    QPushButton *toolbarInfoButton() const;
    QLineEdit *searchField() const;
    QTableView *tableView() const;
    Toolbar *toolbar() const { return m_toolbar; }

    // ---- the database and the scan
    kestora::platform::Database *database() { return m_database.database(); }
    void invalidateDatabase() { m_database.invalidateDatabase(); }
    const QString &databasePath() const { return m_database.path(); }
    void scanSavedDirectories();
    bool isScanning() const { return m_scanner && m_scanner->isRunning(); }
    // Stops a running scan after its current file and waits for it.
    void stopScanning();

    // ---- search and table
    QString searchString() const;
    QString querySearchString() const { return searchString(); }
    QString whereQueryString() const { return kestora::catalog::whereQueryString(searchString()); }
    std::optional<QVariantMap> resultForRow(quint64 row);
    // The number of matching fonts as counted when the table was last reloaded.
    qint64 numberOfRows() const { return m_rowCount; }
    const kestora::catalog::ResultsWindow &resultsRange() const { return m_results; }
    // The search field's action: drops the row window and reloads the table.
    void updateSearch();

    // ---- ToolbarItemTarget
    bool respondsToAction(const QString &action) const override;
    void performAction(const QString &action, ToolbarItem &sender) override;
    std::optional<bool> validateToolbarItem(ToolbarItem &item) override;

signals:
    // The scan has committed (or failed) and the table shows what it found.
    void scanFinished();

private:
    void loadPanel();
    void reloadTable();
    void scanDidFinish();
    void showScanState();
    bool hasSelectedRow() const;

    kestora::catalog::AssetsDatabase m_database;
    std::unique_ptr<kestora::catalog::CatalogScanWorker> m_scanner;
    kestora::catalog::ResultsWindow m_results;
    qint64 m_rowCount = 0;

    QPointer<QMainWindow> m_panel;
    std::unique_ptr<Ui::AssetsCatalog> m_ui;
    AssetsCatalogTableModel *m_model = nullptr;
    Toolbar *m_toolbar = nullptr;
    std::unique_ptr<AssetsCatalogToolbarDelegate> m_toolbarDelegate;
};
