/*
 * Presents a tree of shared entries to Qt's item views. An index carries a raw pointer to its
 * entry, and its place is found by searching the list the entry belongs to, so no row numbers are
 * stored. That pointer keeps nothing alive: entries must outlive the indexes made for them, and
 * replacing the list goes through a model reset. A tick runs through setData to the entry, then to
 * its parents, then to the views and last to the collect callback. Drops are reduced to local
 * paths and left to the two installed handlers.
 */
#include "document/DocFilesModel.h"

#include <QMimeData>
#include <QUrl>

#include <algorithm>

namespace {

// Compares addresses, not contents, and answers -1 when the entry is not in the list. The search
// is linear, and it runs for nearly every index the views ask about.
int rowIn(const KSDocFileList &list, const KSDocFile *entry)
{
    const auto it = std::find_if(list.cbegin(), list.cend(), [&](const KSDocFileRef &e) { return e.get() == entry; });
    return it == list.cend() ? -1 : int(it - list.cbegin());
}

} // namespace

// The order must match the Column enum, since positions in this list stand for column numbers.
const QStringList &DocFilesModel::columnIdentifiers()
{
    static const QStringList identifiers{QStringLiteral("check"), QStringLiteral("name"), QStringLiteral("type"),
                                         QStringLiteral("size"), QStringLiteral("status"),
                                         QStringLiteral("date modified")};
    return identifiers;
}

DocFilesModel::DocFilesModel(QObject *parent) : QAbstractItemModel(parent) {}

void DocFilesModel::setDocFiles(const KSDocFileList &docFiles)
{
    // The reset makes the views drop their indexes, which still point at entries of the old list.
    // The assignment has to stay between the two calls.
    beginResetModel();
    m_docFiles = docFiles;
    endResetModel();
}

void DocFilesModel::setDropHandlers(DropValidator validate, DropAcceptor accept)
{
    // Either handler may be empty: without a validator canDropMimeData refuses, and without an
    // acceptor dropMimeData does.
    m_validate = std::move(validate);
    m_accept = std::move(accept);
}

KSDocFileRef DocFilesModel::entryForIndex(const QModelIndex &index) const
{
    // The internal pointer of another model's index would not be a KSDocFile, so such an index is
    // turned away before the cast.
    if (!index.isValid() || index.model() != this)
        return {};
    const auto *entry = static_cast<const KSDocFile *>(index.internalPointer());
    const KSDocFileList &siblings = siblingsOf(entry);
    // Searching the siblings turns the raw pointer back into a shared reference. An entry that its
    // parent no longer lists gives a null reference instead of a wrong row.
    const int row = rowIn(siblings, entry);
    return row < 0 ? KSDocFileRef() : siblings[size_t(row)];
}

QModelIndex DocFilesModel::indexForEntry(const KSDocFileRef &entry, int column) const
{
    if (!entry)
        return {};
    // The row is worked out at the time of the call, so an index taken earlier may show a
    // different row once the list has changed.
    const int row = rowIn(siblingsOf(entry.get()), entry.get());
    return row < 0 ? QModelIndex() : createIndex(row, column, entry.get());
}

const KSDocFileList &DocFilesModel::siblingsOf(const KSDocFile *entry) const
{
    // Entries of the top level are listed by the model, whatever their parent link says.
    if (rowIn(m_docFiles, entry) >= 0)
        return m_docFiles;
    const KSDocFileRef parent = entry->parent();
    // Such an entry was not found at the top level either, so a caller searching the returned list
    // gets -1 and treats it as unknown.
    if (!parent)
        return m_docFiles;
    return parent->children();
}

QModelIndex DocFilesModel::index(int row, int column, const QModelIndex &parent) const
{
    // Views may probe positions outside the model; an invalid index is the expected answer, both
    // here and for a row past the end of the list.
    if (row < 0 || column < 0 || column >= ColumnCount)
        return {};
    const KSDocFileList *list = &m_docFiles;
    if (parent.isValid()) {
        const KSDocFileRef entry = entryForIndex(parent);
        if (!entry)
            return {};
        list = &entry->children();
    }
    if (row >= int(list->size()))
        return {};
    return createIndex(row, column, (*list)[size_t(row)].get());
}

QModelIndex DocFilesModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return {};
    const auto *entry = static_cast<const KSDocFile *>(child.internalPointer());
    // Top-level membership is tested before the parent link, as in siblingsOf. If the two
    // disagreed, a view could climb from a top-level row to an entry the model does not show above
    // it.
    if (rowIn(m_docFiles, entry) >= 0)
        return {};
    const KSDocFileRef parentEntry = entry->parent();
    if (!parentEntry)
        return {};
    // By Qt's convention a parent index lies in column 0, whichever column the child is in.
    return indexForEntry(parentEntry, 0);
}

int DocFilesModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return int(m_docFiles.size());
    // Only the first column has children; otherwise a view would find the same subtree under all
    // six cells of a row.
    if (parent.column() != 0)
        return 0;
    const KSDocFileRef entry = entryForIndex(parent);
    return entry ? entry->numberOfChildren() : 0;
}

int DocFilesModel::columnCount(const QModelIndex &) const
{
    return ColumnCount;
}

