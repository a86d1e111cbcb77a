/*
 * Keeps the font catalogue's database, the worker that scans font folders into it, and the panel
 * that searches and lists the result. Construction starts a scan at once, with or without a panel.
 * The table's cells are read through m_results, a window of rows filled from the database, so a
 * finished scan or a changed search must invalidate that window before the table reloads. The
 * panel is built by the first show(), survives hide() and is destroyed by close().
 */
#include "app/KSAssetsCatalogServer.h"

#include "app/AssetsCatalogTableModel.h"
#include "platform/core/Localization.h"
#include "platform/core/MainThread.h"
#include "ui_AssetsCatalog.h"
#include "widgets/Toolbar.h"
#include "widgets/VDToolbarItem.h"

#include <QDir>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTableView>

using namespace kestora;

class AssetsCatalogToolbarDelegate : public ToolbarDelegate {
public:
    QStringList toolbarDefaultItemIdentifiers(Toolbar &) const override
    {
        // The flexible space comes first and pushes the Info item to the far end.
        return {ToolbarItem::FlexibleSpaceItemIdentifier, KSAssetsCatalogServer::InfoItemIdentifier};
    }
    QStringList toolbarAllowedItemIdentifiers(Toolbar &) const override
    {
        return {KSAssetsCatalogServer::InfoItemIdentifier, ToolbarItem::FlexibleSpaceItemIdentifier};
    }
};

namespace {

const QString ShowInfoAction = QStringLiteral("showInfo:");

std::unique_ptr<KSAssetsCatalogServer> &sharedCatalog()
{
    // A local static reached through one function, so catalogServer() can fill the pointer and
    // invalidateSharedCatalog() can empty it.
    static std::unique_ptr<KSAssetsCatalogServer> shared;
    return shared;
}

} // namespace

KSAssetsCatalogServer::Location KSAssetsCatalogServer::defaultLocation()
{
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    return {catalog::applicationSupportFolder(environment), environment.value(QStringLiteral("HOME"))};
}

KSAssetsCatalogServer &KSAssetsCatalogServer::catalogServer()
{
    // Bound by reference so that the assignment fills the shared pointer itself. The object
    // returned stays valid until invalidateSharedCatalog(); the next call after that builds a new
    // catalogue, which scans again.
    std::unique_ptr<KSAssetsCatalogServer> &shared = sharedCatalog();
    if (!shared)
        shared = std::make_unique<KSAssetsCatalogServer>(defaultLocation());
    return *shared;
}

void KSAssetsCatalogServer::invalidateSharedCatalog()
{
    sharedCatalog().reset();
}

KSAssetsCatalogServer::KSAssetsCatalogServer(Location location, QObject *parent)
    : QObject(parent)
    , m_database(std::move(location.applicationSupportFolder), std::move(location.homeFolder))
{
    database();
    scanSavedDirectories();
}

KSAssetsCatalogServer::~KSAssetsCatalogServer()
{
    // The scan ends before any connection closes, and its last call to this object is dropped
    // with the object.
    stopScanning();
    // The worker is destroyed once its scan has ended, then the panel; the toolbar delegate is a
    // member and so outlives the toolbar that points to it.
    m_scanner.reset();
    delete m_panel;
}

void KSAssetsCatalogServer::scanSavedDirectories()
{
    if (!database())
        return;
    // The worker receives the database's path rather than this object's database, and is kept for
    // later scans.
    if (!m_scanner)
        m_scanner = std::make_unique<catalog::CatalogScanWorker>(m_database.path());
    // Handed over as every task to the main thread is, so that what the scan wrote is seen
    // there; the destructor waits for the scan, so the panel is still there when it ends.
    QPointer<KSAssetsCatalogServer> self(this);
    // The guarded pointer is tested inside the posted task, not when the scan ends, because the
    // catalogue may be destroyed while the task waits in the queue.
    m_scanner->start([self](const catalog::ScanReport &) {
        kestora::platform::MainThread::later([self] {
            if (self)
                self->scanDidFinish();
        });
    });
    showScanState();
}

