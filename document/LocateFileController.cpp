/*
 * Runs a sheet that steps through document entries whose files are missing, searches for each one
 * shown and offers the hits for the user to pick from. showWithDocFiles builds the window,
 * setDocFiles keeps the entries that are still missing, and setMissingDocFileIndex makes one
 * current and starts its search if it has none. The search's signals lead through updateData to
 * reloadResults, which copies the hits into the table's model. A picked path goes to the delegate,
 * and reloadData then filters the list again, so a found entry drops out. Every end passes through
 * endSheet, which deletes the controller later.
 */
#include "document/LocateFileController.h"

#include "document/KSQLController.h"
#include "document/QuickLookPictures.h"
#include "model/KSDocFileConstants.h"
#include "model/KSDocFileFunctions.h"
#include "platform/core/Defaults.h"
#include "platform/core/Localization.h"
#include "platform/files/FileSearch.h"
#include "platform/ui/Workspace.h"
#include "widgets/KSPathAndInfoTextCell.h"
#include "widgets/KSPreviewPanel.h"
#include "widgets/SegmentedControl.h"

#include "ui_LocateFile.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QTimer>

using kestora::platform::FileSearch;
using kestora::platform::localizedString;

namespace {

const QString kDefaultScopesKey = QStringLiteral("Locate File Default Search Scopes");
constexpr int kDeferredSelectionMs = 50;

// The segment order is Home, Computer, Network. The labels in loadView, searchScopes,
// updateSearchScopeUI and the table in setSearchScopeWithSegment rely on the same order, so a
// change has to be made in all of them.
int segmentOfScope(LocateFileController::Scope scope)
{
    switch (scope) {
    case LocateFileController::Scope::Home:
        return 0;
    case LocateFileController::Scope::Computer:
        return 1;
    case LocateFileController::Scope::Network:
        return 2;
    }
    return 0;
}

bool pathExists(const QString &path)
{
    return !path.isEmpty() && QFileInfo::exists(path);
}

} // namespace

LocateFileController::Delegate::~Delegate() = default;

// The results table's rows: the current entry's hits as they were at the last reload. Re-pointing
// the entry drops its search while the delegate's questions are on screen; the rows keep showing
// the hits until the next reload instead of turning blank.
class LocateFileController::ResultsModel : public QAbstractTableModel {
public:
    explicit ResultsModel(LocateFileController &owner) : QAbstractTableModel(&owner), m_owner(owner) {}
    int rowCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : m_rows; }
    int columnCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        // The model's own count is the limit here, not the search's: hits that arrived since the
        // last reload have no path or icon stored yet.
        if (index.row() >= m_rows)
            return {};
        if (role == KSTableView::ItemRole || (role == Qt::DisplayRole && index.column() == 1))
            return m_paths[index.row()];
        if (role == Qt::DecorationRole && index.column() == 0)
            return m_icons[index.row()];
        return {};
    }
    // Hits of the same search only ever grow: they are added as rows, so the selection stays.
    void reload(const FileSearch *search)
    {
        // The count and the rows come from the owner's current search, while the argument only
        // tells whether it is still the same one. The caller therefore has to pass the current
        // search, as reloadResults does.
        const int rows = m_owner.numberOfRows();
        if (search && search == m_search && rows > m_rows) {
            // Going from 10 hits to 14 inserts rows 10 to 13. m_rows has to change between the
            // begin and end calls, because views ask for the new count once the insertion ends.
            beginInsertRows(QModelIndex(), m_rows, rows - 1);
            take(m_rows, rows);
            m_rows = rows;
            endInsertRows();
        } else if (search != m_search || rows != m_rows) {
            // Another search, or fewer hits than before, replaces everything, which also clears
            // the selection. The same search with an unchanged count falls through both branches
            // and leaves the table alone.
            beginResetModel();
            m_search = search;
            m_paths.clear();
            m_icons.clear();
            take(0, rows);
            m_rows = rows;
            endResetModel();
        }
    }

private:
    void take(int from, int to)
    {
        for (int row = from; row < to; ++row) {
            m_paths.append(m_owner.pathOfItemAtIndex(row));
            m_icons.append(m_owner.iconOfItemAtIndex(row));
        }
    }

    LocateFileController &m_owner;
    // Serves only as an identity to compare with and is not dereferenced, because the entry can
    // drop that search while its rows are still on screen.
    const FileSearch *m_search = nullptr;
    int m_rows = 0;
    QStringList m_paths;
    QVariantList m_icons;
};

