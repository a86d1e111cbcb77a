/*
 * Both overrides start from the base class rule; VDToolbarItem then lets a definite answer from
 * the target replace that result.
 */
#include "widgets/VDToolbarItem.h"

void VDToolbarItem::validate()
{
    ToolbarItem::validate();
    if (!view() || !target() || action().isEmpty())
        return;
    if (const std::optional<bool> answer = target()->validateToolbarItem(*this))
        setEnabled(*answer);
}

void VDButtonToolbarItem::validate()
{
    ToolbarItem::validate();
}
