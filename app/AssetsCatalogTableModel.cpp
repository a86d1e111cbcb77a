/*
 * Presents catalogue rows to a table view without holding them. reload() fixes the row count, and
 * data() fetches a row through the supplied function and picks the value by the column's
 * identifier.
 */
#include "app/AssetsCatalogTableModel.h"

#include "platform/core/Localization.h"

#include <algorithm>
#include <limits>

const QStringList &AssetsCatalogTableModel::columnIdentifiers()
{
    // The position in this list is the column number. The titles in headerData() and the right
    // alignment of column 2 follow the same order, so they must change together.
    static const QStringList identifiers{QStringLiteral("postScriptName"), QStringLiteral("filePath"),
                                         QStringLiteral("collectedCount")};
    return identifiers;
}

AssetsCatalogTableModel::AssetsCatalogTableModel(RowSource rows, QObject *parent)
    : QAbstractTableModel(parent)
    , m_rows(std::move(rows))
{
}

// The limits are applied in 64 bits before narrowing: -1 becomes 0 and 3000000000 becomes
// 2147483647.
void AssetsCatalogTableModel::reload(qint64 rowCount)
{
    beginResetModel();
    // A view counts its rows in an int.
    m_rowCount = int(std::clamp<qint64>(rowCount, 0, std::numeric_limits<int>::max()));
    endResetModel();
}

int AssetsCatalogTableModel::rowCount(const QModelIndex &parent) const
{
    // A table's cells have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : m_rowCount;
}

int AssetsCatalogTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(columnIdentifiers().size());
}

QVariant AssetsCatalogTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rowCount)
        return {};
    if (role == Qt::TextAlignmentRole && index.column() == 2)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    // Roles such as fonts and colours are turned away before the row source is asked. The tooltip
    // repeats the cell's text, which shows a shortened path in full.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    const std::optional<QVariantMap> row = m_rows ? m_rows(quint64(index.row())) : std::nullopt;
    // A row without values shows empty text.
    if (!row)
        return QString();
    // A missing key yields an invalid value, which reads as empty text.
    return row->value(columnIdentifiers().value(index.column())).toString();
}

QVariant AssetsCatalogTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case 0: return kestora::platform::localizedString("PostScript Name");
    case 1: return kestora::platform::localizedString("File");
    case 2: return kestora::platform::localizedString("Collected");
    default: return {};
    }
}
