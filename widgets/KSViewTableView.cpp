/*
 * Stacks whole widgets as the rows of a scrolling list. A reload deletes the old row views, asks
 * the data source for each row's group flag and view, and then lays the rows out from top to
 * bottom with heights asked afresh. A change of width repeats only the layout. The stored
 * rectangles also serve the painting of group rows and the lookups by row.
 */
#include "widgets/KSViewTableView.h"

#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>

#include <cmath>

// Holds the row views as its children, so what it paints lies behind them. The stored row
// rectangles are in its coordinates.
class KSViewTableView::RowsView : public QWidget {
public:
    explicit RowsView(KSViewTableView &table) : QWidget(&table), m_table(table) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().base());
        // Group rows sit on a panel of their own, as a list's section titles do.
        const QColor panel = palette().color(QPalette::AlternateBase);
        const QColor rule = palette().color(QPalette::Midlight);
        for (int row = 0; row < m_table.numberOfRows(); ++row) {
            if (!m_table.isGroupRow(row))
                continue;
            const QRect r = m_table.rectOfRow(row);
            painter.fillRect(r, panel);
            painter.setPen(rule);
            painter.drawLine(r.bottomLeft(), r.bottomRight());
        }
    }

private:
    KSViewTableView &m_table;
};

KSViewTableView::KSViewTableView(QWidget *parent) : QScrollArea(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(false);
    m_rowsView = new RowsView(*this);
    setWidget(m_rowsView);
}

KSViewTableView::~KSViewTableView() = default;

void KSViewTableView::registerTemplate(const QString &identifier, std::function<QWidget *()> make)
{
    m_templates.insert(identifier, std::move(make));
}

QWidget *KSViewTableView::makeViewWithIdentifier(const QString &identifier) const
{
    const auto it = m_templates.constFind(identifier);
    return it == m_templates.cend() ? nullptr : (*it)();
}

int KSViewTableView::boundsWidth() const
{
    return viewport()->width();
}

void KSViewTableView::clearRows()
{
    // The views are children of the rows widget and would stay on screen if only the slots went.
    for (RowSlot &slot : m_rows)
        delete slot.view.data();
    m_rows.clear();
}

void KSViewTableView::reloadData()
{
    clearRows();
    const int count = m_dataSource ? std::max(0, m_dataSource->numberOfRowsInTableView(*this)) : 0;
    m_rows.resize(static_cast<size_t>(count));
    for (int row = 0; row < count; ++row) {
        RowSlot &slot = m_rows[static_cast<size_t>(row)];
        slot.group = m_dataSource->tableViewIsGroupRow(*this, row);
        slot.view = m_dataSource->tableViewViewForRow(*this, row);
        if (slot.view) {
            // setParent hands the view's ownership to the rows widget and hides it, so it must be
            // shown again.
            slot.view->setParent(m_rowsView);
            slot.view->show();
        }
    }
    m_laidOutWidth = -1;
    layoutRows();
}

void KSViewTableView::layoutRows()
{
    const int width = boundsWidth();
    // Noted before the resize below, which can bring in the scroll bar and narrow the viewport: a
    // layout that then runs from resizeEvent stores the newer width, which must not be
    // overwritten.
    m_laidOutWidth = width;
    int y = 0;
    for (int row = 0; row < numberOfRows(); ++row) {
        RowSlot &slot = m_rows[static_cast<size_t>(row)];
        const double asked = m_dataSource ? m_dataSource->tableViewHeightOfRow(*this, row) : 0.0;
        // Heights round up, so 20.2 takes 21 pixels; a zero, negative, infinite or NaN height
        // gives an empty row that keeps its slot.
        const int height = std::isfinite(asked) && asked > 0 ? static_cast<int>(std::ceil(asked)) : 0;
        slot.rect = QRect(0, y, width, height);
        if (slot.view)
            slot.view->setGeometry(slot.rect);
        y += height;
    }
    m_rowsView->resize(width, y);
    m_rowsView->update();
}

void KSViewTableView::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    if (boundsWidth() != m_laidOutWidth)
        layoutRows();
}

QWidget *KSViewTableView::viewAtRow(int row) const
{
    return row >= 0 && row < numberOfRows() ? m_rows[static_cast<size_t>(row)].view.data() : nullptr;
}

QRect KSViewTableView::rectOfRow(int row) const
{
    return row >= 0 && row < numberOfRows() ? m_rows[static_cast<size_t>(row)].rect : QRect();
}

bool KSViewTableView::isGroupRow(int row) const
{
    return row >= 0 && row < numberOfRows() && m_rows[static_cast<size_t>(row)].group;
}

// Tests the view itself, then its descendants at every depth. The validity check matters for tag
// 0, since a missing property also converts to 0.
QWidget *viewWithTag(QWidget *view, int tag)
{
    if (!view)
        return nullptr;
    if (view->property("tag").toInt() == tag && view->property("tag").isValid())
        return view;
    const QList<QWidget *> children = view->findChildren<QWidget *>();
    for (QWidget *child : children) {
        const QVariant value = child->property("tag");
        if (value.isValid() && value.toInt() == tag)
            return child;
    }
    return nullptr;
}
