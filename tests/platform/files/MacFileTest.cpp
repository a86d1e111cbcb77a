// Finder info and resource forks found through the three sources, in their order.

#include "platform/files/ExtendedAttributes.h"
#include "platform/files/FileFacts.h"
#include "platform/files/MacFile.h"

#include "tests/platform/files/MacFixtures.h"
#include "tests/support/TestSupport.h"

#include <QDir>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace kestora::platform;
using namespace kestora::test;

namespace {

// Checks where Finder type and creator codes and resource forks are found for a file: extended
// attributes first, then a "._" sidecar beside it, then a mirror under a __MACOSX folder in its
// own folder or one above. The fixture builds one picture and a fork around it before a test runs;
// tests place those bytes in one of the sources and hand the resulting MacFile to a shared helper
// that checks codes, fork and reported source together. In-memory attributes stand in for the real
// ones where a test must not depend on the file system. The later tests ask for sidecar paths
// directly, with a folder cache, without one, or inside a FileFactsPass, to show that remembered
// folders do not change an answer wrongly.
class MacFileTest : public TempDirTest {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so no test writes to a folder
        // that was not created.
        ASSERT_TRUE(m_dir.isValid());
        m_picture = smallPicture();
        m_fork = buildResourceFork({ { fourCC("PICT"), 256, {}, m_picture } });
    }

    // Parent folders are created on the way, so callers can pass nested paths. The content is the
    // same PostScript header whatever the extension, since these tests look at codes and forks
    // kept outside the data. EXPECT is used because ASSERT needs a function returning void.
    QString makeFile(const QString &relative)
    {
        const QString p = path(relative);
        QDir().mkpath(QFileInfo(p).path());
        EXPECT_TRUE(writeFile(p, "%!PS-Adobe-3.0 EPSF-3.0\n"));
        return p;
    }

    // Both codes and the fork must come from the same source, so a test calling this has to put
    // both there. The texts are compared with their quotes, 'EPSF' for EPSF. A failed ASSERT
    // leaves this helper but not the test that called it.
    void expectCodesAndPicture(const MacFile &file, const char *type, const char *creator, MacFile::Source source)
    {
        SCOPED_TRACE(file.path().toStdString());
        EXPECT_EQ(file.typeText(), QStringLiteral("'%1'").arg(QLatin1String(type)));
        EXPECT_EQ(file.creatorText(), QStringLiteral("'%1'").arg(QLatin1String(creator)));
        EXPECT_EQ(file.finderInfoSource(), source);
        EXPECT_EQ(file.resourceForkSource(), source);
        EXPECT_EQ(file.resourceForkSize(), quint64(m_fork.size()));
        const std::optional<ResourceMap> map = file.resourceMap();
        ASSERT_TRUE(map);
        EXPECT_EQ(map->data(fourCC("PICT"), 256), m_picture);
        EXPECT_EQ(file.resourceData(fourCC("PICT"), 256), m_picture);
        // The fork has a PICT with ID 256 and none with 128, so a lookup that matched the type
        // alone would fail here.
        EXPECT_FALSE(file.resourceData(fourCC("PICT"), 128));
    }

    // The resource's payload, expected back byte for byte.
    QByteArray m_picture;
    // A fork whose single resource is m_picture, as PICT 256. Its size is also the expected fork
    // size, so a test that stores a different fork can't use expectCodesAndPicture unchanged.
    QByteArray m_fork;
};

} // namespace

TEST_F(MacFileTest, ReadsExtendedAttributes)
{
    const QString file = makeFile(QStringLiteral("a.eps"));
    ExtendedAttributes &system = ExtendedAttributes::system();
    // This writes to the real file system, and the result is an errno value with 0 for success.
    // The first write doubles as the probe for whether user attributes are possible here, which is
    // why the second one can be asserted plainly.
    const int rc = system.setValue(file, MacFile::FinderInfoAttribute, finderInfoBytes("EPSF", "ART5"));
    if (ExtendedAttributes::isUnsupported(rc) || rc == EPERM)
        GTEST_SKIP() << "the temporary folder's file system refuses user extended attributes";
    ASSERT_EQ(rc, 0);
    ASSERT_EQ(system.setValue(file, MacFile::ResourceForkAttribute, m_fork), 0);
    // No attribute object is passed, so MacFile has to find what was just stored on the file
    // itself.
    expectCodesAndPicture(MacFile(file), "EPSF", "ART5", MacFile::Source::ExtendedAttributes);
    EXPECT_EQ(MacFile::hfsTypeOfFile(file), QStringLiteral("'EPSF'"));
}

