#pragma once

// Where a file-name search looks: the folders to walk for the home, computer and network scopes,
// and the mount points a walk must never enter, both read from the mount table.
//
// Pseudo file systems (proc, sysfs, devices, cgroups, automounts, kernel debugging) hold nothing
// a user placed, and a network mount can hang a walker in a stale server, so the home and
// computer scopes never enter them. The network scope is exactly the mounts where shares sit.

#include <QByteArray>
#include <QList>
#include <QSet>

namespace kestora::platform {

struct MountEntry {
    QByteArray mountPoint;
    QByteArray type;
};

struct SearchPlan {
    QList<QByteArray> roots;
    QSet<QByteArray> pruned;
};

class SearchScopes {
public:
    enum class Scope { Home, Computer, Network };

    // The lines of a /proc/self/mounts text, with \040-style octal escapes decoded.
    static QList<MountEntry> parseMountTable(const QByteArray &text);
    static QList<MountEntry> currentMounts();

    static bool isNetworkType(const QByteArray &type);
    static bool isPseudoType(const QByteArray &type);

    static SearchPlan plan(const QList<Scope> &scopes, const QList<MountEntry> &mounts, const QByteArray &home);
    // The same for the running system: this process's mount table and $HOME.
    static SearchPlan currentPlan(const QList<Scope> &scopes);
};

} // namespace kestora::platform
