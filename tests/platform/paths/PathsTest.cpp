/*
 * Pins down the path functions, first as plain string work in tables of input and expected output,
 * then as symlink resolution against real links in a temporary folder. The tilde tests also depend
 * on HOME and the user database. The link tests ask the same questions with and without a
 * FolderResolutions object alive. That object is never passed to a function: its lifetime alone
 * makes resolution remember folders, and with nested ones the outer object decides how long.
 */
#include "platform/core/Paths.h"

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <iterator>
#include <vector>

namespace paths = kestora::platform::paths;

namespace {

struct OneArgumentCase {
    const char *input;
    const char *expected;
};

// Runs a table through a function of one path and names the failing call in the message. Results
// are compared as UTF-8 bytes, so a composed and a decomposed accent count as different. A null
// and an empty QString both come out as "", so these tables do not tell them apart.
void expectAll(const char *what, QString (*function)(const QString &), std::initializer_list<OneArgumentCase> cases)
{
    for (const OneArgumentCase &c : cases) {
        EXPECT_EQ(function(QString::fromUtf8(c.input)).toStdString(), std::string(c.expected))
            << what << "(\"" << c.input << "\")";
    }
}

} // namespace

// Trailing slashes are dropped before the last part is taken, so "/a/b//" gives "b". A path made
// of slashes alone is the root and gives a single "/", not an empty string.
TEST(PathsTest, LastPathComponent)
{
    expectAll("lastPathComponent", paths::lastPathComponent,
              { { "/tmp/scratch.tiff", "scratch.tiff" },
                { "/tmp/scratch", "scratch" },
                { "/tmp/", "tmp" },
                { "scratch///", "scratch" },
                { "/", "/" },
                { "//", "/" },
                { "", "" },
                { "a//b", "b" },
                { "/a/b//", "b" },
                { "///", "/" },
                { "name", "name" },
                { "x/", "x" },
                { "Brochure Ünïcode.ai", "Brochure Ünïcode.ai" },
                { "/Jobs/Cafe\u0301/Re\u0301sume\u0301.ai", "Re\u0301sume\u0301.ai" } }); // decomposed, kept so
}

// The extension follows the last dot of the last component, once trailing slashes are gone:
// "/tmp.txt/" gives "txt", but the dot in "/a.b/c" belongs to a folder and does not count. A dot
// that starts the name does not begin an extension, so ".profile" has none while ".scratch.tiff"
// has one.
TEST(PathsTest, PathExtension)
{
    expectAll("pathExtension", paths::pathExtension,
              { { "/tmp/scratch.tiff", "tiff" },
                { ".scratch.tiff", "tiff" },
                { "/tmp/", "" },
                { "/scratch..tiff", "tiff" },
                { "/tmp/.profile", "" },
                { "name.", "" },
                { "/a.b/c", "" },
                { "/a/b.tar.gz", "gz" },
                { "/tmp.txt/", "txt" },
                { "/", "" },
                { "", "" } });
}

// The root is its own parent, while a lone relative name has none and gives "". A loop that climbs
// towards the top therefore has two places to stop: "/" for absolute paths and "" for relative
// ones.
TEST(PathsTest, DeletingLastPathComponent)
{
    expectAll("stringByDeletingLastPathComponent", paths::stringByDeletingLastPathComponent,
              { { "/tmp/scratch.tiff", "/tmp" },
                { "/tmp/lock/", "/tmp" },
                { "/tmp/", "/" },
                { "/tmp", "/" },
                { "/", "/" },
                { "scratch.tiff", "" },
                { "a/b", "a" },
                { "a/b/", "a" },
                { "/a//b", "/a" },
                { "", "" } });
}

// One extension goes, together with a single dot, so "scratch..tiff" leaves "scratch.". A name
// such as ".tiff" is kept whole, since its only dot comes first. Trailing slashes go even where
// there is no extension: "/tmp/" becomes "/tmp".
TEST(PathsTest, DeletingPathExtension)
{
    expectAll("stringByDeletingPathExtension", paths::stringByDeletingPathExtension,
              { { "/tmp/scratch.tiff", "/tmp/scratch" },
                { "/tmp/", "/tmp" },
                { "scratch.bundle/", "scratch" },
                { "scratch..tiff", "scratch." },
                { ".tiff", ".tiff" },
                { "/", "/" },
                { "/a.b/c", "/a.b/c" },
                { "Brochure.ai", "Brochure" } });
}