TEST_F(MacFileTest, ReadsTheAttributesBeforeAnySidecar)
{
    const QString file = makeFile(QStringLiteral("a.eps"));
    // The sidecar carries other codes and an empty fork, so reading it by mistake would show in
    // the codes as well as in the source.
    ASSERT_TRUE(writeFile(path(QStringLiteral("._a.eps")), buildAppleDouble(finderInfoBytes("TEXT", "ttxt"), QByteArray())));
    MemoryAttributes attributes;
    // Values are keyed by the path exactly as MacFile is given it, then by attribute name.
    attributes.values[file][MacFile::FinderInfoAttribute] = finderInfoBytes("EPSF", "ART5");
    attributes.values[file][MacFile::ResourceForkAttribute] = m_fork;
    expectCodesAndPicture(MacFile(file, attributes), "EPSF", "ART5", MacFile::Source::ExtendedAttributes);

    // The unprefixed names, as macOS keeps them, count too.
    MemoryAttributes native;
    // A second, separate object, so that the prefixed names set above can't supply the answer.
    native.values[file][MacFile::NativeFinderInfoAttribute] = finderInfoBytes("EPSF", "ART5");
    native.values[file][MacFile::NativeResourceForkAttribute] = m_fork;
    expectCodesAndPicture(MacFile(file, native), "EPSF", "ART5", MacFile::Source::ExtendedAttributes);
}

TEST_F(MacFileTest, ReadsASidecarBesideTheFile)
{
    const QString file = makeFile(QStringLiteral("Links/logo.eps"));
    ASSERT_TRUE(writeFile(path(QStringLiteral("Links/._logo.eps")), buildAppleDouble(finderInfoBytes("EPSF", "8BIM"), m_fork)));
    // Empty attributes rule out the first source, so the result does not depend on what the host
    // file system attaches to new files.
    MemoryAttributes none;
    expectCodesAndPicture(MacFile(file, none), "EPSF", "8BIM", MacFile::Source::Sidecar);
}

TEST_F(MacFileTest, ReadsASidecarMirroredUnderMACOSX)
{
    // JOB/Links/Art/a.tif ← JOB/__MACOSX/Links/Art/._a.tif
    const QString file = makeFile(QStringLiteral("JOB/Links/Art/a.tif"));
    // makeFile created just JOB/Links/Art; the mirrored tree has to exist before the sidecar is
    // written into it.
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("JOB/__MACOSX/Links/Art"))));
    ASSERT_TRUE(writeFile(path(QStringLiteral("JOB/__MACOSX/Links/Art/._a.tif")),
                          buildAppleDouble(finderInfoBytes("TIFF", "8BIM"), m_fork)));
    MemoryAttributes none;
    expectCodesAndPicture(MacFile(file, none), "TIFF", "8BIM", MacFile::Source::MacOSXFolder);

    // The candidates run from the file's own folder outwards. At each step __MACOSX goes in one
    // level higher and the folders passed so far are repeated below it: first Art/__MACOSX, then
    // Links/__MACOSX/Art, then JOB/__MACOSX/Links/Art. The size is a lower bound because the
    // folders above the temporary one add more candidates.
    const QStringList candidates = MacFile::macOSXSidecarPaths(file);
    ASSERT_GE(candidates.size(), 3);
    EXPECT_EQ(candidates[0], QDir::cleanPath(path(QStringLiteral("JOB/Links/Art/__MACOSX/._a.tif"))));
    EXPECT_EQ(candidates[1], QDir::cleanPath(path(QStringLiteral("JOB/Links/__MACOSX/Art/._a.tif"))));
    EXPECT_EQ(candidates[2], QDir::cleanPath(path(QStringLiteral("JOB/__MACOSX/Links/Art/._a.tif"))));

    // A sidecar beside the file comes first.
    ASSERT_TRUE(writeFile(path(QStringLiteral("JOB/Links/Art/._a.tif")), buildAppleDouble(finderInfoBytes("PDF ", "CARO"), m_fork)));
    EXPECT_EQ(MacFile(file, none).typeText(), QStringLiteral("'PDF '"));
    EXPECT_EQ(MacFile(file, none).finderInfoSource(), MacFile::Source::Sidecar);
}

