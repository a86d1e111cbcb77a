#pragma once

// Include once, in one file of each test program that starts the real web engine.
//
// The engine starts only when told before the QApplication exists: it shares its GL contexts,
// and as root (which these machines run as) it starts only with its sandbox off.
//
// Its own code (the bundled browser) frees some objects through a base of another size and
// keeps objects of its own until the process ends, each with a stack wholly inside its stripped
// library; neither is ours to mend, so such a program lets them pass. Our code is still checked.

#include <QByteArray>
#include <QCoreApplication>

#include <unistd.h>

extern "C" const char *__asan_default_options()
{
    return "new_delete_type_mismatch=0";
}

extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libQt6WebEngineCore.so\nleak:libfontconfig.so\n";
}

namespace kestora::test {

inline const bool kWebEngineReady = [] {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    return true;
}();

} // namespace kestora::test