// One slash joins the two parts however many stood there before: "/tmp//" and "//a//b" give
// "/tmp/a/b". A component that starts with a slash is still appended and does not take over as an
// absolute path. An empty path adds no slash, so the result stays relative.
TEST(PathsTest, AppendingPathComponent)
{
    struct Case {
        const char *path;
        const char *component;
        const char *expected;
    };
    const Case cases[] = {
        { "/tmp", "scratch.tiff", "/tmp/scratch.tiff" },
        { "/tmp/", "scratch.tiff", "/tmp/scratch.tiff" },
        { "/", "scratch.tiff", "/scratch.tiff" },
        { "", "scratch.tiff", "scratch.tiff" },
        { "/tmp", "", "/tmp" },
        { "/tmp/", "", "/tmp" },
        { "/tmp", "/sub/", "/tmp/sub" },
        { "/tmp//", "//a//b", "/tmp/a/b" },
        { "", "", "" },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(paths::stringByAppendingPathComponent(QString::fromUtf8(c.path), QString::fromUtf8(c.component)),
                  QString::fromUtf8(c.expected))
            << c.path << " + " << c.component;
    }
}

// An extension already there is kept and the new one goes behind it. The call is refused where
// there is no name to extend, as with "/" and "", and where the extension holds a slash, which
// would add a component instead.
TEST(PathsTest, AppendingPathExtension)
{
    struct Case {
        const char *path;
        const char *extension;
        const char *expected; // nullptr: refused
    };
    const Case cases[] = {
        { "/tmp/scratch.old", "tiff", "/tmp/scratch.old.tiff" },
        { "/tmp/scratch.", "tiff", "/tmp/scratch..tiff" },
        { "/tmp/", "tiff", "/tmp.tiff" },
        { "scratch", "tiff", "scratch.tiff" },
        { "Brochure Collection", "kestora", "Brochure Collection.kestora" },
        { "/", "tiff", nullptr },
        { "", "tiff", nullptr },
        { "/tmp/a", "b/c", nullptr },
    };
    for (const Case &c : cases) {
        const QString got = paths::stringByAppendingPathExtension(QString::fromUtf8(c.path), QString::fromUtf8(c.extension));
        // The refusal is tested with isNull and not isEmpty, because an empty string that is not
        // null would be no refusal.
        if (c.expected)
            EXPECT_EQ(got, QString::fromUtf8(c.expected)) << c.path << " + " << c.extension;
        else
            EXPECT_TRUE(got.isNull()) << c.path << " + " << c.extension << " gave " << got.toStdString();
    }
}

// A leading slash is a component of its own, and so is a trailing one: "/tmp/" gives "/", "tmp",
// "/", and that last entry lets pathWithComponents put the slash back. Doubled slashes are lost on
// the way, so "a//b" comes back as "a/b".
TEST(PathsTest, ComponentsAndBack)
{
    struct Case {
        const char *path;
        QStringList components;
        const char *rejoined;
    };
    const Case cases[] = {
        { "/tmp/scratch", { "/", "tmp", "scratch" }, "/tmp/scratch" },
        { "tmp/scratch", { "tmp", "scratch" }, "tmp/scratch" },
        { "/tmp/", { "/", "tmp", "/" }, "/tmp/" },
        { "a//b", { "a", "b" }, "a/b" },
        { "//a", { "/", "a" }, "/a" },
        { "/", { "/" }, "/" },
        { "", {}, "" },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(paths::pathComponents(QString::fromUtf8(c.path)), c.components) << c.path;
        EXPECT_EQ(paths::pathWithComponents(c.components), QString::fromUtf8(c.rejoined)) << c.path;
    }
}

