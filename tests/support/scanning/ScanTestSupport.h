#pragma once

// What the scanner tests share: the found names of a scan, comparable and printable, an entry
// tree in one line, and scanner services that look nothing up, so a scan's results do not depend
// on the fonts of the machine.

#include "inspection/VDDocumentScanner.h"
#include "platform/core/Defaults.h"

#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <ostream>

namespace kestora::test {

// The names of the fonts and the paths of the placed and embedded images, each in list order.
struct Found {
    QStringList fonts;
    QStringList placed;
    QStringList embedded;

    // Also checks (as a test expectation) that placed images are external and embedded ones
    // internal, since a list in the wrong place would otherwise compare equal by path alone.
    static Found of(const inspection::ScanLists &lists);
    bool operator==(const Found &other) const = default;
};
std::ostream &operator<<(std::ostream &out, const Found &found);
void PrintTo(const Found &found, std::ostream *out);

// The names of an entry's children, "Images[a.tif,b.eps]" style, for compact expectations.
QString shape(const KSDocFileRef &entry);

// Installs services without font look-ups, font activation or XMP information for its lifetime;
// the defaults they read live in a folder of their own.
class QuietServices {
public:
    QuietServices();
    ~QuietServices();
    QuietServices(const QuietServices &) = delete;
    QuietServices &operator=(const QuietServices &) = delete;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<platform::Defaults> m_defaults;
    std::unique_ptr<inspection::ScopedScannerServices> m_scope;
};

} // namespace kestora::test
