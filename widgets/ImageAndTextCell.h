#pragma once

// A list cell drawing an icon left of its text, scaled down to the row's height (the item's
// Qt::DecorationRole image, natural size). The geometry is that of CellGeometry.h; the panel
// behind the row is drawn over the whole cell first so the icon's slice is highlighted too.

#include "widgets/VDTruncatingTextFieldCell.h"

#include <QImage>

class ImageAndTextCell : public VDTruncatingTextFieldCell {
    Q_OBJECT

public:
    explicit ImageAndTextCell(QObject *parent = nullptr);

    // Draws image and text into cellFrame as a cell does, for labels outside a list.
    static void drawImageAndText(QPainter *painter, const QStyleOptionViewItem &option, const QRect &cellFrame,
                                 const QImage &image, const QString &text);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    QRect textRect(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    static QImage imageOf(const QModelIndex &index);
};