// Only a tilde at the very start is expanded; one further in, or at the end of a name, is an
// ordinary character.
TEST(PathsTest, TildeExpansion)
{
    // The functions give the home folder in clean form, so HOME is cleaned here too; one that ends
    // in a slash would otherwise not compare equal.
    const QString home = QDir::cleanPath(qEnvironmentVariable("HOME"));
    ASSERT_FALSE(home.isEmpty());
    EXPECT_EQ(paths::stringByExpandingTildeInPath(QStringLiteral("~")), home);
    EXPECT_EQ(paths::stringByExpandingTildeInPath(QStringLiteral("~/")), home);
    EXPECT_EQ(paths::stringByExpandingTildeInPath(QStringLiteral("~/Jobs/a.ai")), home + QStringLiteral("/Jobs/a.ai"));
    EXPECT_EQ(paths::stringByExpandingTildeInPath(QStringLiteral("/x/~/y")), QStringLiteral("/x/~/y"));
    EXPECT_EQ(paths::stringByExpandingTildeInPath(QStringLiteral("a~")), QStringLiteral("a~"));
    // An unknown user leaves the path as it came, tilde included.
    EXPECT_EQ(paths::stringByExpandingTildeInPath(QStringLiteral("~no-such-user-kestora/x")),
              QStringLiteral("~no-such-user-kestora/x"));

    // ~user reads the user database, not $HOME.
    const passwd *root = getpwuid(0);
    // The superuser's name and folder are read from the database and not assumed. getpwuid returns
    // null when there is no entry, and the pointer is used right below.
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(paths::stringByExpandingTildeInPath(QStringLiteral("~%1/Jobs").arg(QString::fromLocal8Bit(root->pw_name))),
              QDir::cleanPath(QString::fromLocal8Bit(root->pw_dir)) + QStringLiteral("/Jobs"));

    EXPECT_EQ(paths::stringByAbbreviatingWithTildeInPath(home + QStringLiteral("/Jobs/a.ai")), QStringLiteral("~/Jobs/a.ai"));
    // The match must end at a slash. With a home of /home/me, the path /home/mex/a.ai lies in
    // another folder whose name merely begins the same way, and must stay as it is.
    EXPECT_EQ(paths::stringByAbbreviatingWithTildeInPath(home + QStringLiteral("x/a.ai")), home + QStringLiteral("x/a.ai"));
}

// In an absolute path ".." removes the component before it, and at the root it has nothing to
// remove, so "/../a" gives "/a".
TEST(PathsTest, Standardizing)
{
    expectAll("stringByStandardizingPath", paths::stringByStandardizingPath,
              { { "/a/./b//c/", "/a/b/c" },
                { "/a/b/../c", "/a/c" },
                { "/../a", "/a" },
                { "/a/..", "/" },
                { "a/../b", "a/../b" }, // relative: ".." is left, there is nothing to anchor it
                { "./a", "a" },
                { "/", "/" },
                { "", "" } });
    // The tilde has to be expanded first: that makes the path absolute, and only then can the ".."
    // be taken out. Home/x/../y becomes home/y, while in the other order the ".." would stay, as
    // in a relative path.
    EXPECT_EQ(paths::stringByStandardizingPath(QStringLiteral("~/x/../y")),
              QDir::cleanPath(qEnvironmentVariable("HOME")) + QStringLiteral("/y"));
}

// A path taken as clean is used as it stands where a cleaned absolute path is wanted, so
// cleaning and standardizing must leave every such path unchanged.
TEST(PathsTest, CleanAbsolutePaths)
{
    // Dots count only when they make up a whole component: "/a/..b" and "/a/..." are ordinary
    // names, while "/a/.." is not clean. The root is the one clean path that ends in a slash.
    const struct {
        const char *path;
        bool clean;
    } cases[] = {
        { "/", true },
        { "/a", true },
        { "/Jobs/Links/photo 1.tif", true },
        { "/a/.b", true },
        { "/a/b.", true },
        { "/a/..b", true },
        { "/a/...", true },
        { "/Cafe\u0301/Résumé.ai", true },
        { "", false },
        { "a/b", false },
        { "~/a", false },
        { "/a/", false },
        { "//", false },
        { "//a", false },
        { "/a//b", false },
        { "/.", false },
        { "/./a", false },
        { "/a/.", false },
        { "/a/./b", false },
        { "/..", false },
        { "/a/..", false },
        { "/a/../b", false },
    };
    for (const auto &c : cases) {
        const QString path = QString::fromUtf8(c.path);
        EXPECT_EQ(paths::isCleanAbsolutePath(path), c.clean) << c.path;
        // The rule runs one way only. A path that is not clean may still pass through cleaning
        // unchanged, as "a/b" does, which merely is not absolute.
        if (c.clean) {
            EXPECT_EQ(QDir::cleanPath(path), path) << c.path;
            EXPECT_EQ(paths::stringByStandardizingPath(path), path) << c.path;
        }
    }
}

class PathsLinksTest : public kestora::test::TempDirTest {};

