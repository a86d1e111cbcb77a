/*
 * Computes the divider limits and pane rules of the two splits as pure functions of the sizes
 * passed in. Both limit functions go through one helper, and the info divider's limits share their
 * formula with the position that shows the info pane. That equality matters: moving to the show
 * position lies within the limits, while the hide position lies beyond them.
 */
#include "document/DocumentSplitLayout.h"

namespace DocumentSplitLayout {

namespace {

bool isValidDivider(int divider, int dividerCount)
{
    return divider >= 0 && divider < dividerCount;
}

double infoDividerPosition(const DocumentSplitSizes &sizes)
{
    // With a width of 1000, a divider of 1 and info content of 250, this gives 749.
    return sizes.contentWidth - sizes.infoDividerThickness - sizes.infoContentWidth;
}

} // namespace

namespace {

enum class Limit { Min, Max };

double limit(Limit which, DocumentSplit split, int divider, int dividerCount, const DocumentSplitSizes &sizes)
{
    if (!isValidDivider(divider, dividerCount))
        return 0;
    switch (split) {
    case DocumentSplit::Main:
        // Minimum and maximum are both 204, so any other position lies outside the limits.
        if (divider == 0)
            return StageHeight;
        if (divider == 1) {
            // Leaves the collection pane its 21: in a split 700 high the divider stops at 679.
            if (which == Limit::Max)
                return sizes.infoSplitHeight - ListPaneMinimum;
            // With the stage shown at 204 and a divider of 1, the minimum is 204 + 1 + 21 = 226,
            // which leaves the documents pane 21. With the stage collapsed the minimum drops to 0.
            return sizes.stageCollapsed ? 0 : sizes.stageHeight + sizes.mainDividerThickness + ListPaneMinimum;
        }
        return OtherDividerLimit;
    case DocumentSplit::Info:
        return infoDividerPosition(sizes);
    case DocumentSplit::Other:
        break;
    }
    return OtherDividerLimit;
}

} // namespace

double constrainMinCoordinate(DocumentSplit split, int divider, int dividerCount, const DocumentSplitSizes &sizes)
{
    return limit(Limit::Min, split, divider, dividerCount, sizes);
}

double constrainMaxCoordinate(DocumentSplit split, int divider, int dividerCount, const DocumentSplitSizes &sizes)
{
    return limit(Limit::Max, split, divider, dividerCount, sizes);
}

bool shouldAdjustSizeOfSubview(DocumentSplit split, DocumentPane pane)
{
    // The pane named here for each split is the same one canCollapseSubview lets collapse.
    if (split == DocumentSplit::Info)
        return pane != DocumentPane::InfoPane;
    if (split == DocumentSplit::Main)
        return pane != DocumentPane::Stage;
    return true;
}

bool canCollapseSubview(DocumentSplit split, DocumentPane pane)
{
    if (split == DocumentSplit::Main)
        return pane == DocumentPane::Stage;
    if (split == DocumentSplit::Info)
        return pane == DocumentPane::InfoPane;
    return false;
}

bool shouldHideDividerAtIndex(DocumentSplit split, int divider)
{
    // The divider between the two list panes, index 1 of the main split, stays visible.
    return (split == DocumentSplit::Main || split == DocumentSplit::Info) && divider == 0;
}

double showInfoPosition(const DocumentSplitSizes &sizes)
{
    return infoDividerPosition(sizes);
}

double hideInfoPosition(const DocumentSplitSizes &sizes)
{
    // For any positive divider thickness or info width this exceeds the maximum, 1000 against 749
    // in the example above.
    return sizes.contentWidth;
}

} // namespace DocumentSplitLayout
