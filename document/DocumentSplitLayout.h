#pragma once

// The rules of the collection window's two split views. The main split stacks the cover-flow
// stage (204 high when shown) over the documents pane and the collection pane; the info split
// puts the info pane of fixed width at the right of everything else.
//
// - The stage divider stays at 204 and the info divider at the info pane's width: users can't
//   drag them. Hiding and showing move them past or back to that limit, which collapses or
//   restores the pane (ZRNSplitView carries that out).
// - The two list panes keep at least 21 high while the stage is shown.
// - Resizing the window changes neither the stage's height nor the info pane's width.
//
// Headless: the sizes the rules depend on are handed in.

#include <optional>

enum class DocumentSplit { Main, Info, Other };

// The panes by role; the index of a pane in its split view is the view's business.
enum class DocumentPane { Stage, DocumentsPane, CollectionPane, InfoPane, ContentPane, Other };

// What the limits are computed from, read from the views at the moment they are asked.
struct DocumentSplitSizes {
    double contentWidth = 0;         // W: the window's content width
    double infoDividerThickness = 0; // T
    double infoContentWidth = 0;     // P: the info pane's content (its fixed width), 0 when absent
    bool stageCollapsed = false;
    double stageHeight = 0;
    double mainDividerThickness = 0;
    double infoSplitHeight = 0;
};

namespace DocumentSplitLayout {

// The stage's height when shown; divider 0 of the main split is fixed there.
inline constexpr double StageHeight = 204;
// What each list pane keeps below the stage, and the bound of any other divider.
inline constexpr double ListPaneMinimum = 21;
inline constexpr double OtherDividerLimit = 20;

// The limits of a divider (its position, from the split view's leading edge). A divider index
// outside [0, dividerCount) answers 0.
double constrainMinCoordinate(DocumentSplit split, int divider, int dividerCount, const DocumentSplitSizes &sizes);
double constrainMaxCoordinate(DocumentSplit split, int divider, int dividerCount, const DocumentSplitSizes &sizes);

// Whether the pane grows and shrinks with its split view.
bool shouldAdjustSizeOfSubview(DocumentSplit split, DocumentPane pane);
bool canCollapseSubview(DocumentSplit split, DocumentPane pane);
bool shouldHideDividerAtIndex(DocumentSplit split, int divider);

// Where the info divider goes to show the pane: W - T - P. The pane's own width is not used: a
// collapsed pane can report 0, which would keep it hidden.
double showInfoPosition(const DocumentSplitSizes &sizes);
// Past the right edge: the pane collapses.
double hideInfoPosition(const DocumentSplitSizes &sizes);

} // namespace DocumentSplitLayout