// The sheet's window: Esc and the close button go through cancel, so the sheet always ends with
// one of the controller's codes.
class LocateFileController::Sheet : public QDialog {
public:
    Sheet(LocateFileController &owner, QWidget *parent) : QDialog(parent), m_owner(owner) {}
    void reject() override { m_owner.cancel(); }

protected:
    void closeEvent(QCloseEvent *event) override
    {
        // Ignoring the event keeps Qt from closing the window on its own; endSheet hides it once
        // the end code is set.
        event->ignore();
        m_owner.cancel();
    }

private:
    LocateFileController &m_owner;
};

LocateFileController::LocateFileController(Delegate *delegate, kestora::platform::Defaults *defaults, QObject *parent)
    : QObject(parent), m_delegate(delegate), m_defaults(defaults)
{
    m_services.startSearch = [](FileSearch &search) { return search.execute(); };
    m_services.chooseFile = [](QWidget *parentWindow, const QString &prompt, const QString &message,
                               const QStringList &filters) {
        QFileDialog panel(parentWindow, message);
        panel.setFileMode(QFileDialog::ExistingFile);
        panel.setLabelText(QFileDialog::Accept, prompt);
        panel.setNameFilters(filters);
        return panel.exec() == QDialog::Accepted && !panel.selectedFiles().isEmpty() ? panel.selectedFiles().first()
                                                                                      : QString();
    };
    m_services.reveal = [](const QString &path) { return kestora::platform::Workspace::revealInFileManager(path); };
    m_services.beep = [] { QApplication::beep(); };
}

LocateFileController::~LocateFileController()
{
    // The entries are shared and can outlive the controller, so their searches are dropped here.
    // That includes those of entries visited earlier, which endSheet does not stop.
    for (const KSDocFileRef &entry : m_missingDocFiles)
        if (entry)
            entry->invalidateQuery();
    delete m_window.data();
}

void LocateFileController::setServices(Services services)
{
    // Replaces the whole set, defaults included. A function left empty is allowed for: a search
    // then counts as not startable, no file can be chosen, revealing ends in the beep, and an
    // empty beep is silent.
    m_services = std::move(services);
}

// ---- showing and ending ---------------------------------------------------------------------

void LocateFileController::loadView()
{
    // Builds the sheet once; later calls keep the existing window with its widgets and
    // connections.
    if (m_window)
        return;
    auto *sheet = new Sheet(*this, nullptr);
    m_window = sheet;
    m_ui = std::make_unique<Ui::LocateFile>();
    auto *content = new QWidget(sheet);
    m_ui->setupUi(content);
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    sheet->resize(content->size());
    sheet->setMinimumSize(540, 400);
    sheet->setSizeGripEnabled(true);

    // Momentary, because the arrows are push actions: neither side stays selected after a click.
    // The scope control below keeps its selection, which searchScopes reads back.
    m_indexSegmented = new SegmentedControl(2, SegmentedControl::TrackingMode::Momentary);
    m_indexSegmented->setLabel(QStringLiteral("◀"), 0);
    m_indexSegmented->setLabel(QStringLiteral("▶"), 1);
    m_indexSegmented->setToolTip(localizedString("Previous missing file"), 0);
    m_indexSegmented->setToolTip(localizedString("Next missing file"), 1);
    auto *indexLayout = new QHBoxLayout(m_ui->missingDocFileIndexHolder);
    indexLayout->setContentsMargins(0, 0, 0, 0);
    indexLayout->addWidget(m_indexSegmented);
    connect(m_indexSegmented, &SegmentedControl::activated, this, &LocateFileController::setMissingDocFileIndexWithSegment);

    m_scopeSegmented = new SegmentedControl(3);
    m_scopeSegmented->setLabel(localizedString("Home"), 0);
    m_scopeSegmented->setLabel(localizedString("Computer"), 1);
    m_scopeSegmented->setLabel(localizedString("Network"), 2);
    m_scopeSegmented->setSelectedSegment(0);
    auto *scopeLayout = new QHBoxLayout(m_ui->searchScopeHolder);
    scopeLayout->setContentsMargins(0, 0, 0, 0);
    scopeLayout->addWidget(m_scopeSegmented);
    connect(m_scopeSegmented, &SegmentedControl::activated, this, &LocateFileController::setSearchScopeWithSegment);

    m_results = new ResultsModel(*this);
    KSTableView *table = m_ui->resultsTableView;
    table->setModel(m_results);
    table->setDelegate(this);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setShowGrid(false);
    table->verticalHeader()->hide();
    table->horizontalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    // Rows of 36 leave 4 pixels around the 32 pixel icons, and column 0 at 40 does the same
    // across; the path column takes the remaining width.
    table->verticalHeader()->setDefaultSectionSize(36);
    table->setIconSize(QSize(32, 32));
    table->setColumnWidth(0, 40);
    m_pathCell = new KSPathAndInfoTextCell([](quint64 bytes) { return fileSizeString(bytes); }, table);
    table->setItemDelegateForColumn(1, m_pathCell);
    // Has to come after setModel, which gives the view a new selection model; a connection made
    // earlier would listen to the old one.
    connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        updateUI();
        // Once more when the selection has settled; the timer dies with the controller.
        QTimer::singleShot(kDeferredSelectionMs, this, &LocateFileController::updateUI);
    });
    connect(table, &QAbstractItemView::doubleClicked, this, &LocateFileController::useSelectedItem);

    connect(m_ui->locateButton, &QPushButton::clicked, this, &LocateFileController::specifyLocation);
    connect(m_ui->setSelectedButton, &QPushButton::clicked, this, &LocateFileController::useSelectedItem);
    connect(m_ui->revealButton, &QPushButton::clicked, this, &LocateFileController::revealInFinder);
    connect(m_ui->quickLookButton, &QPushButton::clicked, this, &LocateFileController::toggleQuickLookPreview);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &LocateFileController::cancel);
    m_ui->locateButton->setFocus();
    // Comes last because it uses the finished widgets: it hides or shows the preview button,
    // registers the window with the preview panel and may change the selected scope.
    awakeFromNib();
}

