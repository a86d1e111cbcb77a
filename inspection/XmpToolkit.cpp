/*
 * Wraps the exempi C interface in owning C++ objects and turns its false-plus-error-code answers
 * into nullopt, false or XmpError. XmpToolkit::initialize has to succeed before an XmpMeta or
 * XmpFile is made; a file is then opened, its packet copied into an XmpMeta, and values are read
 * by namespace and path. One mutex-guarded state holds the count of initialisations and the
 * namespace prefixes that struct field paths need. Destructors free handles without asking whether
 * the toolkit still runs, so these objects have to be gone before the last terminate.
 */
#include "inspection/XmpToolkit.h"

#include <exempi/xmp.h>
#include <exempi/xmperrors.h>

#include <map>
#include <mutex>
#include <utility>

namespace kestora::inspection::xmp {

namespace {

// Owns one toolkit string.
class XmpString {
public:
    XmpString() : m_string(xmp_string_new()) {}
    ~XmpString()
    {
        if (m_string)
            xmp_string_free(m_string);
    }
    // A copy would free the same toolkit string twice.
    XmpString(const XmpString &) = delete;
    XmpString &operator=(const XmpString &) = delete;
    XmpStringPtr get() const { return m_string; }
    std::string text() const
    {
        // A failed allocation or a null C string reads as empty text.
        const char *c = m_string ? xmp_string_cstr(m_string) : nullptr;
        return c ? std::string(c) : std::string();
    }

private:
    XmpStringPtr m_string;
};

// After a false answer: a non-zero toolkit error becomes an exception, zero means "absent".
void throwIfError()
{
    // Has to be read before another toolkit call, because only the latest error is kept.
    const int code = xmp_get_error();
    if (code != 0)
        throw XmpError(code, xmpErrorMessage(code));
}

// Process-wide toolkit bookkeeping. Never destroyed: readers held in static storage shut the
// toolkit down during exit, after ordinary statics may already be gone.
struct ToolkitState {
    std::mutex mutex;
    int initCount = 0;
    std::map<std::string, std::string> prefixes; // namespace URI -> prefix with colon
};

ToolkitState &state()
{
    static ToolkitState *instance = new ToolkitState;
    return *instance;
}

// The numbers of a date text ("YYYY-MM-DDThh:mm:ss..."), as far as they are written; each is
// -1 when absent. The toolkit clamps out-of-range fields (month 13 reads as 12), so the record
// is checked against the text.
struct WrittenDate {
    long long year = -1, month = -1, day = -1, hour = -1, minute = -1, second = -1;
};

// Walks the text with one cursor; && stops at the first missing part, so later fields stay -1.
// "2024-13-05T10:30" gives 2024, 13, 5, 10, 30 and second -1. A time-only text fails at the year
// without moving the cursor, and the 'T' test still matches.
WrittenDate writtenDate(const std::string &text)
{
    WrittenDate d;
    std::size_t p = 0;
    const auto number = [&](long long &field) {
        const std::size_t start = p;
        long long value = 0;
        // Nine digits at most keep value from overflowing; a longer run leaves a digit where the
        // separator is expected and ends that part.
        while (p < text.size() && text[p] >= '0' && text[p] <= '9' && p - start < 9)
            value = value * 10 + (text[p++] - '0');
        if (p > start)
            field = value;
        return p > start;
    };
    const auto separator = [&](char c) {
        if (p < text.size() && text[p] == c) {
            ++p;
            return true;
        }
        return false;
    };
    if (separator('-'))
        return d; // negative years: left to the toolkit
    if (number(d.year) && separator('-') && number(d.month) && separator('-'))
        number(d.day);
    if (separator('T') && number(d.hour) && separator(':') && number(d.minute) && separator(':'))
        number(d.second);
    return d;
}

// An unwritten field (-1) agrees with whatever the toolkit filled in; a written month 13 against a
// read 12 does not.
bool agrees(long long written, std::int32_t read)
{
    return written < 0 || written == read;
}

struct StandardPrefix {
    const char *uri;
    const char *prefix;
};

// Suggestions for namespaces the toolkit does not know yet; prefixWithColon registers one when it
// is first asked for.
constexpr StandardPrefix kStandardPrefixes[] = {
    {kNsDc, "dc"},         {kNsXmp, "xmp"},     {kNsXmpGImg, "xmpGImg"}, {kNsXmpTPg, "xmpTPg"},
    {kNsStDim, "stDim"},   {kNsStFnt, "stFnt"}, {kNsXmpG, "xmpG"},       {kNsXmpMM, "xmpMM"},
    {kNsStMfs, "stMfs"},   {kNsStRef, "stRef"},
};

} // namespace

XmpError::XmpError(int code, const std::string &message) : std::runtime_error(message), m_code(code) {}

// Needs no toolkit call. A code outside the table still yields text, such as "XMP toolkit error
// (9999)".
std::string xmpErrorMessage(int code)
{
    static const std::map<int, const char *> texts = {
        {XMPErr_Unknown, "Unknown error"},
        {XMPErr_TBD, "Unimplemented toolkit feature"},
        {XMPErr_Unavailable, "Feature unavailable"},
        {XMPErr_BadObject, "Bad object"},
        {XMPErr_BadParam, "Bad parameter"},
        {XMPErr_BadValue, "Bad value"},
        {XMPErr_AssertFailure, "Assertion failure"},
        {XMPErr_EnforceFailure, "Enforcement failure"},
        {XMPErr_Unimplemented, "Unimplemented"},
        {XMPErr_InternalFailure, "Internal failure"},
        {XMPErr_Deprecated, "Deprecated"},
        {XMPErr_ExternalFailure, "External failure"},
        {XMPErr_UserAbort, "User abort"},
        {XMPErr_StdException, "Standard library exception"},
        {XMPErr_UnknownException, "Unknown exception"},
        {XMPErr_NoMemory, "Out of memory"},
        {XMPErr_BadSchema, "Bad schema"},
        {XMPErr_BadXPath, "Bad XPath"},
        {XMPErr_BadOptions, "Bad options"},
        {XMPErr_BadIndex, "Bad index"},
        {XMPErr_BadIterPosition, "Bad iteration position"},
        {XMPErr_BadParse, "Bad parse"},
        {XMPErr_BadSerialize, "Bad serialization"},
        {XMPErr_BadFileFormat, "Bad file format"},
        {XMPErr_NoFileHandler, "No file handler"},
        {XMPErr_TooLargeForJPEG, "Too large for JPEG"},
        {XMPErr_BadXML, "Bad XML"},
        {XMPErr_BadRDF, "Bad RDF"},
        {XMPErr_BadXMP, "Bad XMP"},
        {XMPErr_EmptyIterator, "Empty iterator"},
        {XMPErr_BadUnicode, "Bad Unicode"},
        {XMPErr_BadTIFF, "Bad TIFF"},
        {XMPErr_BadJPEG, "Bad JPEG"},
        {XMPErr_BadPSD, "Bad PSD"},
        {XMPErr_BadPSIR, "Bad PSIR"},
        {XMPErr_BadIPTC, "Bad IPTC"},
        {XMPErr_BadMPEG, "Bad MPEG"},
    };
    const auto it = texts.find(code);
    const std::string text = it != texts.end() ? it->second : "XMP toolkit error";
    return text + " (" + std::to_string(code) + ")";
}

// --- XmpToolkit ---

bool XmpToolkit::initialize()
{
    // Counted only after success, so each successful call needs one terminate and a failed one
    // needs none.
    if (!xmp_init())
        return false;
    std::lock_guard lock(state().mutex);
    ++state().initCount;
    return true;
}

void XmpToolkit::terminate()
{
    {
        std::lock_guard lock(state().mutex);
        // A surplus terminate ends here and does not reach the toolkit.
        if (state().initCount == 0)
            return;
        // Registrations end with the toolkit's last user; a later initialisation starts afresh.
        if (--state().initCount == 0)
            state().prefixes.clear();
    }
    xmp_terminate();
}

bool XmpToolkit::isInitialized()
{
    std::lock_guard lock(state().mutex);
    return state().initCount > 0;
}

// Looks in the cache, then asks the toolkit, then registers a standard prefix. The mutex is held
// throughout and is not recursive, so nothing called from here may use isInitialized or another
// function that locks it.
std::string XmpToolkit::prefixWithColon(const char *namespaceUri)
{
    std::lock_guard lock(state().mutex);
    auto &cache = state().prefixes;
    if (const auto it = cache.find(namespaceUri); it != cache.end())
        return it->second;
    XmpString prefix;
    std::string found;
    if (xmp_namespace_prefix(namespaceUri, prefix.get())) {
        found = prefix.text();
    } else {
        for (const StandardPrefix &standard : kStandardPrefixes) {
            // Compares the characters, since equal URIs may sit at different addresses.
            if (std::string_view(standard.uri) != namespaceUri)
                continue;
            XmpString registered;
            // The toolkit may register another prefix when the suggested one is taken, so its
            // answer is used and not the table entry.
            if (xmp_register_namespace(namespaceUri, standard.prefix, registered.get()))
                found = registered.text();
        }
    }
    if (!found.empty() && found.back() != ':')
        found.push_back(':');
    // Failures are not cached; the next call tries again.
    if (!found.empty())
        cache.emplace(namespaceUri, found);
    return found;
}

// --- XmpMeta ---

XmpMeta::XmpMeta() : m_xmp(XmpToolkit::isInitialized() ? xmp_new_empty() : nullptr)
{
    // No object is built around a null handle. An uninitialised toolkit also ends here, with
    // XMPErr_NoMemory unless an error code is pending.
    if (!m_xmp) {
        throwIfError();
        throw XmpError(XMPErr_NoMemory, xmpErrorMessage(XMPErr_NoMemory));
    }
}

std::optional<XmpMeta> XmpMeta::fromPacket(std::string_view packet)
{
    if (!XmpToolkit::isInitialized())
        return std::nullopt;
    XmpPtr xmp = xmp_new(packet.data(), packet.size());
    // A packet that does not parse is an ordinary outcome: the error code is dropped and nothing
    // is thrown.
    if (!xmp)
        return std::nullopt;
    return XmpMeta(xmp);
}

XmpMeta::~XmpMeta()
{
    if (m_xmp)
        xmp_free(m_xmp);
}

// The source is left with null, so only the new owner frees the handle.
XmpMeta::XmpMeta(XmpMeta &&other) noexcept : m_xmp(std::exchange(other.m_xmp, nullptr)) {}

XmpMeta &XmpMeta::operator=(XmpMeta &&other) noexcept
{
    // Without this test, self-assignment would free the handle and then keep it.
    if (this != &other) {
        if (m_xmp)
            xmp_free(m_xmp);
        m_xmp = std::exchange(other.m_xmp, nullptr);
    }
    return *this;
}

// Nullopt means the property is absent; one that is present with empty text gives an empty string.
// A toolkit error throws.
std::optional<std::string> XmpMeta::property(const char *ns, const std::string &path) const
{
    XmpString value;
    std::uint32_t bits = 0;
    if (!xmp_get_property(m_xmp, ns, path.c_str(), value.get(), &bits)) {
        throwIfError();
        return std::nullopt;
    }
    return value.text();
}

std::optional<std::uint32_t> XmpMeta::propertyOptions(const char *ns, const std::string &path) const
{
    XmpString value;
    std::uint32_t bits = 0;
    if (!xmp_get_property(m_xmp, ns, path.c_str(), value.get(), &bits)) {
        throwIfError();
        return std::nullopt;
    }
    // The bits tell a simple value from an array or struct; countArrayItems relies on them.
    return bits;
}

// Items count from 1, as in XMP paths.
std::optional<std::string> XmpMeta::arrayItem(const char *ns, const std::string &arrayPath, int index) const
{
    XmpString value;
    std::uint32_t bits = 0;
    if (!xmp_get_array_item(m_xmp, ns, arrayPath.c_str(), index, value.get(), &bits)) {
        throwIfError();
        return std::nullopt;
    }
    return value.text();
}

std::optional<std::string> XmpMeta::structField(const char *ns, const std::string &structPath, const char *fieldNs,
                                                const std::string &fieldName) const
{
    // ns is the namespace of the outer property, fieldNs that of the field: "MaxPageSize" and "w"
    // become "MaxPageSize/stDim:w" when the field prefix is "stDim:".
    return property(ns, composeStructFieldPath(structPath, fieldNs, fieldName));
}

std::optional<XmpDateRecord> XmpMeta::propertyDate(const char *ns, const std::string &path) const
{
    // The record has no has-date/time/zone flags: they come from the text the toolkit parsed.
    const std::optional<std::string> raw = property(ns, path);
    if (!raw)
        return std::nullopt;
    XmpDateTime date{};
    std::uint32_t bits = 0;
    if (!xmp_get_property_date(m_xmp, ns, path.c_str(), &date, &bits)) {
        throwIfError();
        // The text was there a moment ago: a date the toolkit cannot read is a bad value.
        throw XmpError(XMPErr_BadValue, xmpErrorMessage(XMPErr_BadValue));
    }
    // "2024-13-05T10:00:00Z" is written with month 13 but read as 12, so it throws as a bad value
    // and does not pass as December.
    const WrittenDate written = writtenDate(*raw);
    if (!agrees(written.year, date.year) || !agrees(written.month, date.month) || !agrees(written.day, date.day)
        || !agrees(written.hour, date.hour) || !agrees(written.minute, date.minute)
        || !agrees(written.second, date.second))
        throw XmpError(XMPErr_BadValue, xmpErrorMessage(XMPErr_BadValue));
    XmpDateRecord record;
    record.year = date.year;
    record.month = date.month;
    record.day = date.day;
    record.hour = date.hour;
    record.minute = date.minute;
    record.second = date.second;
    // Reduced to -1, 0 or 1, so the narrow type holds whatever sign value arrives.
    record.tzSign = static_cast<std::int8_t>(date.tzSign < 0 ? -1 : (date.tzSign > 0 ? 1 : 0));
    record.tzHour = date.tzHour;
    record.tzMinute = date.tzMinute;
    record.nanoSecond = date.nanoSecond;
    const std::size_t t = raw->find('T');
    // A text starting with 'T' carries a time only.
    record.hasDate = !raw->empty() && raw->front() != 'T';
    record.hasTime = t != std::string::npos;
    // The search starts behind 'T' so that the hyphens of the date are not taken for a zone.
    // Without a 'T', t + 1 would wrap to 0 and find them, hence the hasTime test first.
    record.hasTimeZone = record.hasTime && raw->find_first_of("Z+-", t + 1) != std::string::npos;
    return record;
}

int XmpMeta::countArrayItems(const char *ns, const std::string &arrayPath) const
{
    const std::optional<std::uint32_t> options = propertyOptions(ns, arrayPath);
    if (!options)
        return 0;
    // An absent array counts as 0, but a simple value or struct under that name is an error.
    if (!(*options & XMP_PROP_VALUE_IS_ARRAY))
        throw XmpError(kXmpErrorBadXPath, "The named property is not an array");
    int count = 0;
    // Probes items until one is missing: with three items, [1] to [3] succeed, [4] fails and the
    // count is 3.
    while (xmp_has_property(m_xmp, ns, composeArrayItemPath(arrayPath, count + 1).c_str()))
        ++count;
    // The last probe also answers false on a toolkit error, which must not pass for the end of the
    // array.
    throwIfError();
    return count;
}

std::string XmpMeta::composeArrayItemPath(const std::string &arrayPath, int index)
{
    return arrayPath + "[" + std::to_string(index) + "]";
}

std::string XmpMeta::composeStructFieldPath(const std::string &structPath, const char *fieldNs,
                                            const std::string &fieldName)
{
    const std::string prefix = XmpToolkit::prefixWithColon(fieldNs);
    // Without a prefix the path would name the wrong field, so an unknown namespace throws.
    if (prefix.empty())
        throw XmpError(XMPErr_BadSchema, xmpErrorMessage(XMPErr_BadSchema));
    return structPath + "/" + prefix + fieldName;
}

void XmpMeta::setProperty(const char *ns, const std::string &path, const std::string &value)
{
    // Unlike a read, a refused write has no "absent" meaning, so it throws even when the error
    // code is zero.
    if (!xmp_set_property(m_xmp, ns, path.c_str(), value.c_str(), 0)) {
        throwIfError();
        throw XmpError(XMPErr_BadParam, xmpErrorMessage(XMPErr_BadParam));
    }
}

std::string XmpMeta::serialize() const
{
    XmpString buffer;
    // Leaves out the xpacket processing instructions around the XML.
    if (!xmp_serialize(m_xmp, buffer.get(), XMP_SERIAL_OMITPACKETWRAPPER, 0)) {
        throwIfError();
        return {};
    }
    return buffer.text();
}

// --- XmpFile ---

XmpFile::XmpFile() : m_file(XmpToolkit::isInitialized() ? xmp_files_new() : nullptr) {}

XmpFile::~XmpFile()
{
    if (!m_file)
        return;
    // Calls the toolkit directly because close() can throw, which would end the program from a
    // destructor. The result is ignored here; code that must learn of a failed close calls close()
    // itself.
    if (m_open)
        xmp_files_close(m_file, XMP_CLOSE_NOOPTION);
    xmp_files_free(m_file);
}

bool XmpFile::open(const std::string &nativePath, std::uint32_t options)
{
    // One file at a time: a second open is refused until close. A false answer carries no reason.
    if (!m_file || m_open)
        return false;
    m_open = xmp_files_open(m_file, nativePath.c_str(), static_cast<XmpOpenFileOptions>(options));
    return m_open;
}

bool XmpFile::getXmp(XmpMeta &meta)
{
    if (!m_open)
        return false;
    // Fills the caller's object. False without an exception means that no file is open or that it
    // holds no packet.
    if (!xmp_files_get_xmp(m_file, meta.handle())) {
        throwIfError();
        return false;
    }
    return true;
}

bool XmpFile::canPutXmp(const XmpMeta &meta)
{
    return m_open && xmp_files_can_put_xmp(m_file, meta.handle());
}

void XmpFile::putXmp(const XmpMeta &meta)
{
    // Every path that does not store the packet throws, also when no file is open.
    if (!m_open || !xmp_files_put_xmp(m_file, meta.handle())) {
        throwIfError();
        throw XmpError(XMPErr_BadParam, xmpErrorMessage(XMPErr_BadParam));
    }
}

void XmpFile::close()
{
    if (!m_open)
        return;
    // Cleared before the call, so that the destructor does not close again if this throws. The
    // toolkit updates the file on closing, so a write error may appear only here, after putXmp
    // succeeded.
    m_open = false;
    if (!xmp_files_close(m_file, XMP_CLOSE_NOOPTION))
        throwIfError();
}

} // namespace kestora::inspection::xmp