TEST_F(MacFileTest, TheCorpusSidecarHasNoCodesAndAnEmptyFork)
{
    KESTORA_CORPUS_FILE(corpus, "exiftool/MacOS.macos");
    const QString file = makeFile(QStringLiteral("Downloaded.pdf"));
    // The copied bytes become the sidecar of Downloaded.pdf purely through the "._" name beside
    // it.
    ASSERT_TRUE(writeFile(path(QStringLiteral("._Downloaded.pdf")), readFile(corpus)));
    MemoryAttributes none;
    const MacFile mac(file, none);
    // Finder info that is present but holds zero codes differs from having none: the info exists,
    // the code is 0, and the texts are null instead of a quoted run of zero bytes.
    ASSERT_TRUE(mac.finderInfo());
    EXPECT_EQ(mac.typeCode(), 0u);
    EXPECT_TRUE(mac.typeText().isNull());
    EXPECT_TRUE(mac.creatorText().isNull());
    EXPECT_EQ(mac.resourceForkSize(), 286u);
    const std::optional<ResourceMap> map = mac.resourceMap();
    ASSERT_TRUE(map);
    // A resource map stores its number of types less one, so 0xFFFF plus one wraps to 0 in 16
    // bits. Taken literally it would announce 65,536 types; the list must come out empty instead.
    EXPECT_EQ(map->rawTypeCount(), 0xFFFF);
    EXPECT_TRUE(map->types().isEmpty());
}

TEST_F(MacFileTest, NothingToFindMeansNoCodesAndNoFork)
{
    MemoryAttributes none;
    // The file, its folder entry or the path itself may be absent, and the outcome is the same: no
    // value and Source::None, with no error raised.
    const struct {
        const char *what;
        QString file;
    } cases[] = {
        { "plain file", makeFile(QStringLiteral("plain.ai")) },
        { "missing file", path(QStringLiteral("missing.ai")) },
        { "empty path", QString() },
    };
    // The bytes start with the AppleDouble signature but stop after 15, short of the 26-byte
    // header. The length is given because the first byte is zero and would end a C string at once;
    // 15 counts the four signature bytes, ten characters and the closing zero.
    ASSERT_TRUE(writeFile(path(QStringLiteral("._broken.ai")), QByteArray("\x00\x05\x16\x07 too short", 15)));
    for (const auto &c : cases) {
        const MacFile mac(c.file, none);
        EXPECT_FALSE(mac.finderInfo()) << c.what;
        EXPECT_EQ(mac.typeCode(), 0u) << c.what;
        EXPECT_FALSE(mac.resourceFork()) << c.what;
        EXPECT_FALSE(mac.resourceForkSize()) << c.what;
        EXPECT_EQ(mac.finderInfoSource(), MacFile::Source::None) << c.what;
    }
    // A sidecar that can't be parsed counts as no sidecar, even though its name matches.
    const MacFile broken(makeFile(QStringLiteral("broken.ai")), none);
    EXPECT_FALSE(broken.finderInfo());
    EXPECT_FALSE(broken.resourceForkSize());
}

