#pragma once

// The item model of a document outline: a list of entries at the top level, each entry's
// children below it, in the columns "check", "name", "type", "size", "status" and
// "date modified". The check column ticks the entries' collect flags; the outline accepts
// dropped files (text/uri-list) and hands them to its drop handler.

#include "model/KSDocFile.h"

#include <QAbstractItemModel>
#include <QStringList>

#include <functional>
#include <optional>

class DocFilesModel : public QAbstractItemModel {
    Q_OBJECT

public:
    enum Column { CheckColumn, NameColumn, TypeColumn, SizeColumn, StatusColumn, DateModifiedColumn, ColumnCount };
    // The column identifiers, in column order.
    static const QStringList &columnIdentifiers();

    // Drops: the validation answers the insertion row (none: the drop is refused), the
    // acceptance answers whether the drop was taken.
    using DropValidator = std::function<std::optional<int>(const QStringList &paths)>;
    using DropAcceptor = std::function<bool(const QStringList &paths)>;
    // Called after the user ticked or unticked an entry's collect box.
    using CollectChanged = std::function<void(const KSDocFileRef &entry)>;

    explicit DocFilesModel(QObject *parent = nullptr);

    void setDocFiles(const KSDocFileList &docFiles); // resets the model
    const KSDocFileList &docFiles() const { return m_docFiles; }
    void setDropHandlers(DropValidator validate, DropAcceptor accept);
    void setCollectChanged(CollectChanged changed) { m_collectChanged = std::move(changed); }

    KSDocFileRef entryForIndex(const QModelIndex &index) const;
    QModelIndex indexForEntry(const KSDocFileRef &entry, int column = 0) const;
    // The file paths of a drop's data.
    static QStringList pathsFromMimeData(const QMimeData *data);

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    QStringList mimeTypes() const override;
    Qt::DropActions supportedDropActions() const override;
    bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                         const QModelIndex &parent) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;

private:
    const KSDocFileList &siblingsOf(const KSDocFile *entry) const;
    Qt::CheckState checkState(const KSDocFile &entry) const;

    KSDocFileList m_docFiles;
    DropValidator m_validate;
    DropAcceptor m_accept;
    CollectChanged m_collectChanged;
};
