/*
 * Serves two tree views from the document's two entry lists, telling the views apart by role, and
 * turns what the user does in them into changes of the document. The views pull rows, values and
 * decorations through the data source methods, while selection, sorting, expansion and drops come
 * back as calls that update the entries or the document. Expansion is recorded on the entries
 * themselves, so it can be given back to a view after a reload. A selection in one outline is
 * carried to the other through a target object that gathers it and applies it on destruction.
 */
#include "document/DocumentOutlines.h"

#include "document/DocumentCrossSelection.h"
#include "document/DocumentImageFlow.h"
#include "document/MyDocument.h"
#include "platform/core/Localization.h"
#include "platform/core/MainThread.h"
#include "widgets/KSOutlineModel.h"

#include <QMimeData>
#include <QUrl>
#include <QPointer>

using kestora::platform::localizedString;

namespace {

// The other outline as the cross-selection sees it. Rows are found once the groups above them
// are open, so selections are gathered and made in one step at the end.
class OutlineSelectionTarget : public CrossSelectionTarget {
public:
    explicit OutlineSelectionTarget(KSOutlineView &view) : m_view(view) {}
    // The destructor applies what was gathered, so a target's scope has to end before any code
    // that relies on the new selection.
    ~OutlineSelectionTarget() override { flush(); }

    void deselectAll() override
    {
        // What was gathered so far is dropped too, or it would be selected again at the end.
        m_pending.clear();
        m_view.deselectAll();
    }
    void expandItem(const KSDocFileRef &entry) override
    {
        // Opening is not put off like selecting, because the rows of the children have to exist
        // when the gathered entries are looked up.
        if (entry->hasChildren() && !m_view.isItemExpanded(entry))
            m_view.expandItem(entry);
    }
    void selectItemExtendingSelection(const KSDocFileRef &entry) override { m_pending.push_back(entry); }
    // Only the last entry asked for is scrolled to; an earlier request is overwritten.
    void scrollItemToVisible(const KSDocFileRef &entry) override { m_scrollTo = entry; }

private:
    void flush()
    {
        if (!m_pending.empty())
            m_view.selectItems(m_pending, true);
        if (m_scrollTo)
            m_view.scrollRowToVisible(m_view.rowForItem(m_scrollTo));
    }

    KSOutlineView &m_view;
    std::vector<OutlineItem> m_pending;
    OutlineItem m_scrollTo;
};

} // namespace

// Only local files count: two files dropped together with a web link give two paths. Null data and
// data without URLs give an empty list, which both drop methods take as a refusal.
QStringList DocumentOutlines::pathsFromMimeData(const QMimeData *data)
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    return paths;
}

DocumentOutlines::DocumentOutlines(MyDocument &document, KSOutlineView *docOutline, KSOutlineView *collOutline)
    : m_document(document), m_docOutline(docOutline), m_collOutline(collOutline)
{
    // Both views must be given here, since they are used at once without a test. Later methods do
    // test them, as a view may go before this object does.
    setUp(docOutline, OutlineRole::Documents);
    setUp(collOutline, OutlineRole::Collection);
    docOutline->setNilString(localizedString("Drag Illustrator documents to be collected here."));
    docOutline->setRegisteredDraggedTypes({QStringLiteral("text/uri-list")});
}

DocumentOutlines::~DocumentOutlines()
{
    // The views still point to this object as their data source and delegate, so each one that
    // exists has to let go of it.
    for (KSOutlineView *view : {m_docOutline.data(), m_collOutline.data()}) {
        if (view) {
            view->setDelegate(nullptr);
            view->setDataSource(nullptr);
        }
    }
}

void DocumentOutlines::setUp(KSOutlineView *view, OutlineRole role)
{
    // The columns come first because the tree position is looked up among them by the name
    // column's identifier.
    view->setTableColumns(tableColumns(role, view->font()));
    // The check boxes stay in a column of their own; the tree is drawn beside the names.
    view->setTreePosition(view->columnIndex(DocumentColumns::Name));
    view->setKindOfItem([](const OutlineItem &item) -> std::optional<KSOutlineView::ItemKind> {
        const KSDocFileRef entry = entryOf(item);
        if (!entry)
            return std::nullopt;
        return KSOutlineView::ItemKind{entry->docType(), entry->docSubType()};
    });
    view->setDataSource(this);
    view->setDelegate(this);
    QObject::connect(view, &KSOutlineView::doubleAction, view, [this, view] { outlineViewDoubleAction(view); });
}