// One cache across files of several folders, as a copy run keeps it: what it learnt about one
// folder must not hide a mirror that another file's path leads to.
TEST_F(MacFileTest, MirrorsAreFoundThroughACacheThatHasSeenOtherFolders)
{
    const QByteArray sidecar = buildAppleDouble(finderInfoBytes("TIFF", "8BIM"), m_fork);
    // Writes a sidecar and returns its cleaned path, since findSidecar's answers are compared with
    // it as text.
    const auto put = [&](const QString &relative) {
        const QString p = path(relative);
        QDir().mkpath(QFileInfo(p).path());
        EXPECT_TRUE(writeFile(p, sidecar));
        return QDir::cleanPath(p);
    };
    // JOB/__MACOSX mirrors Links/Art; JOB/Links/Other and JOB/Fonts have none; the nearer
    // JOB/Links/__MACOSX mirrors only Near/.
    const QString twoUp = put(QStringLiteral("JOB/__MACOSX/Links/Art/._a.tif"));
    const QString nearer = put(QStringLiteral("JOB/Links/__MACOSX/Near/._b.tif"));
    put(QStringLiteral("JOB/__MACOSX/Links/Near/._b.tif")); // farther than `nearer`: not taken
    put(QStringLiteral("JOB/__MACOSX/Elsewhere/._c.tif"));  // mirrors another path
    struct Case {
        const char *file;
        QString sidecar;
        MacFile::Source source;
    };
    // The order matters. The first two files teach the cache about folders without a mirror, and
    // the later ones share parents with them. For Links/Art/a.tif the search meets Links/__MACOSX,
    // which has no Art, and must go on to JOB/__MACOSX. For Links/Near/b.tif it must stop at the
    // nearer folder. For c.tif a sidecar of the right name exists, but under Elsewhere, so it does
    // not count.
    const Case cases[] = {
        { "JOB/Links/Other/x.tif", QString(), MacFile::Source::None },
        { "JOB/Fonts/y.otf", QString(), MacFile::Source::None },
        { "JOB/Links/Art/a.tif", twoUp, MacFile::Source::MacOSXFolder },
        { "JOB/Links/Near/b.tif", nearer, MacFile::Source::MacOSXFolder },
        { "JOB/Links/Other/c.tif", QString(), MacFile::Source::None },
        { "JOB/Links/Art/a.tif", twoUp, MacFile::Source::MacOSXFolder }, // asked again, cached
    };
    MacOSXFolderCache folders;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const QString file = makeFile(QString::fromLatin1(c.file));
        // Starts as a value that no case expects, so the check also proves that findSidecar sets
        // the source when it finds nothing.
        MacFile::Source source = MacFile::Source::Sidecar;
        EXPECT_EQ(MacFile::findSidecar(file, folders, &source), c.sidecar);
        EXPECT_EQ(source, c.source);
        // Without a cache the answer is the same.
        EXPECT_EQ(MacFile::findSidecar(file), c.sidecar);
    }
    // A sidecar beside the file comes first, whatever the cache holds.
    const QString beside = put(QStringLiteral("JOB/Links/Art/._a.tif"));
    MacFile::Source source = MacFile::Source::None;
    EXPECT_EQ(MacFile::findSidecar(path(QStringLiteral("JOB/Links/Art/a.tif")), folders, &source), beside);
    EXPECT_EQ(source, MacFile::Source::Sidecar);
}

TEST_F(MacFileTest, MirrorPathsForRelativeAndRootPaths)
{
    // A file in the root has one possible place, and the joined path must not begin with two
    // slashes.
    const QStringList atRoot = MacFile::macOSXSidecarPaths(QStringLiteral("/a.tif"));
    EXPECT_EQ(atRoot, QStringList { QStringLiteral("/__MACOSX/._a.tif") });
    const QStringList deeper = MacFile::macOSXSidecarPaths(QStringLiteral("/J/L/a.tif"));
    EXPECT_EQ(deeper, (QStringList { QStringLiteral("/J/L/__MACOSX/._a.tif"), QStringLiteral("/J/__MACOSX/L/._a.tif"),
                                     QStringLiteral("/__MACOSX/J/L/._a.tif") }));
    // A relative path is resolved against the current directory. Just the first candidate is
    // compared, because the number of the others depends on where the tests run.
    const QStringList relative = MacFile::macOSXSidecarPaths(QStringLiteral("x/a.tif"));
    ASSERT_FALSE(relative.isEmpty());
    EXPECT_EQ(relative.first(), QDir::cleanPath(QDir::current().absoluteFilePath(QStringLiteral("x/__MACOSX/._a.tif"))));
    EXPECT_EQ(MacFile::sidecarPath(QStringLiteral("/J/L/a.tif")), QStringLiteral("/J/L/._a.tif"));
    EXPECT_EQ(MacFile::sidecarPath(QStringLiteral("/a.tif")), QStringLiteral("/._a.tif"));
}

