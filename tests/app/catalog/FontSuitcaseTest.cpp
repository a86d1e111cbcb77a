/*
 * Checks how PostScript font names are read out of classic Mac font suitcases, from the bytes of a
 * single family resource up to whole files on disk. Most cases build a family with a fixture,
 * alter one field, turn it into bytes and compare the list of names. Wrapping those bytes in a
 * resource fork and parsing it as a ResourceMap runs the same names through the suitcase level,
 * where families are merged. Damaged or foreign input is expected to end in an empty list or no
 * map.
 */
#include "CatalogFixtures.h"

#include "app/catalog/FontSuitcase.h"
#include "platform/files/HFSCode.h"

#include <gtest/gtest.h>

#include <functional>

using namespace kestora::catalog;
using namespace kestora::test;
using namespace kestora::test::catalog;
using kestora::platform::ResourceMap;

namespace {

// The string table is numbered from 1: string 1 is the base name, and a style's index picks a
// string whose bytes are themselves numbers of the strings to append. With strings[1] as 3, 9, 4
// the name is "Helvetica", then string 3 ("-"), nothing for 9, then string 4 ("Bold").
TEST(FontSuitcase, AFamilyGivesItsBaseNameExpandedWithTheSuffixesOfEachStyle)
{
    const struct {
        const char *what;
        std::function<void(FondFixture &)> change;
        // An empty list and the bare base name are different outcomes. Styles with index 0 do
        // count as collected and yield nothing, while a family from which no index was collected
        // falls back to its base name.
        QStringList expected;
    } cases[] = {
        {"each style once, in order of first appearance", [](FondFixture &) {},
         {QStringLiteral("Helvetica"), QStringLiteral("Helvetica-Bold"), QStringLiteral("Helvetica-BoldOblique")}},
        {"no association entries: the base name alone", [](FondFixture &f) { f.entries.clear(); },
         {QStringLiteral("Helvetica")}},
        {"styles whose index is 0 name nothing",
         [](FondFixture &f) { f.entries = {{12, 2, 128}, {12, 4, 129}}; },
         {}},
        {"styles above 47 and negative ones have no index",
         [](FondFixture &f) { f.entries = {{12, 48, 128}, {12, -1, 129}, {12, 1, 130}}; },
         {QStringLiteral("Helvetica-Bold")}},
        {"only styles beyond the index: no index collected, the base name",
         [](FondFixture &f) { f.entries = {{12, 100, 128}}; },
         {QStringLiteral("Helvetica")}},
        {"an index above the string count is skipped",
         [](FondFixture &f) { f.styleIndexes[1] = 7; },
         {QStringLiteral("Helvetica"), QStringLiteral("Helvetica-BoldOblique")}},
        {"suffix codes above the string count are left out",
         [](FondFixture &f) { f.strings[1] = QByteArray("\x03\x09\x04", 3); },
         {QStringLiteral("Helvetica"), QStringLiteral("Helvetica-Bold"), QStringLiteral("Helvetica-BoldOblique")}},
        {"two styles naming one index give one name",
         [](FondFixture &f) { f.styleIndexes[3] = 2; },
         {QStringLiteral("Helvetica"), QStringLiteral("Helvetica-Bold")}},
        {"Mac OS Roman text", [](FondFixture &f) { f.strings[0] = "Caf\x8e"; f.entries = {}; },
         {QStringLiteral("Caf\u00e9")}},
        {"an empty string table gives no name", [](FondFixture &f) { f.strings.clear(); }, {}},
        {"a name longer than a Pascal string can hold is no font's name",
         [](FondFixture &f) {
             // A Pascal string holds at most 255 bytes. The bold name would be 9 + 1 + 200 + 200 =
             // 410 bytes and is dropped; the bold oblique one is 9 + 1 + 200 + 7 = 217 and stays.
             f.strings[3] = QByteArray(200, 'B');
             f.strings[1] = QByteArray("\x03\x04\x04", 3);
         },
         {QStringLiteral("Helvetica"), QStringLiteral("Helvetica-") + QString(200, QLatin1Char('B')) + QStringLiteral("Oblique")}},
    };
    for (const auto &c : cases) {
        // A fresh family for each case, so that one case's change does not leak into the next.
        FondFixture fond = helveticaFamily();
        c.change(fond);
        EXPECT_EQ(fondPostScriptNames(fond.bytes()), c.expected) << c.what;
    }
}

TEST(FontSuitcase, EveryCutOfAFamilyResourceGivesNoNames)
{
    const QByteArray whole = helveticaFamily().bytes();
    // Without this check the loop below would also pass for a family that never gave any names.
    ASSERT_FALSE(fondPostScriptNames(whole).isEmpty());
    // Lengths run from 0 to one byte short of the whole, so even the loss of the last byte must
    // empty the list rather than shorten it.
    for (qsizetype length = 0; length < whole.size(); ++length) {
        // A copy of exactly that length, so that the address sanitizer sees a read past it.
        const QByteArray cut(whole.constData(), length);
        EXPECT_TRUE(fondPostScriptNames(cut).isEmpty()) << length;
    }
}

TEST(FontSuitcase, HostileCountsAndOffsetsGiveNoNames)
{
    for (const NamedBytes &hostile : hostileFamilies()) {
        // Copies of exactly their length, so that the address sanitizer sees a read past them.
        const QByteArray bytes(hostile.bytes.constData(), hostile.bytes.size());
        EXPECT_TRUE(fondPostScriptNames(bytes).isEmpty()) << qPrintable(hostile.name);
        const ResourceMap::Result fork = ResourceMap::parse(suitcaseFork({bytes}));
        // The fork around the hostile family is well-formed and must parse; the damage is met only
        // when the family inside it is read.
        ASSERT_TRUE(fork.value);
        EXPECT_TRUE(suitcasePostScriptNames(*fork.value).isEmpty()) << qPrintable(hostile.name);
    }
    // 0xFFFF counts as -1 entries: an empty table, not 65,536 entries.
    QByteArray none = helveticaFamily().bytes();
    // The word at byte 52 stores the number of entries less one, so -1 + 1 = 0 entries.
    set16(none, 52, 0xFFFF);
    EXPECT_EQ(fondFontEntries(none)->size(), 0);
    // With no entries there are no styles to follow, which leaves the base name, as in the case of
    // cleared entries above.
    EXPECT_EQ(fondPostScriptNames(none), QStringList({QStringLiteral("Helvetica")}));
}

TEST(FontSuitcase, ASuitcaseGivesTheNamesOfAllItsFamiliesOnce)
{
    FondFixture times;
    times.strings = {"Times"};
    // Helvetica goes in twice, around Times. Its second copy must add nothing, and the order is
    // that of first appearance.
    const QByteArray fork = suitcaseFork({helveticaFamily().bytes(), times.bytes(), helveticaFamily().bytes()});
    const ResourceMap::Result map = ResourceMap::parse(fork);
    ASSERT_TRUE(map.value) << qPrintable(map.error);
    EXPECT_EQ(suitcasePostScriptNames(*map.value),
              QStringList({QStringLiteral("Helvetica"), QStringLiteral("Helvetica-Bold"),
                           QStringLiteral("Helvetica-BoldOblique"), QStringLiteral("Times")}));
}

TEST(FontSuitcase, ReferencesIntoAnotherResourcesBytesAreNotRead)
{
    const ResourceMap::Result map = ResourceMap::parse(overlappingSuitcaseFork());
    ASSERT_TRUE(map.value) << qPrintable(map.error);
    // The inner reference on its own is a family of its own.
    ASSERT_EQ(fondPostScriptNames(map.value->data(kestora::platform::hfscode::code("FOND"), 257).value()),
              QStringList({QStringLiteral("Times")}));
    EXPECT_EQ(suitcasePostScriptNames(*map.value),
              QStringList({QStringLiteral("Helvetica"), QStringLiteral("Helvetica-Bold"),
                           QStringLiteral("Helvetica-BoldOblique")}));
}

class SuitcaseFileTest : public TempDirTest {};

TEST_F(SuitcaseFileTest, TheResourcesComeFromTheSidecarElseFromADataForkLaidOutAsOne)
{
    const QByteArray fork = suitcaseFork({helveticaFamily().bytes()});
    const QString sidecar = path(QStringLiteral("Helvetica"));
    ASSERT_TRUE(writeSuitcase(sidecar, fork));
    std::optional<ResourceMap> resources = suitcaseResources(sidecar);
    ASSERT_TRUE(resources);
    EXPECT_EQ(suitcasePostScriptNames(*resources).size(), 3);

    const QString dataFork = path(QStringLiteral("Helvetica.dfont"));
    // The same fork bytes as above, now as the plain content of the file instead of in a sidecar.
    ASSERT_TRUE(writeFile(dataFork, fork));
    resources = suitcaseResources(dataFork);
    ASSERT_TRUE(resources);
    EXPECT_EQ(suitcasePostScriptNames(*resources).first(), QStringLiteral("Helvetica"));

    const QString plain = path(QStringLiteral("notes.txt"));
    ASSERT_TRUE(writeFile(plain, "not a resource fork at all, only some text"));
    // Text, an empty file and a missing file each give no map at all, which callers can tell from
    // a map without families.
    EXPECT_FALSE(suitcaseResources(plain));
    const QString empty = path(QStringLiteral("empty"));
    ASSERT_TRUE(writeFile(empty, {}));
    EXPECT_FALSE(suitcaseResources(empty));
    EXPECT_FALSE(suitcaseResources(path(QStringLiteral("missing"))));
}

TEST(FontSuitcaseCorpus, ADataForkSuitcaseWithoutFamilyResourcesGivesNoNames)
{
    KESTORA_CORPUS_FILE(dfont, "exiftool/Font.dfont");
    const std::optional<ResourceMap> resources = suitcaseResources(dfont);
    ASSERT_TRUE(resources) << "the suitcase's data fork is a resource map";
    // A font is present as an "sfnt" resource, so the empty list below means that names are taken
    // from family resources alone.
    EXPECT_TRUE(resources->resource(kestora::platform::hfscode::code("sfnt"), 128).has_value());
    EXPECT_TRUE(suitcasePostScriptNames(*resources).isEmpty());
}

TEST(FontSuitcaseCorpus, AnAppleDoubleFileIsNoSuitcase)
{
    KESTORA_CORPUS_FILE(appleDouble, "exiftool/MacOS.macos");
    const std::optional<ResourceMap> resources = suitcaseResources(appleDouble);
    // Either outcome is accepted, no map or a map without names; what matters is that no font name
    // comes out.
    EXPECT_TRUE(!resources || suitcasePostScriptNames(*resources).isEmpty());
}

} // namespace
