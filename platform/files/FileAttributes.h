#pragma once

// What attributesOfItemAtPath: answers about a file-system item, with times kept to the
// nanosecond (QDateTime holds milliseconds only).

#include <QDateTime>
#include <QString>

#include <optional>

namespace kestora::platform {

// Foundation's names of the item types, the values of NSFileType.
namespace filetype {
inline constexpr const char Regular[] = "NSFileTypeRegular";
inline constexpr const char Directory[] = "NSFileTypeDirectory";
inline constexpr const char SymbolicLink[] = "NSFileTypeSymbolicLink";
inline constexpr const char Socket[] = "NSFileTypeSocket";
inline constexpr const char CharacterSpecial[] = "NSFileTypeCharacterSpecial";
inline constexpr const char BlockSpecial[] = "NSFileTypeBlockSpecial";
inline constexpr const char Unknown[] = "NSFileTypeUnknown"; // FIFOs too, as in Foundation
} // namespace filetype

// A point in time as the file system keeps it: seconds since 1970 (UTC) and nanoseconds.
struct FileTime {
    qint64 seconds = 0;
    quint32 nanoseconds = 0;

    QDateTime toDateTime() const; // UTC, to the millisecond
    friend bool operator==(const FileTime &, const FileTime &) = default;
    friend auto operator<=>(const FileTime &, const FileTime &) = default;
};

struct FileAttributes {
    quint64 size = 0;               // NSFileSize: the data fork only
    QString fileType;               // NSFileType: one of the filetype names
    FileTime modificationDate;      // NSFileModificationDate
    std::optional<FileTime> creationDate; // NSFileCreationDate: statx birth time, when kept
    quint32 posixPermissions = 0;   // NSFilePosixPermissions: mode & 07777
    quint32 ownerAccountID = 0;     // NSFileOwnerAccountID
    quint32 groupOwnerAccountID = 0; // NSFileGroupOwnerAccountID
    quint64 referenceCount = 0;     // NSFileReferenceCount: hard links
    quint64 systemNumber = 0;       // NSFileSystemNumber: the device
    quint64 systemFileNumber = 0;   // NSFileSystemFileNumber: the inode
    quint32 hfsTypeCode = 0;        // NSFileHFSTypeCode: 0 when the file has none
    quint32 hfsCreatorCode = 0;     // NSFileHFSCreatorCode: 0 when the file has none

    bool isDirectory() const { return fileType == QLatin1String(filetype::Directory); }
    bool isRegularFile() const { return fileType == QLatin1String(filetype::Regular); }
    bool isSymbolicLink() const { return fileType == QLatin1String(filetype::SymbolicLink); }
};

} // namespace kestora::platform