TEST_F(PathsLinksTest, ResolvingSymlinks)
{
    const QString root = QDir(m_dir.path()).canonicalPath(); // the temp folder itself may sit behind a link
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("real/inner")));
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/real"), root + QStringLiteral("/absolute")));
    // symlink stores the target text as given, and a relative target counts from the folder that
    // holds the link. So relative leads to real/inner under root, and chain gets there through two
    // links.
    ASSERT_EQ(symlink("real/inner", (root + QStringLiteral("/relative")).toLocal8Bit().constData()), 0);
    ASSERT_EQ(symlink("relative", (root + QStringLiteral("/chain")).toLocal8Bit().constData()), 0);
    // The link points at itself, so following it would never end. It can be made because symlink
    // does not check its target.
    ASSERT_EQ(symlink("loop", (root + QStringLiteral("/loop")).toLocal8Bit().constData()), 0);

    struct Case {
        QString input;
        QString expected;
    };
    // A link is followed before a ".." behind it is applied: "/relative/../inner" goes to
    // real/inner, up to real and down to real/inner again. Taking the ".." out of the text first
    // would give root/inner, which does not exist. A missing folder has nothing to follow, so
    // "/missing/.." cancels out.
    const Case cases[] = {
        { root + "/absolute/inner", root + "/real/inner" },
        { root + "/relative/", root + "/real/inner" },
        { root + "/chain/x.ai", root + "/real/inner/x.ai" },            // missing leaf kept
        { root + "/relative/../inner", root + "/real/inner" },          // ".." after the link
        { root + "/missing/../real", root + "/real" },
        { root + "//real/./inner", root + "/real/inner" },
        { root + "/loop/a", root + "/loop/a" },                          // no hang on a loop
        { "relative/path", "relative/path" },                            // relative: untouched
    };
    for (const Case &c : cases)
        EXPECT_EQ(paths::stringByResolvingSymlinksInPath(c.input), c.expected) << c.input.toStdString();
    // Going on from remembered folders must come out the same, whatever was resolved before.
    {
        const paths::FolderResolutions remembered;
        // The first round meets folders not yet remembered; the second finds those of the first
        // already there.
        for (int round = 0; round < 2; ++round) {
            for (const Case &c : cases) {
                EXPECT_EQ(paths::stringByResolvingSymlinksInPath(c.input), c.expected)
                    << c.input.toStdString() << " remembered, round " << round;
            }
        }
    }
}

// Shows what a pass holds on to: a folder stays as it was first resolved until the outermost
// FolderResolutions ends, even if a link on the way is changed meanwhile. Code that has to notice
// such a change must ask outside the pass or in a new one.
TEST_F(PathsLinksTest, ALinkRepointedBetweenTwoPassesResolvesAnew)
{
    const QString root = QDir(m_dir.path()).canonicalPath();
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("old")));
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("new")));
    const QString link = root + QStringLiteral("/Links");
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/old"), link));
    const QString file = link + QStringLiteral("/photo.tif");
    {
        const paths::FolderResolutions pass;
        // This lookup has to come before the link is swapped, because it is what makes the pass
        // remember Links as leading to old.
        EXPECT_EQ(paths::stringByResolvingSymlinksInPath(file), root + QStringLiteral("/old/photo.tif"));
        ASSERT_TRUE(QFile::remove(link));
        ASSERT_TRUE(QFile::link(root + QStringLiteral("/new"), link));
        {
            const paths::FolderResolutions inner; // inside a pass: the outer one's folders hold
            EXPECT_EQ(paths::stringByResolvingSymlinksInPath(file), root + QStringLiteral("/old/photo.tif"));
        }
        // The file itself is looked at each time: only the folders are remembered.
        const QString leaf = root + QStringLiteral("/old/leaf");
        // Nothing exists at leaf yet, so it comes back as asked. Once it is a link to new, the
        // same pass must follow it, although its folder is remembered.
        EXPECT_EQ(paths::stringByResolvingSymlinksInPath(leaf), leaf);
        ASSERT_TRUE(QFile::link(root + QStringLiteral("/new"), leaf));
        EXPECT_EQ(paths::stringByResolvingSymlinksInPath(leaf), root + QStringLiteral("/new"));
    }
    EXPECT_EQ(paths::stringByResolvingSymlinksInPath(file), root + QStringLiteral("/new/photo.tif"))
        << "the pass has ended";
    // A new pass must start with nothing remembered and not take over the folders of the one that
    // ended.
    const paths::FolderResolutions next;
    EXPECT_EQ(paths::stringByResolvingSymlinksInPath(file), root + QStringLiteral("/new/photo.tif"));
}

