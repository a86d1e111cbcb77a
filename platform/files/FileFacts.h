#pragma once

// What one pass over many entries learns about their files, kept for that pass: a status pass or
// a collection-tree rebuild asks whether each entry's file exists and reads its information, and
// tens of thousands of entries often share a few fonts and a few folders. While a FileFactsPass
// lives on a thread, each path is looked at once: files::fileExists and files::attributesOfItem
// share one status of the item, MacFile reads each file's Finder info and fork size once and
// looks for each folder's __MACOSX folder once, and links are resolved from each folder's
// resolution once (paths::FolderResolutions). When the outermost pass ends everything is
// forgotten, so the next pass sees the files as they are then. Per thread: a worker's look-ups
// are never answered from the main thread's.

#include "platform/core/Paths.h"
#include "platform/files/MacFile.h"
#include "platform/files/PosixFile.h"

#include <QHash>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace kestora::platform {

class MacOSXFolderCache;

class FileFactsPass {
public:
    FileFactsPass();
    ~FileFactsPass();
    FileFactsPass(const FileFactsPass &) = delete;
    FileFactsPass &operator=(const FileFactsPass &) = delete;

    struct Existence {
        bool exists = false;
        bool isDirectory = false;
    };
    // The item itself, a link not followed: its status, or the errno of the look.
    struct ItemStatus {
        int error = 0;
        posix::Status status;
    };
    // What the pass has learnt of one path, each part on its first ask: one record serves
    // the links' resolution, the existence, the attributes and the Mac facts of a file.
    struct PathFacts {
        std::optional<ItemStatus> item;
        std::optional<Existence> existence;   // what fileExists answered
        std::optional<MacFile::Facts> mac;    // what MacFile found of the Finder info and fork size
    };

    // The facts of the pass under way on this thread; null when none is.
    static FileFactsPass *current();

    // The record of the path, empty on the first ask of the pass. It stays where it is until
    // the pass ends.
    PathFacts &facts(const QString &path);
    // The item's status, looked at on the first ask of the pass.
    const ItemStatus &itemStatus(const QString &path);
    static const ItemStatus &itemStatus(PathFacts &facts, const QString &path);

    MacOSXFolderCache &macOSXFolders() { return *m_macOSXFolders; }

    // Looks at the files of many paths before they are asked for, on several threads: each
    // item's status and, for a file or folder, its Mac facts, as the first ask would have found
    // them. A path the pass knows already is left as it is. A few paths are left to their first
    // ask: starting threads costs more than looking at them.
    void lookAhead(const QStringList &paths);

private:
    FileFactsPass *m_outer = nullptr;
    PathFacts &newRecord();
    // The records stay where they are as others are added, made many at a time; the table finds
    // them.
    static constexpr size_t RecordsPerBlock = 256;
    std::vector<std::unique_ptr<PathFacts[]>> m_blocks;
    size_t m_usedInLastBlock = RecordsPerBlock;
    QHash<QString, PathFacts *> m_byPath;
    // The record asked for last: a file's look, attributes and Mac facts ask for one path in a row.
    QString m_lastPath;
    PathFacts *m_last = nullptr;
    std::unique_ptr<MacOSXFolderCache> m_macOSXFolders;
    paths::FolderResolutions m_folderResolutions;
};

} // namespace kestora::platform
