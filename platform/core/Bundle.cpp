/*
 * Turns property-list bytes into Qt values and answers lookups of info strings and resource files
 * under one root path. parsePropertyList has libplist build a node tree, which toVariant copies
 * recursively into a QVariant, with an invalid QVariant standing for failure at every level.
 * fromInfoPlist accepts only a dictionary as the root and otherwise yields a bundle with an empty
 * dictionary, so callers still get an object that can look up resources. The image and data
 * lookups both go through pathForResource, which decides what names are accepted and in what order
 * folders are searched.
 */
#include "platform/core/Bundle.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>

#include <plist/plist.h>

#include <cstdlib>
#include <limits>
#include <memory>

namespace kestora::platform {

namespace {

// Bounds the recursion of toVariant. The root has depth 0, so a node at depth 512 is still
// converted and one at depth 513 fails the whole parse.
constexpr int kMaxDepth = 512;

// Freeing the root releases the whole tree. Nodes fetched from arrays and dictionaries belong to
// it, so toVariant must not free them.
struct PlistFree {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<std::remove_pointer_t<plist_t>, PlistFree>;

// Property-list dates count seconds from 2001-01-01 00:00:00 UTC.
QDateTime referenceDate()
{
    return QDateTime(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
}

// Copies a node and everything below it, so the result outlives the tree. An invalid QVariant is
// the only failure signal: empty strings, data, lists and maps are still valid variants. The
// innermost failing call sets the error text and its callers just pass the failure up.
QVariant toVariant(plist_t node, int depth, QString *error)
{
    if (depth > kMaxDepth) {
        if (error)
            *error = QStringLiteral("property list nested too deeply");
        return {};
    }
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return value != 0;
    }
    case PLIST_UINT: {
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        // This libplist keeps signed and unsigned integers in one unsigned field; negative
        // integers come back in their two's-complement form.
        return static_cast<qint64>(value);
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return value;
    }
    case PLIST_STRING: {
        char *text = nullptr;
        plist_get_string_val(node, &text);
        const QString value = QString::fromUtf8(text ? text : "");
        // libplist hands out an allocated copy of strings, keys and data, so each must be freed
        // once Qt has its own copy.
        std::free(text);
        return value;
    }
    case PLIST_KEY: {
        char *text = nullptr;
        plist_get_key_val(node, &text);
        const QString value = text ? QString::fromUtf8(text) : QString();
        std::free(text);
        return value;
    }
    case PLIST_DATA: {
        char *bytes = nullptr;
        uint64_t length = 0;
        plist_get_data_val(node, &bytes, &length);
        QByteArray value;
        if (bytes && length <= static_cast<uint64_t>(std::numeric_limits<qsizetype>::max()))
            value = QByteArray(bytes, static_cast<qsizetype>(length));
        std::free(bytes);
        return value;
    }
    case PLIST_DATE: {
        int32_t seconds = 0;
        int32_t micros = 0;
        plist_get_date_val(node, &seconds, &micros);
        // Both parts are reduced to milliseconds: 1 second and 500000 microseconds give 1500 ms
        // after the reference date. The multiplication is done in 64 bits because seconds * 1000
        // can exceed 32 bits.
        return referenceDate().addMSecs(qint64(seconds) * 1000 + micros / 1000);
    }
    case PLIST_UID: {
        uint64_t value = 0;
        plist_get_uid_val(node, &value);
        // A UID becomes a quint64 while integers become a qint64, so the two stay distinguishable
        // by type.
        return QVariant::fromValue<quint64>(value);
    }
    case PLIST_ARRAY: {
        QVariantList list;
        const uint32_t count = plist_array_get_size(node);
        list.reserve(count);
        for (uint32_t i = 0; i < count; ++i) {
            QVariant element = toVariant(plist_array_get_item(node, i), depth + 1, error);
            // One element that can't be converted discards the entire array; no partial list is
            // returned.
            if (!element.isValid())
                return {};
            list.append(std::move(element));
        }
        return list;
    }
    case PLIST_DICT: {
        QVariantMap map;
        plist_dict_iter iter = nullptr;
        plist_dict_new_iter(node, &iter);
        if (!iter)
            return map;
        bool failed = false;
        for (;;) {
            char *key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, iter, &key, &value);
            // A null key marks the end of the iteration.
            if (!key)
                break;
            const QString name = QString::fromUtf8(key);
            std::free(key);
            if (!value)
                continue;
            QVariant converted = toVariant(value, depth + 1, error);
            if (!converted.isValid()) {
                // Leaves the loop instead of returning, so that the iterator is freed below before
                // the failure is reported.
                failed = true;
                break;
            }
            map.insert(name, std::move(converted));
        }
        std::free(iter);
        if (failed)
            return {};
        return map;
    }
    default:
        if (error)
            *error = QStringLiteral("unsupported property-list value");
        return {};
    }
}

// Accepts relative paths such as "img/a.png" and refuses an empty name, a leading slash or a ".."
// component. Only whole components are compared, so "a..b" passes.
bool isSafeResourceName(const QString &relative)
{
    if (relative.isEmpty() || relative.startsWith(u'/'))
        return false;
    const QStringList parts = relative.split(u'/');
    for (const QString &part : parts) {
        if (part == QStringLiteral(".."))
            return false;
    }
    return true;
}

} // namespace