// A pass goes on from each folder's remembered walk and takes a clean path's folder as it
// stands; every other spelling, a link anywhere and any order of asking must come out as a
// resolution without a pass does.
TEST_F(PathsLinksTest, APassResolvesOddPathsAsWithoutOne)
{
    const QString root = QDir(m_dir.path()).canonicalPath();
    // The same word in two spellings: é as the single character U+00E9, and e followed by the
    // combining accent U+0301. They look alike but are different strings, and resolving must not
    // turn one into the other.
    const QString composed = QStringLiteral("Caf\u00e9");
    const QString decomposed = QStringLiteral("Cafe\u0301");
    for (const QString &folder : { QStringLiteral("real/inner"), composed, decomposed })
        ASSERT_TRUE(QDir(root).mkpath(folder));
    ASSERT_TRUE(kestora::test::writeFile(root + QStringLiteral("/real/x.ai"), "x"));
    ASSERT_TRUE(kestora::test::writeFile(root + QLatin1Char('/') + decomposed + QStringLiteral("/b.ai"), "b"));
    // Writes the target into the link as given, so a relative one counts from the folder the link
    // is in: "../x.ai" inside real/inner means real/x.ai.
    const auto link = [&](const QByteArray &target, const QString &at) {
        ASSERT_EQ(symlink(target.constData(), QFile::encodeName(root + QLatin1Char('/') + at).constData()), 0)
            << target.toStdString();
    };
    link("real", QStringLiteral("alias"));
    link("alias", QStringLiteral("chain"));
    link("../x.ai", QStringLiteral("real/inner/leaf.ai"));  // a file that is a link, out of its folder
    // A link to the root lets a whole absolute path stand behind it: root/top followed by
    // root/alias/x.ai goes back to the very top, walks down again and ends at real/x.ai.
    link("/", QStringLiteral("top"));
    // The target does not exist, yet the link is still replaced by it, which gives
    // real/inner/nowhere.
    link("nowhere", QStringLiteral("real/inner/dangling"));
    // Leads from the decomposed folder into the composed one, so the answer has to change spelling
    // on the way. No b.ai was written there, and the missing last part is kept.
    link("../" + composed.toUtf8(), decomposed + QStringLiteral("/other"));

    struct Case {
        QString input;
        QString expected; // null: only as without a pass
    };
    const Case cases[] = {
        { root + "/real/inner/leaf.ai", root + "/real/x.ai" },
        { root + "/alias/inner/leaf.ai", root + "/real/x.ai" },
        { root + "/chain/inner/missing.ai", root + "/real/inner/missing.ai" },
        { root + "/real/inner/dangling", root + "/real/inner/nowhere" }, // as far as it resolves
        { root + "/real/inner/../x.ai", root + "/real/x.ai" },
        { root + "//real/./x.ai", root + "/real/x.ai" },
        { root + "/real/x.ai/", root + "/real/x.ai" },
        { root + "/real/x.ai", root + "/real/x.ai" },
        { root + "/alias", root + "/real" },
        { root + "/top" + root + "/alias/x.ai", root + "/real/x.ai" },
        { root + '/' + composed + "/b.ai", root + '/' + composed + "/b.ai" },
        { root + '/' + decomposed + "/b.ai", root + '/' + decomposed + "/b.ai" },
        { root + '/' + decomposed + "/other/b.ai", root + '/' + composed + "/b.ai" },
        { root + "/missing/deeper/x.ai", root + "/missing/deeper/x.ai" },
        { "relative/../path", "relative/../path" },
        { "./a", "a" },
        { "/", "/" },
        { "/tmp", QString() },
    };
    // Filled while this test has no pass open, so these answers can serve as the reference. They
    // are stored in the order of the cases, which lets one index serve both.
    std::vector<QString> without;
    for (const Case &c : cases) {
        without.push_back(paths::stringByResolvingSymlinksInPath(c.input));
        // The folder /tmp is itself a link on some systems, so its null entry asks only that a
        // pass agree with the plain answer.
        if (!c.expected.isNull())
            EXPECT_EQ(without.back().toStdString(), c.expected.toStdString()) << c.input.toStdString();
    }
    // Runs all the cases twice within one pass. The direction decides which folders are already
    // remembered when a path comes up, and each call opens a new pass, so the backwards run does
    // not profit from the forward one.
    const auto expectInPass = [&](bool backwards) {
        const paths::FolderResolutions pass;
        for (int round = 0; round < 2; ++round) {
            for (size_t k = 0; k < std::size(cases); ++k) {
                // The counter goes up in both directions and is mirrored for the backwards run:
                // with 18 cases, k = 0 picks 17 and k = 17 picks 0. A size_t counted down would
                // wrap at zero instead of ending the loop.
                const size_t i = backwards ? std::size(cases) - 1 - k : k;
                EXPECT_EQ(paths::stringByResolvingSymlinksInPath(cases[i].input).toStdString(), without[i].toStdString())
                    << cases[i].input.toStdString() << (backwards ? " backwards" : "") << ", round " << round;
            }
        }
    };
    expectInPass(false);
    expectInPass(true);
}
