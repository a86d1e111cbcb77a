/*
 * Turns the type declarations of an info property list into a table and answers from it which type
 * a file has and which filters a file panel shows. fromPropertyList builds the table once; the
 * lookups then scan it in declaration order, so the first matching entry wins and the order of the
 * list matters. For a file, typeForFile gathers the first bytes and the HFS type code and leaves
 * the decision to typeForContents, which tries archive header, extension and type code in turn.
 * The pointers handed out point into the table, so they are good only while that DocumentTypes
 * object lives and is not assigned to.
 */
#include "platform/ui/DocumentTypes.h"

#include "platform/core/Localization.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QMimeDatabase>
#include <QVariantList>
#include <QVariantMap>

namespace kestora::platform {

namespace {

// Drops items that are not text or are empty, so a list of "kestora", 5 and "" gives just
// "kestora". A missing key gives an empty list.
QStringList stringList(const QVariant &value)
{
    QStringList result;
    const QVariantList list = value.toList();
    for (const QVariant &item : list) {
        if (item.typeId() == QMetaType::QString && !item.toString().isEmpty())
            result << item.toString();
    }
    return result;
}

// The comparison is exact. A missing or unknown role becomes None, which keeps the type out of the
// open panel's filters and makes it not writable.
DocumentType::Role roleFromText(const QString &text)
{
    if (text == QLatin1String("Editor"))
        return DocumentType::Role::Editor;
    if (text == QLatin1String("Viewer"))
        return DocumentType::Role::Viewer;
    return DocumentType::Role::None;
}

// Strips the quotes only from the six-character form: 'ART5' in quotes becomes ART5, while a bare
// ART5 or text of another length comes back unchanged.
QString bareOSType(const QString &code)
{
    if (code.size() == 6 && code.startsWith(QLatin1Char('\'')) && code.endsWith(QLatin1Char('\'')))
        return code.mid(1, 4);
    return code;
}

} // namespace

QString DocumentType::fileDialogFilter() const
{
    // The desktop's description of the type when it knows one; else the type name through the
    // string table, as the Mac localizes CFBundleTypeName.
    // The declared display name first: the type name is the program's own word
    // ("DocumentType"), not one to show.
    QString label = displayName.isEmpty() ? QString() : localizedString(displayName);
    // Shared by all calls, so the database object is not built anew for each filter.
    static const QMimeDatabase mimeDatabase;
    for (const QString &mimeName : mimeTypes) {
        if (!label.isEmpty())
            break;
        const QMimeType mime = mimeDatabase.mimeTypeForName(mimeName);
        if (mime.isValid() && !mime.comment().isEmpty())
            label = mime.comment();
    }
    if (label.isEmpty())
        label = localizedString(name);
    QStringList patterns;
    for (const QString &extension : extensions)
        patterns << QStringLiteral("*.") + extension;
    // Both values go into one arg() call, so a "%2" that happens to be in the label is not
    // replaced in turn. Extensions a and b give "Label (*.a *.b)".
    return QStringLiteral("%1 (%2)").arg(label, patterns.join(QLatin1Char(' ')));
}

bool hasTypedStreamHeader(QByteArrayView bytes)
{
    // The header is 2 + 11 = 13 bytes long; the size is tested first because the indexing and
    // sliced() below must stay within the bytes.
    if (bytes.size() < 13 || bytes[0] != '\x04' || bytes[1] != '\x0b')
        return false;
    const QByteArrayView tag = bytes.sliced(2, 11);
    return tag == QByteArrayView("streamtyped") || tag == QByteArrayView("typedstream");
}

DocumentTypes DocumentTypes::fromPropertyList(const QVariant &documentTypes, const QVariant &exportedTypes,
                                              const QVariant &importedTypes)
{
    // UTTypeIdentifier → UTTypeDescription; an exported declaration wins over an imported one.
    QMap<QString, QString> descriptions;
    // insert() replaces the value of a key already there, so exportedTypes has to come second to
    // win.
    for (const QVariant &declarations : {importedTypes, exportedTypes}) {
        const QVariantList list = declarations.toList();
        for (const QVariant &declaration : list) {
            const QVariantMap map = declaration.toMap();
            const QString identifier = map.value(QStringLiteral("UTTypeIdentifier")).toString();
            const QString description = map.value(QStringLiteral("UTTypeDescription")).toString();
            if (!identifier.isEmpty() && !description.isEmpty())
                descriptions.insert(identifier, description);
        }
    }
    std::vector<DocumentType> types;
    const QVariantList list = documentTypes.toList();
    for (const QVariant &entry : list) {
        if (entry.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap map = entry.toMap();
        DocumentType type;
        type.name = map.value(QStringLiteral("CFBundleTypeName")).toString();
        if (type.name.isEmpty())
            continue;
        type.role = roleFromText(map.value(QStringLiteral("CFBundleTypeRole")).toString());
        type.extensions = stringList(map.value(QStringLiteral("CFBundleTypeExtensions")));
        type.osTypes = stringList(map.value(QStringLiteral("CFBundleTypeOSTypes")));
        type.mimeTypes = stringList(map.value(QStringLiteral("CFBundleTypeMIMETypes")));
        type.documentClass = map.value(QStringLiteral("NSDocumentClass")).toString();
        // The order of the content types decides: if the first has no description and the second
        // has one, the second names the type. With none described, displayName stays empty and
        // fileDialogFilter falls back.
        for (const QString &contentType : stringList(map.value(QStringLiteral("LSItemContentTypes")))) {
            if (descriptions.contains(contentType)) {
                type.displayName = descriptions.value(contentType);
                break;
            }
        }
        types.push_back(std::move(type));
    }
    return DocumentTypes(std::move(types));
}

DocumentTypes::DocumentTypes(std::vector<DocumentType> types) : m_types(std::move(types)) {}

const DocumentType *DocumentTypes::type(const QString &name) const
{
    for (const DocumentType &t : m_types) {
        if (t.name == name)
            return &t;
    }
    return nullptr;
}

const DocumentType *DocumentTypes::typeForExtension(const QString &extension) const
{
    if (extension.isEmpty())
        return nullptr;
    for (const DocumentType &t : m_types) {
        // A type listing "art" does not match "ART"; both spellings have to be declared if both
        // are to be recognised.
        if (t.extensions.contains(extension, Qt::CaseSensitive))
            return &t;
    }
    return nullptr;
}

const DocumentType *DocumentTypes::typeForOSType(const QString &code) const
{
    const QString bare = bareOSType(code);
    if (bare.isEmpty())
        return nullptr;
    for (const DocumentType &t : m_types) {
        for (const QString &listed : t.osTypes) {
            // Both sides are stripped of quotes, so a declaration may use either form whatever
            // form the caller passes.
            if (bareOSType(listed) == bare)
                return &t;
        }
    }
    return nullptr;
}

const DocumentType *DocumentTypes::defaultWritableType() const
{
    for (const DocumentType &t : m_types) {
        if (t.isWritable())
            return &t;
    }
    return nullptr;
}

const DocumentType *DocumentTypes::archiveType() const
{
    // A name that is set but not declared gives nullptr, not the default writable type;
    // typeForContents then goes on to the extension.
    if (!m_archiveTypeName.isEmpty())
        return type(m_archiveTypeName);
    return defaultWritableType();
}

const DocumentType *DocumentTypes::typeForFile(const QString &path) const
{
    QByteArray head;
    // Only regular files are looked into: opening a pipe or a device could block for ever.
    if (QFileInfo(path).isFile()) {
        // 16 bytes are enough for the 13-byte header test. If the file cannot be opened, head
        // stays empty and the extension and type code still get their turn.
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            head = file.read(16);
    }
    const QString osType = m_osTypeReader ? m_osTypeReader(path) : QString();
    return typeForContents(path, head, osType);
}

const DocumentType *DocumentTypes::typeForContents(const QString &path, QByteArrayView head,
                                                   const QString &osType) const
{
    // Collections saved on the Mac carry whatever name their owner gave them; the archive
    // header is the one thing they all share.
    if (hasTypedStreamHeader(head)) {
        if (const DocumentType *archive = archiveType())
            return archive;
    }
    // suffix() is the part after the last dot, so "a.b.art" is looked up as "art", in the case the
    // name has it.
    const QString suffix = QFileInfo(path).suffix();
    if (const DocumentType *byExtension = typeForExtension(suffix))
        return byExtension;
    return typeForOSType(osType);
}

QStringList DocumentTypes::openPanelFilters() const
{
    QStringList all;
    QStringList perType;
    for (const DocumentType &t : m_types) {
        if (t.role == DocumentType::Role::None || t.extensions.isEmpty())
            continue;
        for (const QString &extension : t.extensions)
            all << QStringLiteral("*.") + extension;
        perType << t.fileDialogFilter();
    }
    // With no readable extension the list is empty, without even the All Files entry;
    // DialogPrompts::chooseFilesToOpen sets no filters for an empty list.
    if (all.isEmpty())
        return {};
    QStringList filters;
    filters << QStringLiteral("%1 (%2)").arg(localizedString("All Documents"), all.join(QLatin1Char(' ')));
    filters << perType;
    // Collections saved on the Mac may carry any name; they are recognised by their contents.
    filters << localizedString("All Files") + QStringLiteral(" (*)");
    return filters;
}

} // namespace kestora::platform
