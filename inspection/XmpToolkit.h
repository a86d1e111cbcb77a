#pragma once

// A thin RAII adapter over the XMP toolkit (exempi), plus what the toolkit's C interface lacks:
// struct-field and array-item paths, array counting, and the has-date / has-time / has-zone
// flags of a date (derived from the property's raw text).
//
// Every toolkit call that answers false is followed by a look at the toolkit's per-thread error
// code: a non-zero code throws XmpError, so a reader can treat "any toolkit error ends the
// reading" as one exception path. A false answer with no error means "absent".
//
// All calls need the toolkit initialised (XmpToolkit::initialize). Separate objects may be used
// from several threads at once; one object is used by one thread at a time.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// exempi's opaque handles, named here so that the header needs no toolkit include.
struct _Xmp;
struct _XmpFile;

namespace kestora::inspection::xmp {

// Namespace URIs, by their standard prefixes.
inline constexpr const char *kNsDc = "http://purl.org/dc/elements/1.1/";
inline constexpr const char *kNsXmp = "http://ns.adobe.com/xap/1.0/";
inline constexpr const char *kNsXmpGImg = "http://ns.adobe.com/xap/1.0/g/img/";
inline constexpr const char *kNsXmpTPg = "http://ns.adobe.com/xap/1.0/t/pg/";
inline constexpr const char *kNsStDim = "http://ns.adobe.com/xap/1.0/sType/Dimensions#";
inline constexpr const char *kNsStFnt = "http://ns.adobe.com/xap/1.0/sType/Font#";
inline constexpr const char *kNsXmpG = "http://ns.adobe.com/xap/1.0/g/";
inline constexpr const char *kNsXmpMM = "http://ns.adobe.com/xap/1.0/mm/";
inline constexpr const char *kNsStMfs = "http://ns.adobe.com/xap/1.0/sType/ManifestItem#";
inline constexpr const char *kNsStRef = "http://ns.adobe.com/xap/1.0/sType/ResourceRef#";

// Toolkit error codes this code raises itself (values of the toolkit's own table).
inline constexpr int kXmpErrorBadXPath = -102;

class XmpError : public std::runtime_error {
public:
    XmpError(int code, const std::string &message);
    int code() const { return m_code; }

private:
    int m_code;
};

// Our text for a toolkit error code (the toolkit's C interface keeps only the code).
std::string xmpErrorMessage(int code);

// Process-wide toolkit life. initialize/terminate calls nest: each successful initialize needs
// one terminate.
class XmpToolkit {
public:
    static bool initialize();
    static void terminate();
    // True between a successful initialize and its terminate. Objects made while the toolkit is
    // down are empty: metadata objects throw, files do not open, packets do not parse.
    static bool isInitialized();
    // The registered prefix of a namespace, with its colon ("xmpG:"); the namespace is
    // registered under its standard prefix when the toolkit does not know it. Empty when the
    // toolkit cannot give one.
    static std::string prefixWithColon(const char *namespaceUri);
};

// The toolkit's date record with the flags its C interface does not give.
struct XmpDateRecord {
    std::int32_t year = 0, month = 0, day = 0;
    std::int32_t hour = 0, minute = 0, second = 0;
    bool hasDate = false, hasTime = false, hasTimeZone = false;
    std::int8_t tzSign = 0; // -1 west of UTC, 0 UTC, +1 east
    std::int32_t tzHour = 0, tzMinute = 0, nanoSecond = 0;
};

// One metadata object.
class XmpMeta {
public:
    // An empty object (XmpError when the toolkit cannot make one).
    XmpMeta();
    // Parses a serialized packet; nullopt when it is not XMP.
    static std::optional<XmpMeta> fromPacket(std::string_view packet);
    ~XmpMeta();
    XmpMeta(XmpMeta &&other) noexcept;
    XmpMeta &operator=(XmpMeta &&other) noexcept;
    XmpMeta(const XmpMeta &) = delete;
    XmpMeta &operator=(const XmpMeta &) = delete;

    // The value of a property, or nullopt when it does not exist. path may be a composed path
    // whose unqualified root is resolved in ns.
    std::optional<std::string> property(const char *ns, const std::string &path) const;
    // Raw option bits of a property, or nullopt when it does not exist.
    std::optional<std::uint32_t> propertyOptions(const char *ns, const std::string &path) const;
    std::optional<std::string> arrayItem(const char *ns, const std::string &arrayPath, int index) const;
    std::optional<std::string> structField(const char *ns, const std::string &structPath, const char *fieldNs,
                                           const std::string &fieldName) const;
    // A date property: nullopt when absent; XmpError when its text is not a date.
    std::optional<XmpDateRecord> propertyDate(const char *ns, const std::string &path) const;
    // 0 for an absent array; XmpError when the property exists but is not an array.
    int countArrayItems(const char *ns, const std::string &arrayPath) const;

    // "name[index]".
    static std::string composeArrayItemPath(const std::string &arrayPath, int index);
    // "structPath/prefix:fieldName".
    static std::string composeStructFieldPath(const std::string &structPath, const char *fieldNs,
                                              const std::string &fieldName);

    // Writing, for documents made by tests and tools.
    void setProperty(const char *ns, const std::string &path, const std::string &value);
    std::string serialize() const;

    _Xmp *handle() const { return m_xmp; }

private:
    explicit XmpMeta(_Xmp *xmp) : m_xmp(xmp) {}
    _Xmp *m_xmp = nullptr;
};

// One file opened through the toolkit's file layer; closed and released on destruction.
class XmpFile {
public:
    // Open options (the toolkit's bits).
    static constexpr std::uint32_t kOpenRead = 0x1;
    static constexpr std::uint32_t kOpenForUpdate = 0x2;
    static constexpr std::uint32_t kOpenOnlyXmp = 0x4;
    static constexpr std::uint32_t kOpenUseSmartHandler = 0x20;
    static constexpr std::uint32_t kOpenUsePacketScanning = 0x40;

    XmpFile();
    ~XmpFile();
    XmpFile(const XmpFile &) = delete;
    XmpFile &operator=(const XmpFile &) = delete;

    // False when the toolkit cannot open the file with these options (whatever the reason).
    bool open(const std::string &nativePath, std::uint32_t options);
    // Copies the file's XMP into meta: false when the file has no packet; XmpError on a toolkit
    // error.
    bool getXmp(XmpMeta &meta);
    // For a file opened for update.
    bool canPutXmp(const XmpMeta &meta);
    void putXmp(const XmpMeta &meta);
    // Closes an open file (writing an update); XmpError when that fails.
    void close();

private:
    _XmpFile *m_file = nullptr;
    bool m_open = false;
};

} // namespace kestora::inspection::xmp