void KSAssetsCatalogServer::stopScanning()
{
    if (!m_scanner)
        return;
    // The request alone does not end the scan; wait() blocks the caller until it has.
    m_scanner->requestStop();
    m_scanner->wait();
}

void KSAssetsCatalogServer::scanDidFinish()
{
    m_results.invalidate();
    reloadTable();
    showScanState();
    // Resetting the model clears the selection without a selectionChanged signal, so the Info
    // controls have to be refreshed by hand.
    updateRowUI();
    emit scanFinished();
}

// ---- the panel

void KSAssetsCatalogServer::loadPanel()
{
    // The window has no parent, so this object must delete it, in close() or in the destructor.
    // The model and the toolbar are its children and go with it.
    m_panel = new QMainWindow;
    m_ui = std::make_unique<Ui::AssetsCatalog>();
    m_ui->setupUi(m_panel);
    m_panel->setWindowTitle(platform::localizedString("Font Catalog"));
    m_ui->searchField->setPlaceholderText(platform::localizedString("Search"));
    m_ui->toolbarInfoButton->setText(platform::localizedString("Info"));

    m_model = new AssetsCatalogTableModel([this](quint64 row) { return resultForRow(row); }, m_panel);
    m_ui->tableView->setModel(m_model);
    QTableView *table = m_ui->tableView;
    table->verticalHeader()->hide();
    // Row height follows the font with 6 pixels to spare: a font height of 17 gives rows of 23.
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    table->horizontalHeader()->setHighlightSections(false);
    // Long paths give way in their middle, where the folders repeat, so that the name and the
    // count stay in view.
    table->setTextElideMode(Qt::ElideMiddle);
    // setModel() gives the view a new selection model, so this connection has to come after it.
    connect(m_ui->tableView->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { updateRowUI(); });
    connect(m_ui->searchField, &QLineEdit::textChanged, this, [this] { updateSearch(); });
    connect(m_ui->toolbarInfoButton, &QPushButton::clicked, this, [this] { showInfo(); });

    m_toolbarDelegate = std::make_unique<AssetsCatalogToolbarDelegate>();
    m_toolbar = new Toolbar(QStringLiteral("AssetsCatalogToolbar"), m_panel);
    m_toolbar->setDelegate(m_toolbarDelegate.get());
    auto *info = new VDButtonToolbarItem(InfoItemIdentifier);
    info->setLabel(platform::localizedString("Info"));
    info->setToolTip(platform::localizedString("Show information about the selected font"));
    info->setImage(QIcon(QStringLiteral(":/images/ToolbarInfo.png")));
    info->setAction(ShowInfoAction);
    info->setTarget(this);
    // The item is registered before the configuration is loaded, since the layouts name it only by
    // its identifier.
    m_toolbar->registerItem(info);
    m_toolbar->loadConfiguration();

    m_results.invalidate();
    reloadTable();
    showScanState();
}

void KSAssetsCatalogServer::show()
{
    if (!m_panel)
        loadPanel();
    m_panel->show();
    m_panel->raise();
    m_panel->activateWindow();
    // Only the rows in view are measured, so this reads one window at most; the path column
    // then takes the width that is left.
    QHeaderView *header = m_ui->tableView->horizontalHeader();
    // An earlier show() left the path column on Stretch; going back to Interactive lets each
    // column be sized to its contents before column 1, the path, is stretched again.
    header->setSectionResizeMode(QHeaderView::Interactive);
    m_ui->tableView->resizeColumnsToContents();
    header->setSectionResizeMode(1, QHeaderView::Stretch);
    updateRowUI();
}

void KSAssetsCatalogServer::hide()
{
    if (m_panel)
        m_panel->close();
}