Qt::CheckState DocFilesModel::checkState(const KSDocFile &entry) const
{
    // The entry's own flag decides first: an unticked entry shows unchecked even when some
    // descendants are ticked.
    if (!entry.shouldCollect())
        return Qt::Unchecked;
    // A ticked entry some of whose descendants stay behind shows the mixed state.
    const KSDocFileList all = entry.allChildren();
    // Groups are skipped because only the files in them count. A ticked document with three
    // images, one of them unticked, shows the mixed state; an unticked group alone does not cause
    // it.
    const bool someLeft = std::any_of(all.cbegin(), all.cend(), [](const KSDocFileRef &c) {
        return !c->isGroup() && !c->shouldCollect();
    });
    return someLeft ? Qt::PartiallyChecked : Qt::Checked;
}

QVariant DocFilesModel::data(const QModelIndex &index, int role) const
{
    // An index that cannot be traced to an entry yields an empty value, as does a role its column
    // does not handle.
    const KSDocFileRef entry = entryForIndex(index);
    if (!entry)
        return {};
    switch (index.column()) {
    case CheckColumn:
        if (role == Qt::CheckStateRole)
            return checkState(*entry);
        break;
    case NameColumn:
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
            return entry->nameWithInternalStatus();
        if (role == Qt::DecorationRole) {
            const QImage icon = entry->iconImage();
            // Fits the icon into a 16 by 16 box without distorting it: a 32 by 64 image becomes 8
            // by 16.
            if (!icon.isNull())
                return icon.scaled(16, 16, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        }
        break;
    case TypeColumn:
        if (role == Qt::DisplayRole) {
            const QString subType = entry->subType();
            return subType.isEmpty() ? entry->type() : subType;
        }
        break;
    case SizeColumn:
        if (role == Qt::DisplayRole)
            return entry->fileSizeAsString();
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        break;
    case StatusColumn:
        if (role == Qt::DisplayRole)
            return entry->statusMessage();
        if (role == Qt::ToolTipRole)
            return entry->remedyMessage();
        break;
    case DateModifiedColumn:
        if (role == Qt::DisplayRole) {
            const QVariant date = entry->dateModified();
            // Both tests come before value(), which would otherwise hand back a
            // default-constructed date and put a meaningless text in the cell.
            if (date.canConvert<KSDate>() && !date.isNull())
                return date.value<KSDate>().toDateTime().toLocalTime().toString(QStringLiteral("MM-dd-yy, hh:mm AP"));
        }
        break;
    default:
        break;
    }
    return {};
}

bool DocFilesModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (index.column() != CheckColumn || role != Qt::CheckStateRole)
        return false;
    const KSDocFileRef entry = entryForIndex(index);
    // Repeats the condition flags() uses for the check box, because setData can also be called
    // directly from code.
    if (!entry || !entry->canCollect())
        return false;
    // The partial state counts as a tick, so values 1 and 2 both collect and only 0 clears.
    const bool collect = Qt::CheckState(value.toInt()) != Qt::Unchecked;
    // The entry's flag is set before its parents are brought up to date, and both come before the
    // signals, so views that read back at once see the final state.
    entry->setShouldCollect(collect);
    entry->updateParentShouldCollect();
    // The whole tree's check marks may have changed (descendants and ancestors).
    emit dataChanged(this->index(0, CheckColumn), this->index(rowCount() - 1, CheckColumn), {Qt::CheckStateRole});
    // The signal above names only top-level rows; this one makes the views refresh the nested rows
    // as well.
    emit layoutChanged();
    // Runs last, so the callback sees the flags already settled.
    if (m_collectChanged)
        m_collectChanged(entry);
    return true;
}

QVariant DocFilesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The range test also guards the array below, which needs one title for each column in enum
    // order.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount)
        return {};
    static const char *const titles[] = {"", "Name", "Type", "Size", "Status", "Date Modified"};
    return tr(titles[section]);
}

Qt::ItemFlags DocFilesModel::flags(const QModelIndex &index) const
{
    // The invalid index stands for the area outside the rows. Only it accepts drops, so files are
    // dropped on the list as a whole and not onto an entry.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == CheckColumn) {
        const KSDocFileRef entry = entryForIndex(index);
        if (entry && entry->canCollect())
            f |= Qt::ItemIsUserCheckable;
    }
    return f;
}

QStringList DocFilesModel::mimeTypes() const
{
    return {QStringLiteral("text/uri-list")};
}

Qt::DropActions DocFilesModel::supportedDropActions() const
{
    return Qt::CopyAction;
}

QStringList DocFilesModel::pathsFromMimeData(const QMimeData *data)
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl &url : data->urls()) {
        // Web addresses and other remote URLs are passed over: two files and one web link give two
        // paths. A drop with no local file gives an empty list, which both drop methods refuse.
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    return paths;
}

bool DocFilesModel::canDropMimeData(const QMimeData *data, Qt::DropAction, int, int, const QModelIndex &) const
{
    const QStringList paths = pathsFromMimeData(data);
    // Only the presence of an insertion row matters here; its value is not used, nor is the
    // position Qt passes in.
    return !paths.isEmpty() && m_validate && m_validate(paths).has_value();
}

bool DocFilesModel::dropMimeData(const QMimeData *data, Qt::DropAction action, int, int, const QModelIndex &)
{
    // An ignored drop counts as handled, as in Qt's own models, and the acceptor is not called.
    if (action == Qt::IgnoreAction)
        return true;
    const QStringList paths = pathsFromMimeData(data);
    if (paths.isEmpty() || !m_accept)
        return false;
    return m_accept(paths);
}
