#pragma once

// The table of the locate sheet: answers its selected items (the model's ItemRole of each
// selected row) and lets its delegate take the space key.

#include <QTableView>
#include <QVariantList>

class KSTableView;

class KSTableViewDelegate {
public:
    virtual ~KSTableViewDelegate() = default;
    // true: the delegate dealt with the space key and the table does nothing more with it.
    virtual bool tableViewShouldIgnoreSpaceKey(KSTableView *view) = 0;
};

class KSTableView : public QTableView {
    Q_OBJECT

public:
    // The role under which a model gives the item of a row (in any column).
    static constexpr int ItemRole = Qt::UserRole + 1;

    explicit KSTableView(QWidget *parent = nullptr);

    void setDelegate(KSTableViewDelegate *delegate) { m_delegate = delegate; }
    KSTableViewDelegate *delegate() const { return m_delegate; }

    // The items of the selected rows in ascending row order; rows without one are left out.
    QVariantList selectedItems() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    KSTableViewDelegate *m_delegate = nullptr;
};
