#pragma once

// What one pass over many entries learns about their files, kept for that pass: a status pass or
// a collection-tree rebuild asks whether each entry's file exists, and tens of thousands of
// entries often share a few fonts and a few folders. While a FileFactsPass lives on a thread,
// files::fileExists answers each path once and MacFile looks for each folder's __MACOSX folder
// once; when the outermost pass ends everything is forgotten, so the next pass sees the files as
// they are then. Per thread: a worker's look-ups are never answered from the main thread's.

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
    MacOSXFolderCache &macOSXFolders() { return *m_macOSXFolders; }

private:
    FileFactsPass *m_outer = nullptr;
    QHash<QString, Existence> m_existence;
    std::unique_ptr<MacOSXFolderCache> m_macOSXFolders;
};

} // namespace kestora::platform