std::vector<KSTableColumn> DocumentOutlines::tableColumns(OutlineRole role, const QFont &font) const
{
    std::vector<KSTableColumn> columns;
    for (const QString &id : DocumentColumns::identifiers()) {
        KSTableColumn column;
        column.identifier = id;
        column.title = DocumentColumns::headerTitle(id);
        column.width = DocumentColumns::columnWidth(id, font);
        // A fixed column has the same width and least width. Only the name column replaces both,
        // starting at 240 with room to shrink to 120, and can be resized.
        column.minWidth = column.width;
        column.resizable = false;
        if (id == DocumentColumns::Check) {
            column.cell = KSTableColumn::Cell::CheckBox;
            column.allowsMixedState = role == OutlineRole::Documents;
        } else if (id == DocumentColumns::Name) {
            column.cell = KSTableColumn::Cell::ImageAndText;
            column.width = 240;
            column.minWidth = 120;
            column.resizable = true;
        } else if (id == DocumentColumns::Type) {
            column.cell = KSTableColumn::Cell::TruncatingText;
        } else if (id == DocumentColumns::Size) {
            column.alignment = Qt::AlignRight | Qt::AlignVCenter;
        } else if (id == DocumentColumns::Status) {
            column.cell = KSTableColumn::Cell::Image;
        } else if (id == DocumentColumns::DateModified) {
            column.cell = KSTableColumn::Cell::TruncatingText;
            // The column's value stays as the entry gives it and is turned into text by this
            // formatter.
            column.formatter = [](const QVariant &value) { return DocumentColumns::dateText(value); };
        }
        columns.push_back(std::move(column));
    }
    return columns;
}

// A null item gives a null entry. The cast is not checked at run time, so an item of another type
// must never be handed to these views.
KSDocFileRef DocumentOutlines::entryOf(const OutlineItem &item)
{
    // Every item of these outlines is an entry: the data source hands out nothing else.
    return std::static_pointer_cast<KSDocFile>(item);
}

OutlineRole DocumentOutlines::roleOf(const KSOutlineView *view) const
{
    // The view is tested for null first: once an outline is gone its pointer is null as well, and
    // a null view would otherwise match it and get its role.
    if (view && view == m_docOutline)
        return OutlineRole::Documents;
    if (view && view == m_collOutline)
        return OutlineRole::Collection;
    return OutlineRole::Other;
}

const KSDocFileList &DocumentOutlines::topLevel(OutlineRole role) const
{
    // The result is a reference, so the empty list for the other role has to be static to outlast
    // the call.
    static const KSDocFileList none;
    if (role == OutlineRole::Documents)
        return m_document.docFiles();
    if (role == OutlineRole::Collection)
        return m_document.collFiles();
    return none;
}

KSDocFileList DocumentOutlines::selectedEntries(const KSOutlineView *view)
{
    KSDocFileList entries;
    if (!view)
        return entries;
    for (const OutlineItem &item : view->selectedItems()) {
        if (KSDocFileRef entry = entryOf(item))
            entries.push_back(std::move(entry));
    }
    return entries;
}

// ---- reloads

void DocumentOutlines::reloadDocuments()
{
    if (m_docOutline)
        m_docOutline->reloadData();
}

void DocumentOutlines::reloadCollection()
{
    if (!m_collOutline)
        return;
    // A group that came back (or was just made) opens; one the user closed stays closed.
    for (const KSDocFileRef &group : m_document.collFiles()) {
        // The request is made ahead of reloadData because it is meant for the reload that follows.
        if (group->isExpanded())
            m_collOutline->expandItemAfterReload(group);
    }
    m_collOutline->reloadData();
}

void DocumentOutlines::reloadAll()
{
    reloadDocuments();
    reloadCollection();
}

void DocumentOutlines::restoreExpandedEntries()
{
    if (!m_docOutline)
        return;
    // A closed document is skipped with everything under it, so its groups keep their own flags
    // without being opened. An open one is expanded before its entries, which need their parent
    // open to have rows.
    for (const KSDocFileRef &document : m_document.docFiles()) {
        if (!document->isExpanded())
            continue;
        m_docOutline->expandItem(document);
        for (const KSDocFileRef &entry : document->allChildren()) {
            if (entry->isExpanded() && entry->hasChildren())
                m_docOutline->expandItem(entry);
        }
    }
}

// ---- data source

