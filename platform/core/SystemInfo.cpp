/*
 * Describes the running system from two sources, the os-release file and uname. The file's text is
 * parsed into an OsRelease, and fromFacts combines that with the kernel's strings, filling gaps in
 * one from the other. Since fromFacts takes all its input as arguments, it can be run on made-up
 * facts without touching the machine. current() does the actual reading, once per process.
 */
#include "platform/core/SystemInfo.h"

#include <QFile>
#include <QList>

#include <sys/utsname.h>

namespace kestora::platform {

namespace {

// The value part of an os-release line, as the shell would read it: bare, or in double quotes
// (where backslash escapes ", \, $ and `), or in single quotes (taken literally). A value with
// an unclosed quote is malformed.
bool unquote(QByteArrayView raw, QByteArray &out)
{
    out.clear();
    if (raw.isEmpty())
        return true;
    const char quote = raw.front();
    if (quote != '"' && quote != '\'') {
        out = raw.toByteArray().trimmed();
        return true;
    }
    for (qsizetype i = 1; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == quote) {
            // Anything after the closing quote is not part of a well-formed line.
            return raw.sliced(i + 1).trimmed().isEmpty();
        }
        // Before any other character the backslash is kept as text, so "a\nb" keeps both the
        // backslash and the n. An escaped quote is consumed here and so can't end the value.
        if (quote == '"' && c == '\\' && i + 1 < raw.size()) {
            const char next = raw[i + 1];
            if (next == '"' || next == '\\' || next == '$' || next == '`') {
                out += next;
                ++i;
                continue;
            }
        }
        out += c;
    }
    return false;
}

QString readFileText(const char *path, qint64 limit)
{
    // A file that can't be opened gives an empty text, the same as an empty file; one longer than
    // limit is cut there.
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.read(limit));
}

} // namespace

OsRelease parseOsRelease(const QByteArray &text)
{
    OsRelease result;
    const QList<QByteArray> lines = text.split('\n');
    for (const QByteArray &rawLine : lines) {
        const QByteArray line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const qsizetype equals = line.indexOf('=');
        // Drops lines with no "=" or with nothing before it. Splitting at the first "=" lets a
        // value contain more of them.
        if (equals <= 0)
            continue;
        const QByteArray key = line.left(equals).trimmed();
        QByteArray value;
        // A malformed value skips its line, so a value read earlier for that key stays. Otherwise
        // the last line for a key wins, even with an empty value.
        if (!unquote(QByteArrayView(line).sliced(equals + 1), value))
            continue;
        const QString decoded = QString::fromUtf8(value);
        if (key == "NAME")
            result.name = decoded;
        else if (key == "PRETTY_NAME")
            result.prettyName = decoded;
        else if (key == "ID")
            result.id = decoded;
        else if (key == "VERSION_ID")
            result.versionId = decoded;
        else if (key == "VERSION")
            result.version = decoded;
    }
    return result;
}

VersionTriple parseVersionTriple(QStringView text)
{
    std::int64_t parts[3] = {0, 0, 0};
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i].isSpace())
        ++i;
    // Stops at the first part that doesn't start with a digit and leaves the rest 0:
    // "6.8.0-45-generic" gives 6, 8, 0 and "22.04" gives 22, 4, 0.
    for (int part = 0; part < 3; ++part) {
        if (i >= n || text[i] < u'0' || text[i] > u'9')
            break;
        std::int64_t value = 0;
        bool overflow = false;
        while (i < n && text[i] >= u'0' && text[i] <= u'9') {
            const int digit = text[i].unicode() - u'0';
            // Tests before multiplying, since signed overflow is undefined. The remaining digits
            // are still consumed, so a part that is too large becomes 0 and the next one is read
            // from its proper place.
            if (value > (INT64_MAX - digit) / 10)
                overflow = true;
            else
                value = value * 10 + digit;
            ++i;
        }
        parts[part] = overflow ? 0 : value;
        if (i >= n || text[i] != u'.')
            break;
        ++i;
    }
    return VersionTriple{parts[0], parts[1], parts[2]};
}

SystemInfo SystemInfo::fromFacts(const OsRelease &osRelease, const QString &kernelName, const QString &kernelRelease,
                                 const QString &machine)
{
    SystemInfo info;
    info.kernelName = kernelName;
    info.kernelRelease = kernelRelease;
    info.kernelVersion = parseVersionTriple(kernelRelease);
    info.machine = machine;
    info.name = !osRelease.name.isEmpty() ? osRelease.name : (!kernelName.isEmpty() ? kernelName : QStringLiteral("Linux"));
    // Rolling systems (and some containers) have no VERSION_ID; the kernel release is then the
    // only version there is.
    info.versionString = !osRelease.versionId.isEmpty() ? osRelease.versionId : kernelRelease;
    info.version = parseVersionTriple(info.versionString);

    // The distribution's own display name comes first, otherwise one is built from name and
    // version.
    QString described = osRelease.prettyName;
    if (described.isEmpty())
        described = osRelease.version.isEmpty() ? info.name : info.name + u' ' + osRelease.version;
    QString kernel = (kernelName.isEmpty() ? QStringLiteral("Linux") : kernelName);
    if (!kernelRelease.isEmpty())
        kernel += u' ' + kernelRelease;
    const QString version = info.versionString.isEmpty() ? QStringLiteral("0") : info.versionString;
    // With versionId "12", prettyName "Example 12" and kernel release "6.1.0" on Linux this gives
    // "Version 12 (Example 12; Linux 6.1.0)". The three-argument arg() replaces in one pass, so a
    // "%1" inside a value stays as it is.
    info.fullVersionString = QStringLiteral("Version %1 (%2; %3)").arg(version, described, kernel);
    return info;
}

SupportedSystemRange SystemInfo::supportedRange() const
{
    SupportedSystemRange range;
    range.name = kernelName.isEmpty() ? QStringLiteral("Linux") : kernelName;
    // The kernel's version, not the distribution's in info.version: lowest below is on the
    // kernel's scale, and the two must stay comparable.
    range.version = kernelVersion;
    range.lowest = VersionTriple{4, 11, 0};
    return range;
}

bool SystemInfo::is64BitMachine() const
{
    // Names such as "x86_64" and "aarch64" carry the 64; s390x is 64-bit without saying so. An
    // empty machine name answers false.
    return machine.contains(QLatin1String("64")) || machine == QLatin1String("s390x");
}

const SystemInfo &SystemInfo::current()
{
    // A function-local static is initialized once, even when threads race to the first call; later
    // calls return the same object, so changes to the system while running aren't seen.
    static const SystemInfo info = [] {
        QString osText = readFileText("/etc/os-release", 64 * 1024);
        if (osText.isEmpty())
            osText = readFileText("/usr/lib/os-release", 64 * 1024);
        const OsRelease osRelease = parseOsRelease(osText.toUtf8());
        struct utsname names {};
        QString sysname, release, machineType;
        // If uname fails the three strings stay empty, and fromFacts falls back to "Linux" for the
        // kernel's name in the full version string.
        if (uname(&names) == 0) {
            sysname = QString::fromUtf8(names.sysname);
            release = QString::fromUtf8(names.release);
            machineType = QString::fromUtf8(names.machine);
        }
        return fromFacts(osRelease, sysname, release, machineType);
    }();
    return info;
}

} // namespace kestora::platform
