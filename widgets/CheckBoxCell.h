#pragma once

// A list cell that is only a check box, centred, showing the cell state the view's delegate
// decorated it with (KSOutlineModel::CellStateRole); a click on it asks the model to step it.

#include <QStyledItemDelegate>

class CheckBoxCell : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit CheckBoxCell(QObject *parent = nullptr);

    // Where the box is drawn in a cell at option.rect.
    static QRect boxRect(const QStyleOptionViewItem &option);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
};
