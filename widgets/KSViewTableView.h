#pragma once

// A table whose rows are views: the data source answers how many rows there are, how tall each
// is, which are group rows, and makes each row's view from a template registered by
// identifier. Rows are stacked at the table's width, group rows on a panel of their own; rows
// are never selected. The views of a reload replace those of the one before; a change of width
// asks for the heights again, since text rows grow and shrink with the width.

#include <QHash>
#include <QPointer>
#include <QScrollArea>
#include <QString>

#include <functional>
#include <vector>

class KSViewTableView;

class KSViewTableViewDataSource {
public:
    virtual ~KSViewTableViewDataSource() = default;
    virtual int numberOfRowsInTableView(KSViewTableView &table) = 0;
    virtual double tableViewHeightOfRow(KSViewTableView &table, int row) = 0;
    virtual bool tableViewIsGroupRow(KSViewTableView &table, int row) = 0;
    // A view made with makeViewWithIdentifier, filled for the row.
    virtual QWidget *tableViewViewForRow(KSViewTableView &table, int row) = 0;
};

class KSViewTableView : public QScrollArea {
    Q_OBJECT

public:
    explicit KSViewTableView(QWidget *parent = nullptr);
    ~KSViewTableView() override;

    // Not owned; none: no rows.
    void setDataSource(KSViewTableViewDataSource *dataSource) { m_dataSource = dataSource; }
    KSViewTableViewDataSource *dataSource() const { return m_dataSource; }

    // Registers how the views of identifier are made.
    void registerTemplate(const QString &identifier, std::function<QWidget *()> make);
    // A new view of the template (null for an unknown identifier); the table takes it over once
    // the data source hands it back for a row.
    QWidget *makeViewWithIdentifier(const QString &identifier) const;

    // Asks the data source for every row again.
    void reloadData();
    // The width rows are laid out at.
    int boundsWidth() const;

    int numberOfRows() const { return static_cast<int>(m_rows.size()); }
    // The row's view and where it sits; null / empty for a row out of range.
    QWidget *viewAtRow(int row) const;
    QRect rectOfRow(int row) const;
    bool isGroupRow(int row) const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    class RowsView;
    struct RowSlot {
        QPointer<QWidget> view;
        bool group = false;
        QRect rect;
    };
    void clearRows();
    void layoutRows();

    KSViewTableViewDataSource *m_dataSource = nullptr;
    QHash<QString, std::function<QWidget *()>> m_templates;
    RowsView *m_rowsView = nullptr;
    std::vector<RowSlot> m_rows;
    int m_laidOutWidth = -1;
};

// The subview of view whose "tag" property is tag (view itself included); null when none is.
QWidget *viewWithTag(QWidget *view, int tag);
template <typename T>
T *viewWithTag(QWidget *view, int tag)
{
    return qobject_cast<T *>(viewWithTag(view, tag));
}
