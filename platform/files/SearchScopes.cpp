/*
 * Turns the chosen search scopes and a mount table into the folders a walk starts from and the
 * mount points it must stay out of. currentPlan() feeds plan() with the live table and home
 * folder; plan() and parseMountTable() work on their arguments alone, so they can be run without
 * real mounts. Paths stay raw bytes, and roots and mount points are matched byte for byte, which
 * is why both have their trailing slashes cut.
 */
#include "platform/files/SearchScopes.h"

#include <QDir>
#include <QFile>

namespace kestora::platform {

namespace {

QByteArray decodeMountField(const QByteArray &field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field[i];
        // A backslash without three octal digits after it is copied as it stands. For \040 the sum
        // is (0 << 6) | (4 << 3) | 0 = 32, a space.
        if (c == '\\' && i + 3 < field.size()) {
            const char a = field[i + 1], b = field[i + 2], d = field[i + 3];
            const auto octal = [](char x) { return x >= '0' && x <= '7'; };
            if (octal(a) && octal(b) && octal(d)) {
                out += char(((a - '0') << 6) | ((b - '0') << 3) | (d - '0'));
                i += 3;
                continue;
            }
        }
        out += c;
    }
    return out;
}

QByteArray withoutTrailingSlash(QByteArray path)
{
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return path;
}

} // namespace

QList<MountEntry> SearchScopes::parseMountTable(const QByteArray &text)
{
    QList<MountEntry> mounts;
    for (const QByteArray &line : text.split('\n')) {
        // Split first, decode after: a space inside a mount point is still \040 here and can't
        // break the field in two. Lines with fewer than three fields, such as the empty one after
        // the last newline, are skipped.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 3)
            continue;
        mounts.append({withoutTrailingSlash(decodeMountField(fields[1])), fields[2]});
    }
    return mounts;
}

QList<MountEntry> SearchScopes::currentMounts()
{
    QFile table(QStringLiteral("/proc/self/mounts"));
    if (!table.open(QIODevice::ReadOnly))
        return {};
    // The file reports a size of 0; read it to its end.
    return parseMountTable(table.readAll());
}

bool SearchScopes::isNetworkType(const QByteArray &type)
{
    static const QSet<QByteArray> network{"nfs", "nfs4", "cifs", "smb3", "fuse.sshfs", "fuse.gvfsd-fuse"};
    return network.contains(type);
}

bool SearchScopes::isPseudoType(const QByteArray &type)
{
    static const QSet<QByteArray> pseudo{"proc",      "sysfs",   "devtmpfs", "devpts", "autofs",
                                         "securityfs", "debugfs", "tracefs"};
    return pseudo.contains(type) || type.startsWith("cgroup");
}

SearchPlan SearchScopes::plan(const QList<Scope> &scopes, const QList<MountEntry> &mounts, const QByteArray &home)
{
    SearchPlan result;
    const auto addRoot = [&result](const QByteArray &root) {
        if (!root.isEmpty() && !result.roots.contains(root))
            result.roots.append(root);
    };
    bool walksLocal = false;
    for (const Scope scope : scopes) {
        switch (scope) {
        case Scope::Home:
            addRoot(withoutTrailingSlash(home));
            walksLocal = true;
            break;
        case Scope::Computer:
            addRoot("/");
            walksLocal = true;
            break;
        case Scope::Network:
            for (const MountEntry &m : mounts)
                if (isNetworkType(m.type))
                    addRoot(m.mountPoint);
            break;
        }
    }
    const bool walksNetwork = scopes.contains(Scope::Network);
    // Pseudo mounts are pruned whatever the scope, network mounts only when a local walk runs
    // without the network scope. The last loop lifts the prune from roots: if /net/a has both an
    // autofs and an nfs4 entry, the first prunes it, the second makes it a network root and frees
    // it. A home folder that is itself an NFS mount point is freed the same way.
    for (const MountEntry &m : mounts) {
        if (isPseudoType(m.type) || (walksLocal && !walksNetwork && isNetworkType(m.type)))
            result.pruned.insert(m.mountPoint);
    }
    // A network share named as a root of the network scope stays walkable.
    for (const QByteArray &root : std::as_const(result.roots))
        for (const MountEntry &m : mounts)
            if (m.mountPoint == root && !isPseudoType(m.type))
                result.pruned.remove(root);
    return result;
}

SearchPlan SearchScopes::currentPlan(const QList<Scope> &scopes)
{
    return plan(scopes, currentMounts(), QFile::encodeName(QDir::homePath()));
}

} // namespace kestora::platform