// The sheet as the preview panel's controller while it is the window the user works in.
class LocateFileController::QuickLook : public KSPreviewItemListController {
public:
    explicit QuickLook(const LocateFileController &controller) : m_controller(controller)
    {
        setPictureSource(&m_pictures);
    }

    QList<QUrl> previewItemURLs() const override
    {
        QList<QUrl> urls;
        for (const QString &path : m_controller.selectedQuickLookItems())
            urls.append(QUrl::fromLocalFile(path));
        return urls;
    }
    QRect previewPanelSourceFrameOnScreenForPreviewItem(KSPreviewPanel &, const QUrl &) override
    {
        // The selected row, cut to its first column.
        const KSTableView *table = m_controller.resultsTableView();
        const int row = m_controller.indexOfSelectedItem();
        if (!table || row < 0)
            return {};
        // visualRect answers in viewport coordinates, so the viewport, not the table, has to map
        // the corner to the screen. The URL is ignored: with several hits selected, each of them
        // gets the frame of the same row.
        const QRect cell = table->visualRect(table->model()->index(row, 0));
        return QRect(table->viewport()->mapToGlobal(cell.topLeft()), cell.size());
    }

private:
    const LocateFileController &m_controller;
    // The hits are files of the missing image's kind.
    QuickLookPictures m_pictures;
};

void LocateFileController::awakeFromNib()
{
    m_ui->quickLookButton->setHidden(!KSQLController::sharedController()->quickLookIsAvailable());
    // While the sheet is up, an open preview panel shows its selected hits.
    m_quickLook = std::make_unique<QuickLook>(*this);
    KSPreviewPanel::setControllerForWindow(m_window, m_quickLook.get());
    const QVariant stored = m_defaults ? m_defaults->objectForKey(kDefaultScopesKey) : QVariant();
    if (!stored.isValid()) {
        m_scopeSegmented->setSelectedSegment(0);
        return;
    }
    const QVariantList scopes = stored.toList();
    // The control can show one scope only, so a stored list of none or several is passed over, as
    // is a text that scopeFromText does not know. The Home segment chosen in loadView then stays.
    if (scopes.size() != 1)
        return;
    if (const std::optional<Scope> scope = FileSearch::scopeFromText(scopes.first().toString()))
        m_scopeSegmented->setSelectedSegment(segmentOfScope(*scope));
}

