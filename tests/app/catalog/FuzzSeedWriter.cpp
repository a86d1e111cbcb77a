// Writes the seeds of the suitcase fuzz target (tests/fuzz/seeds/suitcase) when
// KESTORA_WRITE_SUITCASE_SEEDS names a folder; otherwise it has nothing to do. The seeds are
// family resources and resource forks holding them, well-formed and hostile.

#include "CatalogFixtures.h"

#include "app/catalog/FontSuitcase.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace kestora::catalog;
using namespace kestora::test;
using namespace kestora::test::catalog;

namespace {

TEST(FontSuitcase, WriteFuzzSeeds)
{
    const QString folder = qEnvironmentVariable("KESTORA_WRITE_SUITCASE_SEEDS");
    if (folder.isEmpty())
        GTEST_SKIP() << "set KESTORA_WRITE_SUITCASE_SEEDS to the seed folder to write the seeds";
    ASSERT_TRUE(QDir().mkpath(folder));
    FondFixture times;
    times.strings = {"Times"};
    QList<NamedBytes> seeds{
        {QStringLiteral("family.fond"), helveticaFamily().bytes()},
        {QStringLiteral("suitcase-two-families.rsrc"), suitcaseFork({helveticaFamily().bytes(), times.bytes()})},
        {QStringLiteral("suitcase-truncated.rsrc"), suitcaseFork({helveticaFamily().bytes()}).chopped(40)},
        {QStringLiteral("hostile-overlapping-families.rsrc"), overlappingSuitcaseFork()},
    };
    for (const NamedBytes &hostile : hostileFamilies()) {
        ASSERT_TRUE(fondPostScriptNames(hostile.bytes).isEmpty()) << qPrintable(hostile.name);
        seeds.append({QStringLiteral("hostile-") + hostile.name + QStringLiteral(".fond"), hostile.bytes});
        seeds.append({QStringLiteral("hostile-") + hostile.name + QStringLiteral(".rsrc"), suitcaseFork({hostile.bytes})});
    }
    for (const NamedBytes &seed : seeds)
        ASSERT_TRUE(writeFile(QDir(folder).filePath(seed.name), seed.bytes)) << qPrintable(seed.name);
}

} // namespace
