#pragma once

// What the fuzz targets over whole document scans share: a failed check that stops the run where
// libFuzzer sees it, scanner services that only scan (no font look-ups, no activation, no log
// output), and the rules every found list keeps. Header-only, since each target is a program of
// its own.

#include "inspection/VDDocumentScanner.h"
#include "platform/core/Defaults.h"

#include <QDir>
#include <QString>
#include <QtGlobal>

#include <cstdlib>
#include <memory>
#include <utility>

namespace kestora::fuzz {

inline void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Installs the scan-only services for the rest of the program; call it once, from the
// initialiser of a global (it answers true for that). The defaults the scanner reads live in a
// file of the target's own in the temporary folder.
inline bool installScanOnlyServices(const QString &defaultsFileName)
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    static platform::Defaults defaults(QDir::temp().filePath(defaultsFileName));
    inspection::ScannerServices services;
    services.defaults = &defaults;
    inspection::setScannerServices(std::make_shared<const inspection::ScannerServices>(std::move(services)));
    return true;
}

// Every font has a name, every image a path, placed images are external and embedded ones
// internal.
inline void checkLists(const inspection::ScanLists &lists)
{
    for (const KSDocFileRef &font : lists.fonts)
        check(!font->name().isEmpty());
    for (const KSDocFileRef &image : lists.placed)
        check(!image->path().isEmpty() && !image->isInternal());
    for (const KSDocFileRef &image : lists.embedded)
        check(!image->path().isEmpty() && image->isInternal());
}

} // namespace kestora::fuzz