bool LocateFileController::showWithDocFiles(const KSDocFileList &docFiles, QWidget *window)
{
    // The widgets have to exist before the list is set, because setDocFiles already fills the
    // title and starts the first entry's search before the window is visible.
    loadView();
    setDocFiles(docFiles);
    // With nothing missing the controller deletes itself and sheetEnded is not emitted, since the
    // window was never shown. After a false result the caller must not keep the pointer.
    if (m_missingDocFiles.empty()) {
        deleteLater();
        return false;
    }
    // Setting parent and flags hides a widget, and modality has no effect on a visible one, so
    // both come before show.
    m_window->setParent(window, m_window->windowFlags() | Qt::Sheet | Qt::Dialog);
    m_window->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    m_window->setWindowTitle(m_ui->titleField->text());
    m_window->show();
    return true;
}

void LocateFileController::cancel()
{
    endSheet(kCancelled);
}

void LocateFileController::endSheet(int code)
{
    // The first end wins. Hiding the window, the signal's receivers or a late cancel can lead back
    // here, and sheetEnded must go out once with the first code.
    if (m_endCode)
        return;
    m_endCode = code;
    stopQuery();
    if (m_window)
        m_window->hide();
    emit sheetEnded(code);
    // The end can come from deep inside sendPathToDelegate; the callers still use the controller.
    deleteLater();
}

// ---- the list and the current entry ---------------------------------------------------------

void LocateFileController::setDocFiles(const KSDocFileList &docFiles)
{
    // exists is asked anew on each call, which is how an entry whose file has been found leaves
    // the list. Null entries and groups are dropped as well.
    KSDocFileList list;
    list.reserve(docFiles.size());
    for (const KSDocFileRef &entry : docFiles)
        if (entry && !entry->isGroup() && !entry->exists())
            list.push_back(entry);
    if (!list.empty()) {
        // This return ends the loop through setMissingDocFileIndex and reloadData, which calls
        // back here. Take A, B and C with A just found: the list becomes B and C, the index goes
        // to 0, the nested call finds the same two entries and returns.
        if (list == m_missingDocFiles)
            return;
        // Entries that dropped out keep no search running.
        for (const KSDocFileRef &old : m_missingDocFiles)
            if (old && std::find(list.begin(), list.end(), old) == list.end())
                old->invalidateQuery();
        m_missingDocFiles = list;
        setMissingDocFileIndex(0);
        return;
    }
    for (const KSDocFileRef &old : m_missingDocFiles)
        if (old)
            old->invalidateQuery();
    m_missingDocFiles.clear();
    m_missingDocFileIndex = 0;
    // Before the sheet is shown, an empty list is reported by showWithDocFiles through its result
    // instead.
    if (m_window && m_window->isVisible())
        endSheet(kNoMissingEntryLeft);
}

void LocateFileController::reloadData()
{
    setDocFiles(KSDocFileList(m_missingDocFiles));
    // The filtering may have found nothing missing and ended the sheet; the results and the scope
    // control then need no refresh.
    if (m_endCode)
        return;
    reloadResults();
    updateSearchScopeUI();
}

KSDocFileRef LocateFileController::currentDocFile() const
{
    // Covers the empty list too, where the index is 0 but no entry exists. Callers have to expect
    // null.
    if (m_missingDocFileIndex < 0 || m_missingDocFileIndex >= qint64(m_missingDocFiles.size()))
        return nullptr;
    return m_missingDocFiles[size_t(m_missingDocFileIndex)];
}

void LocateFileController::setMissingDocFileIndex(qint64 index)
{
    if (index < 0 || index >= qint64(m_missingDocFiles.size()))
        return;
    m_missingDocFileIndex = index;
    const KSDocFileRef entry = currentDocFile();
    if (m_ui) {
        // The field's first text is the template for the file name. It is kept before being
        // overwritten, because after the first entry the field no longer holds the placeholder.
        if (!m_titleFormatString)
            m_titleFormatString = m_ui->titleField->text();
        // One pass: a "%" in the file name stays as it is.
        const QString name = entry->hasPath() ? QFileInfo(entry->path()).fileName() : QString();
        m_ui->titleField->setText(name.isEmpty() ? QString()
                                                 : kestora::platform::format(*m_titleFormatString, name));
    }
    // An entry visited before keeps its search and its hits, so stepping back to it does not start
    // over. A new entry without scopes of its own takes the one selected in the control.
    if (!entry->hasQuery()) {
        if (!entry->hasQuerySearchScopes())
            entry->setQuerySearchScopes(searchScopes());
        beginQuery();
    }
    FileSearch *query = currentQuery();
    // The indicator is shared by all entries, so it is set again for the one now current: it runs
    // only if that entry's search has started and is still gathering.
    setProgressRunning(query && query->isStarted() && !query->isGatheringComplete());
    // Row numbers are looked up in the current search, so a selection left from the previous entry
    // would point at an unrelated hit of this one.
    if (m_ui)
        m_ui->resultsTableView->clearSelection();
    updateSearchScopeUI();
    if (m_indexSegmented) {
        // With three entries and index 0 only the right arrow works, at index 2 only the left one;
        // a single entry disables both.
        m_indexSegmented->setEnabled(!atFirstMissingDocFile(), 0);
        m_indexSegmented->setEnabled(!atLastMissingDocFile(), 1);
    }
    // Checks the whole list again, so stepping also removes entries whose files have appeared
    // meanwhile. The rounds come to an end because each change makes the list shorter.
    reloadData();
}

