#pragma once

// Path helpers with the semantics of Foundation's path methods on strings, so that code written
// against those methods keeps its meaning on QString. Pure text work unless stated otherwise
// (tilde expansion reads the user database; resolving links reads the file system).
//
// The rules followed throughout:
// - "/" is a separator; runs of separators count as one, and a trailing separator is ignored
//   (except that "/" itself stays "/").
// - A component's extension is the text after its last "." when that dot is neither the first
//   nor the last character of the component: ".profile" and "name." have no extension.

#include <QString>
#include <QStringView>
#include <QStringList>

#include <functional>
#include <memory>

namespace kestora::platform::paths {

// "/a/b.txt" → "b.txt"; "/a/b/" → "b"; "/" → "/"; "" → "".
QString lastPathComponent(const QString &path);
// "/a/b.tar.gz" → "gz"; "/a/.x" → ""; "/a.b/c" → "".
QString pathExtension(const QString &path);
// "/a/b.txt" → "/a"; "/a" → "/"; "/" → "/"; "a" → ""; "a/b/" → "a".
QString stringByDeletingLastPathComponent(const QString &path);
// "/a/b.txt" → "/a/b"; "/a/.x" → "/a/.x"; "b.txt/" → "b".
QString stringByDeletingPathExtension(const QString &path);
// "/a" + "b" → "/a/b"; "/a/" + "/b" → "/a/b"; "" + "b" → "b"; separators collapsed.
QString stringByAppendingPathComponent(const QString &path, const QString &component);
// "/a/b" + "txt" → "/a/b.txt"; trailing separators of the path are dropped first. Answers a null
// QString (and leaves the path alone) when the extension holds a "/" or the path has no last
// component ("" or "/"), as Foundation refuses those.
QString stringByAppendingPathExtension(const QString &path, const QString &extension);
// "/a/b/" → ["/", "a", "b", "/"]; "a//b" → ["a", "b"]; "" → [].
QStringList pathComponents(const QString &path);
// The inverse of pathComponents: ["/", "a", "b"] → "/a/b".
QString pathWithComponents(const QStringList &components);
bool isAbsolutePath(const QString &path);
// Whether the path starts at "/" and is already in standard form: no runs of separators, no
// trailing separator, no "." or ".." component. Such a path is its own cleaned, absolute form.
bool isCleanAbsolutePath(QStringView path);

// "~" and "~/x" expand to the home folder ($HOME, else the user database); "~user/x" to that
// user's home folder. An unknown user leaves the path unchanged.
QString stringByExpandingTildeInPath(const QString &path);
// The inverse, for display: a path inside the home folder starts with "~".
QString stringByAbbreviatingWithTildeInPath(const QString &path);
// Tilde expanded, then every symbolic link along an absolute path resolved (a link that points
// nowhere is kept as far as it resolves), then standardized. Relative paths are only standardized,
QString stringByResolvingSymlinksInPath(const QString &path);

// While one lives on a thread, stringByResolvingSymlinksInPath remembers how each folder of the
// paths it resolves came out and goes on from there for the next path in that folder: the
// entries of a collection, tens of thousands of files in a few folders, then cost one look at
// each file instead of one at every folder above it. Everything is forgotten when the outermost
// one ends, so the next pass sees the links as they are then. One made inside another adds
// nothing. Per thread.
class FolderResolutions {
public:
    // How a component is looked at while one is in use: whether something is there and whether
    // it is a symbolic link, as lstat tells. lstat itself when none is given; a caller that keeps
    // the items' status for the same pass answers from it, so a file is looked at once.
    using ItemLook = std::function<bool(const QString &path, bool *isLink)>;

    explicit FolderResolutions(ItemLook look = {});
    ~FolderResolutions();
    FolderResolutions(const FolderResolutions &) = delete;
    FolderResolutions &operator=(const FolderResolutions &) = delete;

private:
    friend QString stringByResolvingSymlinksInPath(const QString &path);
    struct Walks;
    FolderResolutions *m_outer = nullptr;
    std::unique_ptr<Walks> m_walks;
};
// Tilde expanded, "." components dropped, ".." removed with the component before it in absolute
// paths (never above "/"), runs of separators and a trailing separator removed.
QString stringByStandardizingPath(const QString &path);

} // namespace kestora::platform::paths
