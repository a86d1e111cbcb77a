#pragma once

// The web view on Qt WebEngine. The engine asks about a navigation after the call that started
// it has returned, so the navigation a post or a text starts is marked as expected and allowed
// when it comes, rather than the policy being switched off around the call.

#include "platform/ui/WebView.h"

namespace kestora::platform {

// Whether a view can be made here: as the administrator only when the user has turned the
// engine's sandbox off (QTWEBENGINE_DISABLE_SANDBOX), since the engine would end the process.
bool engineCanStart();
// The factory the application installs; the engine starts with the first view it makes, and
// none is made where engineCanStart says no.
// QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts) must be set before the
// QApplication is made.
WebViewFactory webEngineViewFactory();

} // namespace kestora::platform