int DocumentOutlines::numberOfChildrenOfItem(KSOutlineView *view, const OutlineItem &item)
{
    // A null item stands for the root, whose children depend on which view is asking; any other
    // item answers for itself.
    if (!item)
        return int(topLevel(roleOf(view)).size());
    return entryOf(item)->numberOfChildren();
}

OutlineItem DocumentOutlines::childOfItem(KSOutlineView *view, int index, const OutlineItem &item)
{
    if (!item) {
        const KSDocFileList &top = topLevel(roleOf(view));
        // An index outside the list gives a null item instead of reading past the end, in case the
        // list became shorter after the view was told its count.
        return index >= 0 && size_t(index) < top.size() ? top[size_t(index)] : OutlineItem();
    }
    return entryOf(item)->childAtIndex(index);
}

bool DocumentOutlines::isItemExpandable(KSOutlineView *, const OutlineItem &item)
{
    return item && DocumentColumns::isItemExpandable(*entryOf(item));
}

QVariant DocumentOutlines::objectValueForTableColumn(KSOutlineView *, const QString &column, const OutlineItem &item)
{
    return item ? DocumentColumns::objectValue(column, *entryOf(item)) : QVariant();
}

void DocumentOutlines::setObjectValue(KSOutlineView *view, const QVariant &value, const QString &column,
                                      const OutlineItem &item)
{
    // When applyCheckEdit returns false the edit ends here: nothing is redrawn and no rebuild is
    // scheduled.
    if (!item || !DocumentColumns::applyCheckEdit(roleOf(view), column, *entryOf(item), value.toInt()))
        return;
    view->setNeedsDisplay();
    // The tree is rebuilt (and both outlines reloaded) after the view has finished with the
    // click: a reload now would free the rows the view is still updating.
    QPointer<MyDocument> document(&m_document);
    // The entry is held by a counted reference, so it is still there when the queued call runs,
    // even if the tree has let go of it. The document is only watched, and the call does nothing
    // once it is gone.
    const KSDocFileRef entry = entryOf(item);
    kestora::platform::MainThread::later([document, entry] {
        if (document)
            document->collectStateChanged(entry);
    });
}

OutlineItem DocumentOutlines::parentOfItem(KSOutlineView *, const OutlineItem &item)
{
    // Documents and the collection's groups have no parent: they are the top levels.
    return item ? OutlineItem(entryOf(item)->parent()) : OutlineItem();
}

// The item and index under the pointer are ignored, so a drop counts the same anywhere in the
// documents outline. The collection outline takes none.
Qt::DropAction DocumentOutlines::validateDrop(KSOutlineView *view, const QMimeData *data, const OutlineItem &, int)
{
    if (roleOf(view) != OutlineRole::Documents)
        return Qt::IgnoreAction;
    const QStringList paths = pathsFromMimeData(data);
    if (paths.isEmpty() || !m_document.outlineViewValidateDrop(paths))
        return Qt::IgnoreAction;
    return Qt::CopyAction;
}

bool DocumentOutlines::acceptDrop(KSOutlineView *view, const QMimeData *data, const OutlineItem &, int)
{
    if (roleOf(view) != OutlineRole::Documents)
        return false;
    const QStringList paths = pathsFromMimeData(data);
    // A drop without local files is refused here and does not reach the document.
    return !paths.isEmpty() && m_document.outlineViewAcceptDrop(paths);
}

// ---- delegate

bool DocumentOutlines::shouldExpandItem(KSOutlineView *, const OutlineItem &item)
{
    return item && DocumentColumns::shouldExpandItem(*entryOf(item));
}

void DocumentOutlines::willDisplayCell(KSOutlineView *view, kestora::widgets::CellState &cell, const QString &column,
                                       const OutlineItem &item)
{
    if (!item)
        return;
    // The column code works on a cell state of its own type, so the fields are copied over and
    // back. A field that decorateCell is to change has to appear in both copies.
    DocumentColumns::CellState decoration;
    decoration.enabled = cell.enabled;
    decoration.state = cell.state;
    decoration.allowsMixedState = cell.allowsMixedState;
    decoration.image = cell.image;
    decoration.alignment = cell.alignment;
    DocumentColumns::decorateCell(roleOf(view), column, *entryOf(item), decoration);
    cell.enabled = decoration.enabled;
    cell.state = decoration.state;
    cell.allowsMixedState = decoration.allowsMixedState;
    cell.image = decoration.image;
    // Only the horizontal part is taken back: a cell aligned left and vertically centred,
    // decorated with right alignment, ends up right and still vertically centred.
    cell.alignment = (cell.alignment & ~Qt::AlignHorizontal_Mask) | (decoration.alignment & Qt::AlignHorizontal_Mask);
}

