#include "app/PreferencesGeometry.h"

#include <cmath>

namespace kestora::app {

QRect preferencesFrameForPane(const QRect &frame, const QSize &content, const QSize &pane)
{
    const int width = frame.width() + pane.width() - content.width();
    const int height = frame.height() + pane.height() - content.height();
    // Half of an odd change goes left: the centre moves by at most half a pixel.
    const int x = frame.x() - static_cast<int>(std::floor((width - frame.width()) / 2.0));
    return QRect(x, frame.y(), width, height);
}

int preferencesPaneForTag(std::optional<int> tag)
{
    if (!tag || *tag == 0)
        return 0;
    return *tag == 1 ? 1 : 2;
}

} // namespace kestora::app
