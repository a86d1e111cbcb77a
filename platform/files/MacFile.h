#pragma once

// The Finder info (HFS type and creator codes) and resource fork of a file off a Mac volume, from
// the first of these that has them (per item: the Finder info and the fork are looked for apart):
// 1. the file's extended attributes "user.com.apple.FinderInfo" / "user.com.apple.ResourceFork"
//    (and the unprefixed names, where the system allows them);
// 2. an AppleDouble sidecar `._name` beside the file;
// 3. a sidecar in a `__MACOSX` folder that mirrors the path from one of the file's parent folders
//    (for JOB/Links/a.tif: JOB/Links/__MACOSX/._a.tif, then JOB/__MACOSX/Links/._a.tif, …).
// Any failure reads as "none": a file without metadata has no codes and no fork.
// Safe on any thread; nothing is cached between calls, so each call reads the file system again,
// except through a MacOSXFolderCache the caller keeps for one run (a copy of many files), or the
// one of the FileFactsPass under way on the thread.

#include "platform/files/AppleDouble.h"
#include "platform/files/FinderInfo.h"
#include "platform/files/ResourceMap.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace kestora::platform {

class ExtendedAttributes;

// Which folders hold a `__MACOSX` folder, learnt once per folder during one run: a copy of a
// thousand files from a few folders asks the file system about each parent folder once instead of
// once per file. It remembers what it saw, so keep one only for a run (a later run makes its own:
// a `__MACOSX` folder unpacked in between is then seen). Not shared between threads.
class MacOSXFolderCache {
public:
    // Whether the folder (absolute and clean) holds a __MACOSX folder.
    bool hasMacOSXFolder(const QString &folder);
    // Whether it or any folder above it does: when none does, no mirror can be there.
    bool hasMacOSXFolderAbove(QStringView folder);

    static constexpr qsizetype MaxFolders = 4096;

private:
    void clear();

    QHash<QString, bool> m_folders;
    QHash<QString, bool> m_above;
    // The folder asked about last: the files of a folder mostly come one after another.
    QString m_lastFolder;
    bool m_lastAbove = false;
};

class MacFile {
public:
    enum class Source { None, ExtendedAttributes, Sidecar, MacOSXFolder };

    // The attribute names, as Linux keeps them and as macOS does.
    static const QByteArray FinderInfoAttribute;        // "user.com.apple.FinderInfo"
    static const QByteArray ResourceForkAttribute;      // "user.com.apple.ResourceFork"
    static const QByteArray NativeFinderInfoAttribute;  // "com.apple.FinderInfo"
    static const QByteArray NativeResourceForkAttribute; // "com.apple.ResourceFork"

    explicit MacFile(const QString &path);
    MacFile(const QString &path, const ExtendedAttributes &attributes);

    const QString &path() const { return m_path; }

    std::optional<FinderInfo> finderInfo() const;
    Source finderInfoSource() const;
    quint32 typeCode() const;    // 0 when none
    quint32 creatorCode() const; // 0 when none
    QString typeText() const { return hfscode::toText(typeCode()); }       // null when none
    QString creatorText() const { return hfscode::toText(creatorCode()); } // null when none

    // The fork's bytes; nullopt when the file has none (an empty fork is an empty QByteArray).
    std::optional<QByteArray> resourceFork() const;
    Source resourceForkSource() const;
    // The fork's size without reading it where the source allows; nullopt when there is none.
    std::optional<quint64> resourceForkSize() const;
    // The fork's resources; nullopt when there is no fork or it doesn't parse.
    std::optional<ResourceMap> resourceMap() const;
    // One resource's bytes ('PICT' 256 for a preview); nullopt when the fork has no such resource.
    std::optional<QByteArray> resourceData(quint32 type, qint16 id) const;

    // The Finder info and the fork's size together, from one look where the sources allow (a
    // file's information needs both).
    struct Summary {
        std::optional<FinderInfo> finderInfo;
        std::optional<quint64> resourceForkSize;
    };
    Summary summary() const;

    // What one look for the Finder info found, the fork's bytes left out: a FileFactsPass keeps
    // it, so the file's attributes and its summary read the file once in a pass.
    struct Facts {
        std::optional<FinderInfo> finderInfo;
        Source finderInfoSource = Source::None;
        std::optional<quint64> forkSize;
        Source forkSource = Source::None;
        // A sidecar was there but did not read whole: its entry table alone may still tell the
        // fork.
        bool sidecarUnread = false;
    };

    // The facts looked at afresh, whatever a pass knows (a pass's look-ahead fills its records
    // with them).
    Facts lookAtFacts() const;

    // What NSHFSTypeOfFile answers: the quoted type code of the file, null when it has none.
    static QString hfsTypeOfFile(const QString &path) { return MacFile(path).typeText(); }

    // The sidecar paths for a file, in the order they are looked for.
    static QString sidecarPath(const QString &path);            // dir/._name
    static QStringList macOSXSidecarPaths(const QString &path); // nearest parent first
    // The first sidecar that exists (beside, then under __MACOSX), with its source; null path when
    // none.
    static QString findSidecar(const QString &path, Source *source = nullptr);
    // The same, asking the cache which folders hold a __MACOSX folder.
    static QString findSidecar(const QString &path, MacOSXFolderCache &folders, Source *source = nullptr);

    // Largest sidecar read whole; a larger one is not a sidecar anyone wrote.
    static constexpr qint64 MaxSidecarSize = 64 * 1024 * 1024;

private:
    struct Found;
    Found find(bool wantFinderInfo, bool readForkBytes) const;
    Found findUncached(bool wantFinderInfo, bool readForkBytes) const;

    QString m_path;
    const ExtendedAttributes &m_attributes;
};

} // namespace kestora::platform