namespace {

// Attributes whose list can't be read although each value can (some FUSE and network volumes).
class UnlistableAttributes final : public ExtendedAttributes {
public:
    MemoryAttributes memory;
    std::optional<QByteArrayList> names(const QString &, int *error) const override
    {
        // Callers may pass no error pointer, so it is checked before it is written to.
        if (error)
            *error = EIO;
        return std::nullopt;
    }
    std::optional<QByteArray> value(const QString &path, const QByteArray &name, int *error) const override
    {
        // Single values still work, so a reader that gives up when the list fails would miss data
        // that is there.
        return memory.value(path, name, error);
    }
    int setValue(const QString &path, const QByteArray &name, const QByteArray &value) override
    {
        return memory.setValue(path, name, value);
    }
};

} // namespace

// The attributes are read by their list; where there is no list, each name is still asked for.
TEST_F(MacFileTest, AttributesAreFoundWithOrWithoutTheirList)
{
    const QString file = makeFile(QStringLiteral("a.eps"));
    for (const QByteArray &finderName : { MacFile::FinderInfoAttribute, MacFile::NativeFinderInfoAttribute }) {
        SCOPED_TRACE(finderName.toStdString());
        MemoryAttributes listed;
        listed.values[file][finderName] = finderInfoBytes("EPSF", "ART5");
        // The fork keeps its unprefixed name in both rounds, so the first round mixes a prefixed
        // Finder info name with an unprefixed fork name. The two are looked up independently.
        listed.values[file][MacFile::NativeResourceForkAttribute] = m_fork;
        // An unrelated name in the list must not disturb the two that count.
        listed.values[file]["user.other"] = "x";
        expectCodesAndPicture(MacFile(file, listed), "EPSF", "ART5", MacFile::Source::ExtendedAttributes);
        UnlistableAttributes unlisted;
        // The same values again, so the failing list is the one difference between the two checks.
        unlisted.memory.values = listed.values;
        expectCodesAndPicture(MacFile(file, unlisted), "EPSF", "ART5", MacFile::Source::ExtendedAttributes);
    }
}

