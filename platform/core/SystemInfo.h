#pragma once

// Facts about the running system: its name and version, the kernel and the machine type.
// The parse functions are pure; current() reads /etc/os-release (or /usr/lib/os-release)
// and uname().

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

namespace kestora::platform {

struct VersionTriple {
    std::int64_t major = 0;
    std::int64_t minor = 0;
    std::int64_t patch = 0;
    friend bool operator==(const VersionTriple &, const VersionTriple &) = default;
};

// The fields of an os-release file that we use; absent fields are null texts.
struct OsRelease {
    QString name;       // NAME, e.g. "Debian GNU/Linux"
    QString prettyName; // PRETTY_NAME
    QString id;         // ID, e.g. "debian"
    QString versionId;  // VERSION_ID, e.g. "12"
    QString version;    // VERSION, e.g. "12 (bookworm)"
};

// Parses os-release text: KEY=value lines, values bare or in single or double quotes with
// backslash escapes; comments, blank and malformed lines are skipped.
OsRelease parseOsRelease(const QByteArray &text);

// The leading numeric parts of a version text: "12" is 12.0.0, "22.04" is 22.4.0,
// "6.1.0-13-amd64" is 6.1.0; parts that are missing or not numbers are 0.
VersionTriple parseVersionTriple(QStringView text);

// The systems the program runs on, and where the running one stands: version is compared with
// lowest (included) and end (excluded; none: no upper bound). name names the running system
// when it is refused.
struct SupportedSystemRange {
    QString name;
    VersionTriple version;
    VersionTriple lowest;
    std::optional<VersionTriple> end;
};

struct SystemInfo {
    QString name;           // the system's name (os-release NAME, else the kernel's name)
    VersionTriple version;  // from VERSION_ID, else from the kernel release
    QString versionString;  // VERSION_ID, else the kernel release
    // In the form "Version 12 (Debian GNU/Linux 12 (bookworm); Linux 6.1.0-13-amd64)", whose
    // second word is the version text.
    QString fullVersionString;
    QString kernelName;     // uname sysname, e.g. "Linux"
    QString kernelRelease;  // uname release
    VersionTriple kernelVersion;
    QString machine;        // uname machine, e.g. "x86_64"

    // On Linux the kernel decides: the oldest one with every system call the program makes
    // (statx came with 4.11; copy_file_range and FICLONE are older and have fallbacks), and no
    // newer kernel is refused.
    SupportedSystemRange supportedRange() const;
    // Whether the machine type is a 64-bit one (x86_64, aarch64, ppc64le, riscv64, s390x...).
    bool is64BitMachine() const;

    // The running system (read once; later calls answer the same facts).
    static const SystemInfo &current();
    // Built from given facts: what current() does after reading them.
    static SystemInfo fromFacts(const OsRelease &osRelease, const QString &kernelName,
                                const QString &kernelRelease, const QString &machine);
};

} // namespace kestora::platform
