/*
 * Acts as both data source and delegate of an outline view, and counts or stores the delegate
 * calls that tests assert on. A test builds nodes with fakeNode from the leaves up, puts the roots
 * into top, and calls attach, which sets the columns, the source and the delegate and then
 * reloads. The view receives a node's own shared pointer as its item, so node() can cast it back
 * and tests can compare items by address. Tests that later edit top or children reload the view
 * themselves.
 */
#pragma once

// A small tree of named nodes served to a KSOutlineView, with a record of what the view told
// its delegate.

#include "widgets/KSOutlineModel.h"
#include "widgets/KSOutlineView.h"

#include <QString>

#include <map>
#include <memory>
#include <vector>

namespace kestora::test {

struct FakeNode {
    QString name;
    int kind = 1;
    int subKind = 0;
    // -1 is mixed, 0 is off and 1 is on.
    int check = 0;
    bool canCollect = true;
    // Weak because the parent already owns its children through shared pointers; a strong link
    // back would form a cycle that is never freed.
    std::weak_ptr<FakeNode> parent;
    std::vector<std::shared_ptr<FakeNode>> children;
};
using FakeNodeRef = std::shared_ptr<FakeNode>;

inline FakeNodeRef fakeNode(const QString &name, std::vector<FakeNodeRef> children = {})
{
    auto node = std::make_shared<FakeNode>();
    node->name = name;
    node->children = std::move(children);
    // The parent link is set only here, so a node pushed into children later has none, and a node
    // passed to two parents keeps the last one.
    for (auto &child : node->children)
        child->parent = node;
    return node;
}

class FakeOutline : public KSOutlineViewDataSource, public KSOutlineViewDelegate {
public:
    std::vector<FakeNodeRef> top;
    int selectionChanges = 0;
    int expansions = 0;
    int collapses = 0;
    int spaceAnswers = 0;
    bool ignoreSpace = false;
    std::vector<QString> headerClicks;
    std::function<void(KSOutlineView *)> onSelectionChange;

    static FakeNode *node(const OutlineItem &item) { return static_cast<FakeNode *>(item.get()); }

    const std::vector<FakeNodeRef> &childrenOf(const OutlineItem &item) const
    {
        // A null item stands for the top level, which has no node of its own.
        return item ? node(item)->children : top;
    }
    int numberOfChildrenOfItem(KSOutlineView *, const OutlineItem &item) override
    {
        return static_cast<int>(childrenOf(item).size());
    }
    OutlineItem childOfItem(KSOutlineView *, int index, const OutlineItem &item) override
    {
        // at() throws for an index past the end; a negative index becomes a huge size_t and throws
        // too.
        return childrenOf(item).at(static_cast<size_t>(index));
    }
    // Unlike childrenOf, this needs a real item, since a null one would be dereferenced.
    bool isItemExpandable(KSOutlineView *, const OutlineItem &item) override { return !node(item)->children.empty(); }
    QVariant objectValueForTableColumn(KSOutlineView *, const QString &column, const OutlineItem &item) override
    {
        if (column == QLatin1String("name"))
            return node(item)->name;
        return {};
    }
    void setObjectValue(KSOutlineView *, const QVariant &value, const QString &column, const OutlineItem &item) override
    {
        if (column == QLatin1String("check"))
            node(item)->check = value.toInt();
    }
    // A top-level node has an empty weak pointer, so lock() gives null, the same value that means
    // the top level elsewhere.
    OutlineItem parentOfItem(KSOutlineView *, const OutlineItem &item) override { return node(item)->parent.lock(); }

    void willDisplayCell(KSOutlineView *, widgets::CellState &cell, const QString &column, const OutlineItem &item) override
    {
        if (column == QLatin1String("check")) {
            cell.state = node(item)->check;
            cell.enabled = node(item)->canCollect;
        }
    }
    void selectionDidChange(KSOutlineView *view) override
    {
        // Counted before the handler runs, so a handler that reloads the view already sees its own
        // change in the total.
        ++selectionChanges;
        if (onSelectionChange)
            onSelectionChange(view);
    }
    bool shouldSelectTableColumn(KSOutlineView *, const QString &column) override
    {
        headerClicks.push_back(column);
        return true;
    }
    void itemDidExpand(KSOutlineView *, const OutlineItem &) override { ++expansions; }
    void itemDidCollapse(KSOutlineView *, const OutlineItem &) override { ++collapses; }
    bool outlineViewShouldIgnoreSpaceKey(KSOutlineView *) override
    {
        // Counts the questions, whatever the answer.
        ++spaceAnswers;
        return ignoreSpace;
    }

    void attach(KSOutlineView &view, bool allowsMixed = true)
    {
        KSTableColumn check;
        check.identifier = QStringLiteral("check");
        check.cell = KSTableColumn::Cell::CheckBox;
        check.width = 24;
        check.resizable = false;
        check.allowsMixedState = allowsMixed;
        KSTableColumn name;
        name.identifier = QStringLiteral("name");
        name.title = QStringLiteral("Name");
        name.cell = KSTableColumn::Cell::ImageAndText;
        name.width = 200;
        // The order matters to tests that use section numbers: check is section 0 and name is
        // section 1.
        view.setTableColumns({check, name});
        view.setDataSource(this);
        view.setDelegate(this);
        view.reloadData();
    }
};

} // namespace kestora::test