// Values and lists longer than the first read's buffer arrive whole.
TEST_F(MacFileTest, LongAttributeValuesAndListsArriveWhole)
{
    const QString file = makeFile(QStringLiteral("long.eps"));
    ExtendedAttributes &system = ExtendedAttributes::system();
    QByteArray fork = m_fork;
    fork.append(QByteArray(1200, 'f')); // past the fork's map: still a fork that parses
    const int rc = system.setValue(file, MacFile::ResourceForkAttribute, fork);
    if (ExtendedAttributes::isUnsupported(rc) || rc == EPERM)
        GTEST_SKIP() << "the temporary folder's file system refuses user extended attributes";
    ASSERT_EQ(rc, 0);
    QByteArrayList expected { MacFile::ResourceForkAttribute };
    // Twenty names of 60 or 61 characters come to more than 1,200 bytes, which makes the list long
    // as well as the fork's value.
    for (int i = 0; i < 20; ++i) {
        const QByteArray name = "user.kestora.a-rather-long-attribute-name-to-fill-the-list." + QByteArray::number(i);
        ASSERT_EQ(system.setValue(file, name, "v"), 0);
        expected.append(name);
    }
    const std::optional<QByteArrayList> listed = system.names(file);
    ASSERT_TRUE(listed);
    QByteArrayList names;
    // The system may list attributes of its own, such as security labels, so names outside "user."
    // are left out of the comparison.
    for (const QByteArray &name : *listed) {
        if (name.startsWith("user."))
            names.append(name);
    }
    // The system promises no order for the list. The expected names need sorting too, because byte
    // order puts the one ending in 10 before the one ending in 2.
    std::sort(names.begin(), names.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
    EXPECT_EQ(system.value(file, MacFile::ResourceForkAttribute), fork);
    EXPECT_EQ(MacFile(file).resourceFork(), fork);
    // An absent attribute gives no value and ENODATA, which keeps it apart from a read that
    // failed.
    int error = 0;
    EXPECT_FALSE(system.value(file, "user.kestora.absent", &error));
    EXPECT_EQ(error, ENODATA);
}

// A folder learnt to have no __MACOSX folder anywhere above it says nothing of the folders below
// it, and a path spelt otherwise (relative, "..", "//", through a link, composed or decomposed
// names) finds what its clean form finds, in whatever order the files are asked about.
TEST_F(MacFileTest, MirrorsAreFoundHoweverThePathIsSpeltAndWhateverWasAskedBefore)
{
    const QByteArray sidecar = buildAppleDouble(finderInfoBytes("TIFF", "8BIM"), m_fork);
    // The two spellings look alike but differ as text: one has é as U+00E9, the other a plain e
    // followed by U+0301. They name two folders here, and just the composed one gets a mirror, so
    // a lookup that treated them as equal would fail. The file system has to keep them apart as
    // well.
    const QString composed = QStringLiteral("Caf\u00e9");
    const QString decomposed = QStringLiteral("Cafe\u0301");
    const auto put = [&](const QString &relative) {
        const QString p = path(relative);
        QDir().mkpath(QFileInfo(p).path());
        EXPECT_TRUE(writeFile(p, sidecar));
        return QDir::cleanPath(p);
    };
    makeFile(QStringLiteral("plain/x.tif"));
    makeFile(QStringLiteral("plain/deeper/y.tif"));
    makeFile(QStringLiteral("plain/deeper/more/z.tif"));
    makeFile(QStringLiteral("plain/") + composed + QStringLiteral("/a.tif"));
    makeFile(QStringLiteral("plain/") + decomposed + QStringLiteral("/a.tif"));
    const QString forY = put(QStringLiteral("plain/deeper/__MACOSX/._y.tif"));
    const QString forZ = put(QStringLiteral("plain/deeper/__MACOSX/more/._z.tif"));
    const QString forComposed = put(QStringLiteral("plain/") + composed + QStringLiteral("/__MACOSX/._a.tif"));
    // The target is relative to the folder that holds the link, so plain/alias leads to
    // plain/deeper.
    ASSERT_EQ(symlink("deeper", QFile::encodeName(path(QStringLiteral("plain/alias"))).constData()), 0);

    const QString y = path(QStringLiteral("plain/deeper/y.tif"));
    struct Case {
        QString file;
        QString sidecar;
    };
    // The first case teaches that plain has no __MACOSX folder, and the next ones need one further
    // down. Spellings with "..", "//" or a relative start give the clean path of the same sidecar.
    // The link is not resolved: the answer keeps alias in its path, although the file reached is
    // the one under deeper. A folder that does not exist gives no sidecar.
    const Case cases[] = {
        { path(QStringLiteral("plain/x.tif")), QString() },
        { y, forY },
        { path(QStringLiteral("plain/deeper/more/z.tif")), forZ },
        { path(QStringLiteral("plain/deeper/more/../y.tif")), forY },
        { path(QStringLiteral("plain//deeper/./y.tif")), forY },
        { QDir::current().relativeFilePath(y), forY },
        { path(QStringLiteral("plain/") + composed + QStringLiteral("/a.tif")), forComposed },
        { path(QStringLiteral("plain/") + decomposed + QStringLiteral("/a.tif")), QString() },
        { path(QStringLiteral("plain/alias/y.tif")), QDir::cleanPath(path(QStringLiteral("plain/alias/__MACOSX/._y.tif"))) },
        { path(QStringLiteral("plain/missing/y.tif")), QString() },
    };
    // Runs the whole table in either direction. Backwards, k = 0 picks index 9 of the ten cases,
    // so the missing folder is asked about first and plain/x.tif last. Without a cache pointer it
    // calls the overload that takes no cache.
    const auto expectCases = [&](MacOSXFolderCache *folders, bool backwards, const char *how) {
        for (size_t k = 0; k < std::size(cases); ++k) {
            const Case &c = cases[backwards ? std::size(cases) - 1 - k : k];
            SCOPED_TRACE(c.file.toStdString() + " " + how);
            // No case expects Sidecar, so a source left unset is noticed.
            MacFile::Source source = MacFile::Source::Sidecar;
            const QString found = folders ? MacFile::findSidecar(c.file, *folders, &source)
                                          : MacFile::findSidecar(c.file, &source);
            EXPECT_EQ(found.toStdString(), c.sidecar.toStdString());
            EXPECT_EQ(source, c.sidecar.isNull() ? MacFile::Source::None : MacFile::Source::MacOSXFolder);
        }
    };
    // This has to run before the pass further down is opened, or the lookups would no longer be
    // independent.
    expectCases(nullptr, false, "each on its own");
    {
        // The second run meets a cache already filled by the first, so it checks remembered
        // folders against every case.
        MacOSXFolderCache folders;
        expectCases(&folders, false, "one cache");
        expectCases(&folders, true, "one cache, backwards");
    }
    {
        // A fresh cache, so that the backward order is also tried while nothing is known yet.
        MacOSXFolderCache folders;
        expectCases(&folders, true, "another cache, backwards first");
    }
    // The pass lasts as long as this object, here to the end of the test, and the calls below take
    // part in it without being handed anything. The backward run relies on what the forward run
    // left behind.
    const FileFactsPass pass;
    expectCases(nullptr, false, "in a pass");
    expectCases(nullptr, true, "in a pass, backwards");
}

// A pass looks for each folder's __MACOSX folder once: one unpacked during the pass is found in
// a folder not looked at before, and everywhere by the next pass.
TEST_F(MacFileTest, AMirrorUnpackedDuringAPassIsFoundInNewFoldersAndByTheNextPass)
{
    const QString file = makeFile(QStringLiteral("JOB/Links/a.tif"));
    const QString later = makeFile(QStringLiteral("JOB/Links/New/b.tif"));
    const QByteArray sidecar = buildAppleDouble(finderInfoBytes("TIFF", "8BIM"), m_fork);
    const QString forA = QDir::cleanPath(path(QStringLiteral("JOB/__MACOSX/Links/._a.tif")));
    const QString forB = QDir::cleanPath(path(QStringLiteral("JOB/Links/New/__MACOSX/._b.tif")));
    MemoryAttributes none;
    {
        const FileFactsPass pass;
        // This lookup comes before the mirrors exist, and makes the pass note that JOB/Links and
        // JOB have no __MACOSX folder.
        EXPECT_EQ(MacFile(file, none).finderInfoSource(), MacFile::Source::None);
        for (const QString &p : { forA, forB }) {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(p).path()));
            ASSERT_TRUE(writeFile(p, sidecar));
        }
        MacFile::Source source = MacFile::Source::None;
        // JOB/Links/New was not looked at before, so its new __MACOSX folder is seen although the
        // pass is already under way.
        EXPECT_EQ(MacFile::findSidecar(later, &source), forB);
        EXPECT_EQ(source, MacFile::Source::MacOSXFolder);
        EXPECT_EQ(MacFile(later, none).typeText(), QStringLiteral("'TIFF'"));
        // The mirror for this file is on disk by now, but it sits in JOB, which the pass has
        // already noted as having none. Staying with that is the price of looking once.
        EXPECT_EQ(MacFile::findSidecar(file), QString()) << "the pass keeps what it saw of JOB";
    }
    // The closing brace above ended the first pass, so this one starts with nothing remembered and
    // looks at JOB again.
    const FileFactsPass next;
    MacFile::Source source = MacFile::Source::None;
    EXPECT_EQ(MacFile::findSidecar(file, &source), forA);
    EXPECT_EQ(source, MacFile::Source::MacOSXFolder);
    // MacFile must reach the same mirror as findSidecar, and read both the codes and the fork from
    // it.
    expectCodesAndPicture(MacFile(file, none), "TIFF", "8BIM", MacFile::Source::MacOSXFolder);
}
