/*
 * Collects typed characters into a search string and selects the first row that matches it.
 * keyPressEvent sorts each key with classifyTypeaheadKey, appends the text, searches at once and
 * then asks the scheduler for a delayed clear. Each key starts a timer of its own and none is
 * cancelled; the text carried by the timer lets shouldClearTypeahead decide whether that timer
 * still applies.
 */
#include "widgets/VDTypeaheadOutlineView.h"

#include "widgets/TypeaheadRules.h"

#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

#include <cmath>

using namespace kestora::widgets;

VDTypeaheadOutlineView::VDTypeaheadOutlineView(QWidget *parent)
    : QTreeView(parent)
{
    // An empty scheduler installs the QTimer one, so m_scheduler can be called from the first key
    // on.
    setTypeaheadScheduler({});
}

void VDTypeaheadOutlineView::setTypeaheadScheduler(Scheduler scheduler)
{
    if (scheduler) {
        m_scheduler = std::move(scheduler);
        return;
    }
    m_scheduler = [this](double seconds, std::function<void()> callback) {
        const int ms = static_cast<int>(std::lround(std::max(0.0, seconds) * 1000));
        // With this as context, the timer does not fire once the view is destroyed. An interval of
        // 1.5 becomes 1500 ms, a negative one 0.
        QTimer::singleShot(ms, this, std::move(callback));
    };
}

int VDTypeaheadOutlineView::typeaheadColumnIndex() const
{
    if (!model())
        return 0;
    const int columns = model()->columnCount();
    const QString wanted = m_typeaheadColumn.isEmpty() ? QStringLiteral("name") : m_typeaheadColumn;
    for (int c = 0; c < columns; ++c) {
        if (model()->headerData(c, Qt::Horizontal, ColumnIdentifierRole).toString() == wanted)
            return c;
    }
    return 0;
}

void VDTypeaheadOutlineView::selectTypeaheadRow()
{
    if (!model() || !m_usesTypeahead || m_typeaheadString.isEmpty())
        return;
    const int column = typeaheadColumnIndex();
    // indexBelow follows the rows as laid out, so children of a collapsed row are not searched.
    for (QModelIndex row = model()->index(0, 0); row.isValid(); row = indexBelow(row)) {
        const QString value = row.siblingAtColumn(column).data(Qt::DisplayRole).toString();
        if (!typeaheadMatches(value, m_typeaheadString))
            continue;
        selectionModel()->select(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // NoUpdate moves the current index without disturbing the row selection just made.
        selectionModel()->setCurrentIndex(row, QItemSelectionModel::NoUpdate);
        scrollTo(row);
        return;
    }
}

void VDTypeaheadOutlineView::clearTypeaheadStringWithTimer(const std::optional<QString> &carried)
{
    if (shouldClearTypeahead(m_typeaheadString, carried))
        m_typeaheadString.clear();
}

void VDTypeaheadOutlineView::keyboardSearch(const QString &)
{
    // Type-ahead is this view's own (keyPressEvent); Qt's search would act on other keys too.
}

void VDTypeaheadOutlineView::keyPressEvent(QKeyEvent *event)
{
    const QString text = event->text();
    if (classifyTypeaheadKey(m_usesTypeahead, text) == TypeaheadKey::PassOn) {
        QTreeView::keyPressEvent(event);
        return;
    }
    appendTypeaheadString(text);
    selectTypeaheadRow();
    // A replaced scheduler may run the callback after the view is gone, hence the guarded pointer.
    QPointer<VDTypeaheadOutlineView> self(this);
    const QString carried = m_typeaheadString;
    m_scheduler(m_typeaheadInterval, [self, carried] {
        if (self)
            self->clearTypeaheadStringWithTimer(carried);
    });
    event->accept();
}
