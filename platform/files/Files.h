#pragma once

// The file operations the application needs of the system, in the shape of Foundation's file
// manager: attributes, existence, one-level folder creation, a copy that keeps a file's Mac
// metadata and reports each failed file to a handler, free space, atomic writes.
// Every function may be called from any thread. Errors are texts naming the path and the system's
// reason ("/a/b: Permission denied").

#include "platform/files/FileAttributes.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace kestora::platform {

class ExtendedAttributes;

// What went wrong with one path.
struct FileError {
    QString path;
    QString message; // the full text: "<path>: <reason>"
    int code = 0;    // the errno, 0 when the failure has none
};

// Called for each file or folder that could not be copied: its path (the source) and the error
// text. Answers true to go on with the rest of the copy, false to stop it.
using CopyErrorHandler = std::function<bool(const QString &path, const QString &error)>;

namespace files {

// The attributes of the item at the path itself (a symbolic link is described, not followed), as
// attributesOfItemAtPath:error: does; HFS codes come from MacFile. nullopt when the path can't be
// examined.
std::optional<FileAttributes> attributesOfItem(const QString &path, FileError *error = nullptr);

// Whether something exists at the path, following symbolic links (a dangling link is "no"), as
// fileExistsAtPath:isDirectory: does.
bool fileExists(const QString &path, bool *isDirectory = nullptr);

// Creates one folder (its parent must exist). Fails when anything already exists at the path.
bool createDirectory(const QString &path, FileError *error = nullptr);

// The bytes of the item at the path (links followed there): a file's size, or for a folder the
// sizes of the files of its whole tree (links inside not followed). nullopt when the path can't
// be examined.
std::optional<quint64> treeSize(const QString &path);

// Removes the item at the path: a file or link, or a folder with everything in it (links inside
// are removed, never followed). Meant for what this process has just made.
bool removeTree(const QString &path, FileError *error = nullptr);

// The bytes available to an unprivileged user on the volume holding the path (statvfs).
std::optional<quint64> freeSpace(const QString &path, FileError *error = nullptr);

// Writes the bytes to a temporary file in the same folder, flushes it to disk and renames it over
// the path, so readers see the old file or the new one, never a part. On failure the old file is
// untouched and the temporary file removed. The new file gets the old one's permissions when it
// replaces one, else 0666 less the umask.
bool writeAtomically(const QString &path, const QByteArray &bytes, FileError *error = nullptr);

// Copies a file or a folder tree (a link given as the source is followed) to the destination,
// which must not exist, with the system's extended attributes (see FileCopier for the details).
// Never replaces an existing file: such an item fails. Answers true only when every item was
// copied.
bool copyItem(const QString &source, const QString &destination,
              const CopyErrorHandler &handler = {});

} // namespace files

} // namespace kestora::platform
