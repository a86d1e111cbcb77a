/*
 * Turns scan results and entry trees into plain strings that tests can compare and print, and
 * installs quiet scanner services for the lifetime of an object. A failed comparison of Found
 * values reaches the test log through PrintTo, which uses the stream operator.
 */
#include "tests/support/scanning/ScanTestSupport.h"

#include <gtest/gtest.h>

namespace kestora::test {

Found Found::of(const inspection::ScanLists &lists)
{
    Found found;
    for (const KSDocFileRef &font : lists.fonts)
        found.fonts << font->name();
    for (const KSDocFileRef &image : lists.placed) {
        EXPECT_FALSE(image->isInternal()) << image->path().toStdString();
        found.placed << image->path();
    }
    for (const KSDocFileRef &image : lists.embedded) {
        EXPECT_TRUE(image->isInternal()) << image->path().toStdString();
        found.embedded << image->path();
    }
    return found;
}

std::ostream &operator<<(std::ostream &out, const Found &found)
{
    return out << "fonts [" << found.fonts.join(", ").toStdString() << "] placed ["
               << found.placed.join(", ").toStdString() << "] embedded [" << found.embedded.join(", ").toStdString()
               << "]";
}

void PrintTo(const Found &found, std::ostream *out)
{
    *out << found;
}

// The entry's own name is left out, and an entry without children gives an empty string. Children
// A, holding B and C, and D give "A[B,C],D"; the recursion fills each pair of brackets.
QString shape(const KSDocFileRef &entry)
{
    QStringList parts;
    for (const KSDocFileRef &child : entry->children()) {
        QString part = child->name();
        if (child->hasChildren())
            part += QLatin1Char('[') + shape(child) + QLatin1Char(']');
        parts << part;
    }
    return parts.join(QLatin1Char(','));
}

QuietServices::QuietServices()
{
    // The defaults are made first because the services hold only a raw pointer to them.
    m_defaults = std::make_unique<platform::Defaults>(m_dir.filePath("defaults.ini"));
    inspection::ScannerServices services;
    services.defaults = m_defaults.get();
    m_scope = std::make_unique<inspection::ScopedScannerServices>(std::move(services));
}

// The services go before the defaults they point at.
QuietServices::~QuietServices()
{
    m_scope.reset();
}

} // namespace kestora::test
