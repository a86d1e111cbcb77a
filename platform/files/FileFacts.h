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
    // The facts of the pass under way on this thread; null when none is.
    static FileFactsPass *current();
    // What fileExists answered for the path in this pass, if it was asked.
    const Existence *existence(const QString &path) const;
    void setExistence(const QString &path, Existence existence);

    // The item itself, a link not followed: its status, or the errno of the look.
    struct ItemStatus {
        int error = 0;
        posix::Status status;
    };
    // The item's status, looked at on the first ask of the pass.
    const ItemStatus &itemStatus(const QString &path);

    // What MacFile found of the file's Finder info and fork size in this pass, if it looked.
    const MacFile::Facts *macFacts(const QString &path) const;
    void setMacFacts(const QString &path, const MacFile::Facts &facts);

    MacOSXFolderCache &macOSXFolders() { return *m_macOSXFolders; }

private:
    FileFactsPass *m_outer = nullptr;
    QHash<QString, Existence> m_existence;
    QHash<QString, ItemStatus> m_itemStatus;
    QHash<QString, MacFile::Facts> m_macFacts;
    std::unique_ptr<MacOSXFolderCache> m_macOSXFolders;
    paths::FolderResolutions m_folderResolutions;
};

} // namespace kestora::platform
