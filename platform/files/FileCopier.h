#pragma once

// The copy behind files::copyItem: a file, a symbolic link or a folder tree, with what a Mac keeps
// beside the data.
//
// For each file: the data (a reflink where the file system can, else copy_file_range, else large
// reads and writes), the permissions, the access and modification times to the nanosecond, the
// "user." extended attributes, and the Mac metadata:
// - a `._name` sidecar beside the source is copied beside the copy under the copy's `._` name;
// - else a sidecar mirrored under a `__MACOSX` folder above the source is written beside the copy;
// - when the destination refuses the Finder info or resource fork as attributes (the file system
//   keeps none, or the fork is too large for one), an AppleDouble sidecar is written from them
//   beside the copy instead, as macOS does on FAT volumes.
// Inside a folder tree, `._name` files whose `name` is there too travel with their file.
// A symbolic link given as the source is followed, so that a collection holds the file and not a
// link back to the user's disk; links inside a folder tree are copied as links.
//
// A copier remembers, for its lifetime, which source folders hold a `__MACOSX` folder (see
// MacOSXFolderCache): keep one copier for one run of copies, such as a collect's, and make a new
// one for the next run.
//
// Nothing existing is ever replaced: an item whose destination exists fails. Each failure goes to
// the handler with the source path and the error text; the handler's answer decides whether the
// copy goes on. Without a handler the copy stops at the first failure. A stopped copy takes away
// the file or folder (and sidecar) it had made at the destination, so that a retry finds the
// place free; what was there before is never touched.

#include "platform/files/Files.h"
#include "platform/files/MacFile.h"

#include <QString>

#include <map>
#include <utility>

namespace kestora::platform {

class ExtendedAttributes;

class FileCopier {
public:
    // The attribute interfaces are kept by reference: they must outlive the copier.
    FileCopier();
    FileCopier(const ExtendedAttributes &sourceAttributes, ExtendedAttributes &destinationAttributes);

    void setErrorHandler(CopyErrorHandler handler) { m_handler = std::move(handler); }

    // Copies source to destination. True when every item was copied; false when any failed
    // (whether or not the handler let the copy go on) or the handler stopped it.
    bool copyItem(const QString &source, const QString &destination);

    // After a copy: how many items failed, and whether the handler stopped the copy.
    int failureCount() const { return m_failures; }
    bool wasStopped() const { return m_stopped; }

private:
    struct Impl;
    friend struct Impl;
    const ExtendedAttributes &m_sourceAttributes;
    ExtendedAttributes &m_destinationAttributes;
    CopyErrorHandler m_handler;
    MacOSXFolderCache m_macOSXFolders;
    // Source volume and destination folder pairs whose file systems can't share blocks.
    std::map<std::pair<quint64, QString>, bool> m_cloneRefused;
    int m_failures = 0;
    bool m_stopped = false;
};

} // namespace kestora::platform