void LocateFileController::setMissingDocFileIndexWithSegment(int segment)
{
    if (segment == 0 && !atFirstMissingDocFile())
        setMissingDocFileIndex(m_missingDocFileIndex - 1);
    else if (segment == 1 && !atLastMissingDocFile())
        setMissingDocFileIndex(m_missingDocFileIndex + 1);
}

// ---- searches and scopes --------------------------------------------------------------------

FileSearch *LocateFileController::currentQuery() const
{
    const KSDocFileRef entry = currentDocFile();
    return entry && entry->hasQuery() ? entry->query() : nullptr;
}

void LocateFileController::beginQuery()
{
    FileSearch *query = currentQuery();
    if (!query)
        return;
    setProgressRunning(true);
    // Removes connections from an earlier start; otherwise one signal of the search would call
    // updateData twice.
    disconnect(query, nullptr, this, nullptr);
    connect(query, &FileSearch::updated, this, [this](FileSearch *s) { updateData(s, false); });
    connect(query, &FileSearch::progressed, this, [this](FileSearch *s) { updateData(s, false); });
    connect(query, &FileSearch::finished, this, [this](FileSearch *s) { updateData(s, true); });
    if (!m_services.startSearch || !m_services.startSearch(*query)) {
        // A search that cannot start shows that nothing was found, not that it is still looking.
        disconnect(query, nullptr, this, nullptr);
        setProgressRunning(false);
    }
}

void LocateFileController::stopQuery()
{
    // Affects the current entry's search only, and leaves the object with the entry; dropping it
    // is the separate step in resetQuery. The progress indicator is not touched here.
    if (FileSearch *query = currentQuery()) {
        query->stop();
        disconnect(query, nullptr, this, nullptr);
    }
}

void LocateFileController::resetQuery()
{
    // Stopping comes first because stopQuery reaches the search through the entry, which
    // invalidateQuery makes forget it. The reload then clears the old hits from the table.
    stopQuery();
    if (const KSDocFileRef entry = currentDocFile())
        entry->invalidateQuery();
    reloadResults();
}

void LocateFileController::updateData(FileSearch *search, bool finished)
{
    // Searches of entries visited earlier stay connected and may finish while another entry is
    // shown. Only the current one may switch the indicator off.
    if (finished && search == currentQuery())
        setProgressRunning(false);
    reloadResults();
}

void LocateFileController::reloadResults()
{
    if (m_results) {
        FileSearch *query = currentQuery();
        // The model reads the count first and then each hit by index. Updates are held back during
        // that time so that the indexes keep meaning the same hits.
        if (query)
            query->disableUpdates();
        m_results->reload(query);
        if (query)
            query->enableUpdates();
    }
    updateUI();
}

QList<LocateFileController::Scope> LocateFileController::searchScopes() const
{
    // Without the control, before loadView, this gives Home. The default branch covers segment 1
    // and also a control with no selection.
    switch (m_scopeSegmented ? m_scopeSegmented->selectedSegment() : 0) {
    case 0:
        return {Scope::Home};
    case 2:
        return {Scope::Network};
    default:
        return {Scope::Computer};
    }
}

void LocateFileController::setSearchScopes(const QList<Scope> &scopes)
{
    const KSDocFileRef entry = currentDocFile();
    // Scopes belong to the entry, so a change restarts only the current entry's search, and
    // choosing the same scope again leaves it running. The new scopes are set after the old search
    // is dropped and before the next one begins.
    if (entry && scopes != entry->querySearchScopes()) {
        resetQuery();
        entry->setQuerySearchScopes(scopes);
        beginQuery();
        reloadResults();
    }
    updateSearchScopeUI();
}