void KSAssetsCatalogServer::close()
{
    if (!m_panel)
        return;
    m_panel->close();
    // The toolbar goes with the window; its delegate after it.
    delete m_panel;
    // The toolbar and model died with the window, so their pointers are cleared. Resetting m_ui
    // makes the widget accessors return null again, as before the first show().
    m_toolbar = nullptr;
    m_model = nullptr;
    m_ui.reset();
    m_toolbarDelegate.reset();
}

QPushButton *KSAssetsCatalogServer::toolbarInfoButton() const
{
    return m_ui ? m_ui->toolbarInfoButton : nullptr;
}

QLineEdit *KSAssetsCatalogServer::searchField() const
{
    return m_ui ? m_ui->searchField : nullptr;
}

QTableView *KSAssetsCatalogServer::tableView() const
{
    return m_ui ? m_ui->tableView : nullptr;
}

ToolbarItem *KSAssetsCatalogServer::visibleToolbarItemWithIdentifier(const QString &identifier) const
{
    if (!m_toolbar)
        return nullptr;
    // Only items currently shown are searched, so an item absent from the present layout gives
    // null even though it is registered.
    for (ToolbarItem *item : m_toolbar->visibleItems()) {
        if (item->itemIdentifier() == identifier)
            return item;
    }
    return nullptr;
}

bool KSAssetsCatalogServer::hasSelectedRow() const
{
    const QTableView *table = tableView();
    return table && table->selectionModel() && table->selectionModel()->hasSelection();
}

void KSAssetsCatalogServer::updateRowUI()
{
    ToolbarItem *info = visibleToolbarItemWithIdentifier(InfoItemIdentifier);
    if (!info)
        return;
    const bool enabled = hasSelectedRow();
    info->setEnabled(enabled);
    if (QPushButton *button = toolbarInfoButton())
        button->setEnabled(enabled);
}

void KSAssetsCatalogServer::showScanState()
{
    // The text is cleared when no scan runs. Before the panel exists there is no label to set;
    // loadPanel() calls this again once there is.
    if (m_ui)
        m_ui->statusLabel->setText(isScanning() ? platform::localizedString("Scanning font folders…") : QString());
}

// ---- search and table

QString KSAssetsCatalogServer::searchString() const
{
    const QLineEdit *field = searchField();
    return field ? catalog::searchString(field->text()) : QString();
}

// The search text is read at the time of each fetch and is not stored with the rows. Rows fetched
// under one search would mix with those of another if the window were not invalidated when the
// text changes.
std::optional<QVariantMap> KSAssetsCatalogServer::resultForRow(quint64 row)
{
    return m_results.resultForRow(row, [this](quint64 start, quint64 length) {
        return m_database.fontsWindow(querySearchString(), qint64(start), qint64(length));
    });
}

void KSAssetsCatalogServer::reloadTable()
{
    // Without a panel no count is made; loadPanel() reloads when it creates the model. The count
    // uses the same search text as resultForRow(), so row numbers and rows agree.
    if (!m_model)
        return;
    m_rowCount = m_database.countFonts(querySearchString());
    m_model->reload(m_rowCount);
}

void KSAssetsCatalogServer::updateSearch()
{
    // The old rows go first, as the view may ask for cells as soon as the model is reset; the
    // button state comes last, when the selection is gone.
    m_results.invalidate();
    reloadTable();
    updateRowUI();
}

// ---- toolbar target

bool KSAssetsCatalogServer::respondsToAction(const QString &action) const
{
    return action == ShowInfoAction;
}

void KSAssetsCatalogServer::performAction(const QString &action, ToolbarItem &)
{
    // The toolbar item arrives here by action name, while the form's own button calls showInfo()
    // directly.
    if (action == ShowInfoAction)
        showInfo();
}

std::optional<bool> KSAssetsCatalogServer::validateToolbarItem(ToolbarItem &item)
{
    // The answer is a definite yes or no, never an empty optional: the Info item needs a selected
    // row, and other identifiers get false.
    return item.itemIdentifier() == InfoItemIdentifier && hasSelectedRow();
}
