#pragma once

// The document types the application declares (the CFBundleDocumentTypes of its info property
// list) and the question of which of them a file on disk is.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

namespace kestora::platform {

struct DocumentType {
    enum class Role { Editor, Viewer, None };

    QString name;              // CFBundleTypeName: what the documents' read and write methods receive
    Role role = Role::None;    // CFBundleTypeRole
    QStringList extensions;    // CFBundleTypeExtensions, as listed (case matters)
    QStringList osTypes;       // CFBundleTypeOSTypes: four-character HFS type codes
    QStringList mimeTypes;     // CFBundleTypeMIMETypes
    QString documentClass;     // NSDocumentClass
    QString displayName = {};  // what panels call it: the UTTypeDescription of its content type

    bool isWritable() const { return role == Role::Editor; }
    // The extension a saved file gets: the first one listed.
    QString defaultExtension() const { return extensions.value(0); }
    // "Kestora Collection (*.kestora)", for open and save panels: the display name through the
    // string table, else the desktop's description of its MIME type, else its name.
    QString fileDialogFilter() const;
};

// Whether bytes begin with the header of a typedstream archive: 04 0B followed by "streamtyped"
// (little-endian writers) or "typedstream" (big-endian ones).
bool hasTypedStreamHeader(QByteArrayView bytes);

class DocumentTypes {
public:
    // Reads the type dictionaries of a CFBundleDocumentTypes value (a list of maps). Entries
    // that are not maps or have no name are skipped. A type's display name comes from the
    // declaration (UTExportedTypeDeclarations, UTImportedTypeDeclarations: lists of maps) of
    // the first of its LSItemContentTypes that is declared.
    static DocumentTypes fromPropertyList(const QVariant &documentTypes, const QVariant &exportedTypes = {},
                                          const QVariant &importedTypes = {});

    DocumentTypes() = default;
    explicit DocumentTypes(std::vector<DocumentType> types);

    const std::vector<DocumentType> &all() const { return m_types; }
    bool isEmpty() const { return m_types.empty(); }

    const DocumentType *type(const QString &name) const;
    // The type that lists extension, compared in the case the type lists it.
    const DocumentType *typeForExtension(const QString &extension) const;
    // The type that lists the HFS type code (given bare, "ART5", or quoted, "'ART5'").
    const DocumentType *typeForOSType(const QString &code) const;
    // The first type documents can be saved in; new untitled documents have it.
    const DocumentType *defaultWritableType() const;

    // The type a typedstream archive is opened as whatever its name says; by default the first
    // writable type (the collection file).
    void setArchiveTypeName(const QString &name) { m_archiveTypeName = name; }
    const DocumentType *archiveType() const;

    // Reads the HFS type code of a file (empty when it has none); the Mac-metadata reader plugs
    // in here so that this layer need not know where the code is stored.
    using OSTypeReader = std::function<QString(const QString &path)>;
    void setOSTypeReader(OSTypeReader reader) { m_osTypeReader = std::move(reader); }

    // The type of the file at path: a typedstream archive is the archive type whatever its
    // extension; otherwise the extension decides, then the HFS type code. nullptr when none fits
    // (also for a file that cannot be read and has no known extension).
    const DocumentType *typeForFile(const QString &path) const;
    // The same decision over bytes already read from the file's start.
    const DocumentType *typeForContents(const QString &path, QByteArrayView head, const QString &osType) const;

    // Filters for an open panel: one for all readable types, then one per type.
    QStringList openPanelFilters() const;

private:
    std::vector<DocumentType> m_types;
    QString m_archiveTypeName;
    OSTypeReader m_osTypeReader;
};

} // namespace kestora::platform