void LocateFileController::setSearchScopeWithSegment(int segment)
{
    static const Scope bySegment[] = {Scope::Home, Scope::Computer, Scope::Network};
    if (segment < 0 || segment > 2)
        return;
    setSearchScopes({bySegment[segment]});
}

void LocateFileController::updateSearchScopeUI()
{
    const KSDocFileRef entry = currentDocFile();
    if (!entry || !entry->hasQuerySearchScopes() || !m_scopeSegmented)
        return;
    const QList<Scope> &scopes = entry->querySearchScopes();
    // An entry may hold several scopes though the control shows one: Computer comes before Home,
    // and Home before Network. Home with Computer shows segment 1, and an empty list shows Home.
    int segment = 0;
    if (scopes.contains(Scope::Computer))
        segment = 1;
    else if (scopes.contains(Scope::Home))
        segment = 0;
    else if (scopes.contains(Scope::Network))
        segment = 2;
    if (segment != m_scopeSegmented->selectedSegment())
        m_scopeSegmented->setSelectedSegment(segment);
}

// ---- hits and selection ---------------------------------------------------------------------

int LocateFileController::numberOfRows() const
{
    const FileSearch *query = currentQuery();
    return query ? int(query->resultCount()) : 0;
}

QString LocateFileController::pathOfItemAtIndex(qint64 index) const
{
    const FileSearch *query = currentQuery();
    return query ? query->resultPathAtIndex(index) : QString();
}

QIcon LocateFileController::iconOfItemAtIndex(qint64 index) const
{
    const QString path = pathOfItemAtIndex(index);
    return path.isEmpty() ? QIcon() : kestora::platform::Workspace::iconForFile(path);
}

