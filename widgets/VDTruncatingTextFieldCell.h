#pragma once

// A list cell drawing one line of text, shortened with an ellipsis when it does not fit; the
// whole text then shows as the cell's tool tip. Whether the text was shortened is measured at
// each draw against the room the text gets.

#include <QStyledItemDelegate>

class VDTruncatingTextFieldCell : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit VDTruncatingTextFieldCell(QObject *parent = nullptr);

    // The row height the cell asks for; 0: the style's own.
    void setRowHeight(int height) { m_rowHeight = height; }
    int rowHeight() const { return m_rowHeight; }

    // Whether the index's text is shortened when drawn with option.
    virtual bool isTruncated(const QStyleOptionViewItem &option, const QModelIndex &index) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

protected:
    // The rectangle the text is drawn in, for a cell at rect.
    virtual QRect textRect(const QStyleOptionViewItem &option, const QModelIndex &index) const;
    // Draws text into rect, shortened to its width, in the colours of option's state.
    static void drawText(QPainter *painter, const QStyleOptionViewItem &option, const QRect &rect, const QString &text,
                         Qt::Alignment alignment);
    static int textMargin(const QStyleOptionViewItem &option);

private:
    int m_rowHeight = 0;
};