QVariant parsePropertyList(const QByteArray &bytes, QString *error)
{
    if (bytes.isEmpty()) {
        if (error)
            *error = QStringLiteral("empty property list");
        return {};
    }
    // The length is passed to libplist as 32 bits; without this check the cast below would
    // silently cut off a larger size.
    if (static_cast<quint64>(bytes.size()) > std::numeric_limits<uint32_t>::max()) {
        if (error)
            *error = QStringLiteral("property list too large");
        return {};
    }
    plist_t raw = nullptr;
    plist_from_memory(bytes.constData(), static_cast<uint32_t>(bytes.size()), &raw);
    PlistPtr root(raw);
    if (!root) {
        if (error)
            *error = QStringLiteral("not a property list");
        return {};
    }
    return toVariant(root.get(), 0, error);
}

const Bundle &Bundle::main()
{
    // Built once, on the first call, and shared from then on. A missing or unreadable list only
    // logs a warning.
    static const Bundle bundle = [] {
        QFile file(QStringLiteral(":/Info.plist"));
        if (!file.open(QIODevice::ReadOnly)) {
            qWarning("Bundle: the information property list :/Info.plist is missing");
            return Bundle({}, QStringLiteral(":/"));
        }
        QString error;
        Bundle result = fromInfoPlist(file.readAll(), QStringLiteral(":/"), &error);
        if (!error.isEmpty())
            qWarning("Bundle: :/Info.plist is unreadable: %s", qPrintable(error));
        return result;
    }();
    return bundle;
}

Bundle Bundle::fromInfoPlist(const QByteArray &plistBytes, const QString &resourceRoot, QString *error)
{
    QString reason;
    const QVariant root = parsePropertyList(plistBytes, &reason);
    if (root.typeId() != QMetaType::QVariantMap) {
        // The parser leaves the reason empty when it succeeds, so this covers a valid list whose
        // root is, for example, an array.
        if (reason.isEmpty())
            reason = QStringLiteral("the information property list is not a dictionary");
        if (error)
            *error = reason;
        return Bundle({}, resourceRoot);
    }
    if (error)
        error->clear();
    return Bundle(root.toMap(), resourceRoot);
}

Bundle::Bundle(QVariantMap infoDictionary, QString resourceRoot)
    : m_info(std::move(infoDictionary)), m_resourceRoot(std::move(resourceRoot))
{
    // Lookups append names directly to the root, so it must end in a slash: "res" becomes "res/".
    if (m_resourceRoot.isEmpty())
        m_resourceRoot = QStringLiteral(":/");
    if (!m_resourceRoot.endsWith(u'/'))
        m_resourceRoot += u'/';
}

QString Bundle::stringForInfoDictionaryKey(const QString &key) const
{
    const QVariant value = m_info.value(key);
    // Values are not converted: a number 5 gives an empty string, just as a missing key does.
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

QString Bundle::pathForResource(const QString &name, const QString &type, const QString &subfolder) const
{
    QString fileName = name;
    // The dot is optional in the type: "icon" with "png" or ".png" gives "icon.png".
    if (!type.isEmpty())
        fileName += (type.startsWith(u'.') ? QString() : QStringLiteral(".")) + type;
    if (!isSafeResourceName(fileName) || (!subfolder.isEmpty() && !isSafeResourceName(subfolder)))
        return {};

    auto existing = [](const QString &path) {
        const QFileInfo info(path);
        return info.exists() && info.isFile() ? path : QString();
    };
    // An explicit subfolder is the only place searched, with no fallback to the root.
    if (!subfolder.isEmpty()) {
        QString folder = subfolder;
        if (!folder.endsWith(u'/'))
            folder += u'/';
        return existing(m_resourceRoot + folder + fileName);
    }
    if (QString found = existing(m_resourceRoot + fileName); !found.isEmpty())
        return found;
    // After the root, its immediate subfolders are tried in name order and the first match wins;
    // deeper levels are not visited.
    const QStringList folders = QDir(m_resourceRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &folder : folders) {
        if (QString found = existing(m_resourceRoot + folder + u'/' + fileName); !found.isEmpty())
            return found;
    }
    return {};
}

QString Bundle::pathForImageResource(const QString &name) const
{
    if (QString found = pathForResource(name); !found.isEmpty())
        return found;
    // The name as given comes first, so "logo.png" can match directly. Each extension then gets a
    // full lookup before the next, so a png found anywhere in that lookup wins over a tif.
    for (const char *type : {"png", "tif", "tiff"}) {
        if (QString found = pathForResource(name, QString::fromLatin1(type)); !found.isEmpty())
            return found;
    }
    return {};
}

// An empty result can mean no such resource, a file that would not open, or an empty file.
QByteArray Bundle::dataForResource(const QString &name, const QString &type) const
{
    const QString path = pathForResource(name, type);
    if (path.isEmpty())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace kestora::platform