int LocateFileController::indexOfSelectedItem() const
{
    if (!m_ui)
        return -1;
    // selectedRows lists rows selected in full, which the table's row selection provides. Its
    // order is not sorted, so with several hits selected the first one need not be the topmost.
    const QModelIndexList rows = m_ui->resultsTableView->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

QString LocateFileController::pathOfSelectedItem() const
{
    const int row = indexOfSelectedItem();
    // The table may still show rows of a search that has been replaced or dropped, so the row is
    // checked against the current hits before it is used.
    return row >= 0 && row < numberOfRows() ? pathOfItemAtIndex(row) : QString();
}

void LocateFileController::updateUI()
{
    if (!m_ui)
        return;
    const QString path = pathOfSelectedItem();
    // Asks the disk each time, because a hit may have been moved or deleted since the search found
    // it. The path is still shown then, with the three buttons disabled.
    const bool exists = pathExists(path);
    m_ui->setSelectedButton->setEnabled(exists);
    m_ui->quickLookButton->setEnabled(exists);
    m_ui->revealButton->setEnabled(exists);
    m_ui->resultPathControl->setText(path);
    KSQLController::sharedController()->updatePreviewPanel();
}

// ---- actions --------------------------------------------------------------------------------

void LocateFileController::useSelectedItem()
{
    const QString path = pathOfSelectedItem();
    if (!path.isEmpty())
        sendPathToDelegate(path);
}

// Builds the file dialog's filters from the missing file's extension, including its equivalent
// spellings. "Logo.TIF" gives "TIF (*.tif *.TIF *.tiff *.TIFF)" followed by the filter for all
// files; a name without an extension gives only the latter.
QStringList LocateFileController::nameFiltersForPath(const QString &path)
{
    static const QList<QStringList> equivalents{
        {"tif", "tiff"}, {"jpg", "jpeg"}, {"eps", "epsf", "epsi"}, {"ai"}, {"pdf"}, {"psd"}, {"png"}, {"gif"},
    };
    const QString allFiles = localizedString("All files (*)");
    const QString extension = QFileInfo(path).suffix().toLower();
    if (extension.isEmpty())
        return {allFiles};
    QStringList extensions{extension};
    for (const QStringList &group : equivalents)
        if (group.contains(extension))
            extensions = group;
    QStringList patterns;
    for (const QString &e : std::as_const(extensions))
        patterns << QStringLiteral("*.") + e << QStringLiteral("*.") + e.toUpper();
    // The name and extension come from a document: only letters and digits make a filter.
    const bool plain = std::all_of(extension.begin(), extension.end(), [](QChar c) { return c.isLetterOrNumber(); });
    if (!plain)
        return {allFiles};
    return {extensions.first().toUpper() + QStringLiteral(" (") + patterns.join(u' ') + u')', allFiles};
}

void LocateFileController::specifyLocation()
{
    const KSDocFileRef entry = currentDocFile();
    if (!entry || !m_services.chooseFile)
        return;
    const QString message =
        kestora::platform::format(localizedString("Select file for image named:\n\"%@\""), entry->name());
    const QString chosen = m_services.chooseFile(m_window, localizedString("Select"), message,
                                                 nameFiltersForPath(entry->path()));
    if (!chosen.isEmpty())
        sendPathToDelegate(chosen);
}

void LocateFileController::sendPathToDelegate(const QString &path)
{
    if (path.isEmpty())
        return;
    const KSDocFileRef entry = currentDocFile();
    // True from the delegate means the path was refused: the beep sounds and the sheet stays as it
    // is. Otherwise the reload drops the entry if its file now exists, which may show the first
    // remaining one or end the sheet.
    if (m_delegate && entry && m_delegate->locateFileControllerPathCouldNotBeSet(*this, path, entry)) {
        if (m_services.beep)
            m_services.beep();
        return;
    }
    reloadData();
}

void LocateFileController::revealInFinder()
{
    const QString path = pathOfSelectedItem();
    if (path.isEmpty())
        return;
    if ((!m_services.reveal || !m_services.reveal(path)) && m_services.beep)
        m_services.beep();
}

bool LocateFileController::tableViewShouldIgnoreSpaceKey(KSTableView *)
{
    if (!m_ui || m_ui->quickLookButton->isHidden())
        return false;
    // A click on a disabled button does nothing, yet the key still counts as handled, so Space has
    // no other effect in the table.
    m_ui->quickLookButton->click();
    return true;
}

// ---- Quick Look ---------------------------------------------------------------------------

QStringList LocateFileController::selectedQuickLookItems() const
{
    QStringList paths;
    const KSTableView *table = resultsTableView();
    if (!table || !table->selectionModel())
        return paths;
    QList<int> rows;
    for (const QModelIndex &index : table->selectionModel()->selectedRows())
        rows.append(index.row());
    // The selection model lists rows in no fixed order; sorting makes the preview panel step
    // through them as the table shows them.
    std::sort(rows.begin(), rows.end());
    for (const int row : rows) {
        const QString path = pathOfItemAtIndex(row);
        if (!path.isEmpty())
            paths.append(path);
    }
    return paths;
}

void LocateFileController::toggleQuickLookPreview()
{
    if (!m_window || selectedQuickLookItems().isEmpty())
        return;
    // The panel finds its items through the window in use, so the sheet has to be named before the
    // panel opens.
    KSPreviewPanel::setWindowInUse(m_window);
    KSQLController::sharedController()->togglePreviewPanelWithController(this);
}

// ---- the sheet's parts ----------------------------------------------------------------------

void LocateFileController::setProgressRunning(bool running)
{
    // Kept apart from the widget, so the state is recorded even before loadView has made the
    // indicator.
    m_progressRunning = running;
    if (m_ui)
        m_ui->progressIndicator->setVisible(running);
}

// The widgets exist only once loadView has made m_ui; until then each of these accessors returns
// null.
KSTableView *LocateFileController::resultsTableView() const { return m_ui ? m_ui->resultsTableView : nullptr; }
QLabel *LocateFileController::titleField() const { return m_ui ? m_ui->titleField : nullptr; }
QLabel *LocateFileController::resultPathControl() const { return m_ui ? m_ui->resultPathControl : nullptr; }
QProgressBar *LocateFileController::progressIndicator() const { return m_ui ? m_ui->progressIndicator : nullptr; }
QPushButton *LocateFileController::locateButton() const { return m_ui ? m_ui->locateButton : nullptr; }
QPushButton *LocateFileController::setSelectedButton() const { return m_ui ? m_ui->setSelectedButton : nullptr; }
QPushButton *LocateFileController::quickLookButton() const { return m_ui ? m_ui->quickLookButton : nullptr; }
QPushButton *LocateFileController::revealButton() const { return m_ui ? m_ui->revealButton : nullptr; }
QPushButton *LocateFileController::cancelButton() const { return m_ui ? m_ui->cancelButton : nullptr; }
