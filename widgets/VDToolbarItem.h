#pragma once

// Toolbar items that windows validate through their target. The toolbar's own rule enables
// button items only; an item with a control (a segmented control, a search field) is left as it
// is. VDToolbarItem asks the target for those too.

#include "widgets/ToolbarItem.h"

class VDToolbarItem : public ToolbarItem {
    Q_OBJECT

public:
    using ToolbarItem::ToolbarItem;

    // The toolbar's own rule; then an item with a view, a target and an action whose target
    // validates toolbar items is enabled exactly when the target says yes.
    void validate() override;
};

// A button item: validated by the toolbar's own rule only, whatever it carries.
class VDButtonToolbarItem : public ToolbarItem {
    Q_OBJECT

public:
    using ToolbarItem::ToolbarItem;

    void validate() override;
};
