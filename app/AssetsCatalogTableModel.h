#pragma once

// The catalogue panel's table: three columns named as the row values they show
// ("postScriptName", "filePath", "collectedCount"). The number of rows is the count taken when
// the table was last reloaded, not a query per call: the view asks for it many times each time
// it paints. Each cell's value comes through the catalogue's row window.

#include <QAbstractTableModel>
#include <QVariantMap>

#include <functional>
#include <optional>

class AssetsCatalogTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    using RowSource = std::function<std::optional<QVariantMap>(quint64 row)>;

    static const QStringList &columnIdentifiers();

    explicit AssetsCatalogTableModel(RowSource rows, QObject *parent = nullptr);

    // Takes the new number of rows and drops everything the view knew.
    void reload(qint64 rowCount);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    RowSource m_rows;
    int m_rowCount = 0;
};