void DocumentOutlines::selectionDidChange(KSOutlineView *view)
{
    // Only the user's own changes act: the selection the other outline gets from them must not
    // start another round.
    if (!view || !view->isFirstResponder())
        return;
    // The current entry and the other outline are brought up to date before the document hears of
    // the change, so it finds the new state.
    outlineViewAction(view);
    m_document.selectionDidChange();
}

bool DocumentOutlines::shouldSelectTableColumn(KSOutlineView *view, const QString &column)
{
    // A click on a header is used for sorting, and returning false keeps the column from being
    // selected.
    sortByColumn(view, column);
    return false;
}

void DocumentOutlines::sortByColumn(KSOutlineView *view, const QString &identifier)
{
    const OutlineRole role = roleOf(view);
    if (role == OutlineRole::Other)
        return;
    view->setHighlightedTableColumn(identifier);
    if (role == OutlineRole::Documents) {
        // A column without a sort key falls back to the key already in use, though its header is
        // still highlighted.
        m_document.sortDocFilesBy(DocumentColumns::sortKeyForHeader(role, identifier).value_or(m_document.docSortBy()));
        reloadDocuments();
        // The strip caches its list in the old order, so sorting the documents has to drop that
        // list as well. The collection outline feeds no strip.
        m_document.invalidateAndReloadImageFlowItems();
    } else {
        m_document.sortCollectionBy(
            DocumentColumns::sortKeyForHeader(role, identifier).value_or(m_document.collSortBy()));
        reloadCollection();
    }
}

void DocumentOutlines::itemDidExpand(KSOutlineView *view, const OutlineItem &item)
{
    // The flag is written before the strip reloads, because the strip's list is built from it; the
    // other way round the newly opened rows would be left out.
    if (item)
        entryOf(item)->setIsExpanded(true);
    // The cover flow shows what is open in the documents outline.
    if (roleOf(view) == OutlineRole::Documents)
        m_document.invalidateAndReloadImageFlowItems();
}

void DocumentOutlines::itemDidCollapse(KSOutlineView *view, const OutlineItem &item)
{
    // Only the collapsed entry's own flag changes. Open groups inside it keep theirs, and the
    // strip still leaves them out because its list does not go below a closed entry.
    if (item)
        entryOf(item)->setIsExpanded(false);
    if (roleOf(view) == OutlineRole::Documents)
        m_document.invalidateAndReloadImageFlowItems();
}

bool DocumentOutlines::outlineViewShouldIgnoreSpaceKey(KSOutlineView *view)
{
    if (roleOf(view) != OutlineRole::Documents)
        return false;
    // While the user is typing to find a row, a space belongs to the typed text and is left to the
    // view. Otherwise the document acts on the key, and true tells the view to ignore it.
    if (!view->typeaheadString().isEmpty())
        return false;
    m_document.spaceKeyInDocuments();
    return true;
}

// ---- actions

void DocumentOutlines::outlineViewAction(KSOutlineView *view)
{
    const OutlineRole role = roleOf(view);
    const KSDocFileRef before = m_document.currDocFile();
    const KSDocFileList selected = selectedEntries(view);
    m_document.setCurrDocFile(CrossSelection::currentEntry(selected));
    if (role == OutlineRole::Documents && m_collOutline) {
        {
            // The inner scope ends the target, and so applies its selection to the collection
            // outline, before the strip is moved.
            OutlineSelectionTarget target(*m_collOutline);
            CrossSelection::fromDocuments(selected, m_document.collFiles(), target);
        }
        // The cover flow moves to the clicked entry when it shows it.
        m_document.imageFlow().selectEntry(m_document.currDocFile());
    } else if (role == OutlineRole::Collection && m_docOutline) {
        OutlineSelectionTarget target(*m_docOutline);
        CrossSelection::fromCollection(selected, m_document.docFiles(), target);
    }
    // Entries are compared by identity, and only after the other outline has followed. Choosing
    // the same entry again still carries the selection over but announces no change.
    if (m_document.currDocFile() != before)
        m_document.currentEntryChanged();
}

void DocumentOutlines::outlineViewDoubleAction(KSOutlineView *view)
{
    // The clicked row only tells whether a row was hit at all; the document then acts on its
    // current entry, not on that row.
    if (view->clickedRow() < 0)
        return;
    m_document.doubleClickedCurrentEntry();
}
