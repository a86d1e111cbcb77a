/*
 * Turns collection settings and a document list into typedstream bytes and back. Writing fills one
 * root dictionary and archives it; reading decodes the root, insists on a text version, then takes
 * settings through the two field tables and passes the list through a filter that drops
 * non-documents and repeats. The version is only carried along when reading: whether it calls for
 * a notice is a separate check on the returned contents, so a file with another version is still
 * read in full.
 */
#include "document/CollectionFile.h"

#include "platform/archive/TypedstreamReader.h"
#include "platform/archive/TypedstreamWriter.h"

#include <algorithm>
#include <limits>
#include <unordered_set>
#include <vector>

using kestora::platform::ArchiveClassRegistry;
using kestora::platform::ArchiveError;
using kestora::platform::ArchiveNumber;
using kestora::platform::ArchiveResult;
using kestora::platform::ArchiveValue;
using kestora::platform::ArchiveValueList;
using kestora::platform::TypedstreamReader;
using kestora::platform::TypedstreamWriter;

namespace {

// The texts and switches in file-table order, so that writing and reading cannot disagree
// about which member belongs to which key.
struct TextField {
    // A reference, not a copy: writing compares the address of this key with the address of a
    // named key, which works because an inline variable is one object in the whole program.
    const QString &key;
    QString CollectionSettings::*member;
};
struct SwitchField {
    const QString &key;
    qint32 CollectionSettings::*member;
};

// Only reading walks this table. A new switch needs an entry here and its own setValue call in
// write, or it is saved but not read, or the reverse.
const SwitchField kSwitches[] = {
    {CollectionFileKey::IncludeInstructions, &CollectionSettings::includeInstructions},
    {CollectionFileKey::IncludeNotes, &CollectionSettings::includeNotes},
    {CollectionFileKey::IncludeContactInfo, &CollectionSettings::includeContactInfo},
    {CollectionFileKey::IncludeLog, &CollectionSettings::includeLog},
};

// Both directions walk this table, so a new text field needs only an entry here; it is then
// written among the contact fields.
const TextField kTexts[] = {
    {CollectionFileKey::InstructionsFilename, &CollectionSettings::instructionsFilename},
    {CollectionFileKey::NotesText, &CollectionSettings::notesText},
    {CollectionFileKey::CIContact, &CollectionSettings::ciContact},
    {CollectionFileKey::CICompany, &CollectionSettings::ciCompany},
    {CollectionFileKey::CIAddress1, &CollectionSettings::ciAddress1},
    {CollectionFileKey::CIAddress2, &CollectionSettings::ciAddress2},
    {CollectionFileKey::CIAddress3, &CollectionSettings::ciAddress3},
    {CollectionFileKey::CIPhone, &CollectionSettings::ciPhone},
    {CollectionFileKey::CIMobile, &CollectionSettings::ciMobile},
    {CollectionFileKey::CIFax, &CollectionSettings::ciFax},
    {CollectionFileKey::CIEmail, &CollectionSettings::ciEmail},
};

// The state is stored unchanged, so a mixed -1 comes back as -1 and is not flattened to on or off.
ArchiveValue switchValue(qint32 state)
{
    return ArchiveValue::number(ArchiveNumber::fromInt(state));
}

ArchiveValue textValue(const QString &text)
{
    // A control's text is never nil in the file: an empty field is an empty string.
    return ArchiveValue::string(text.isNull() ? QString(QLatin1String("")) : text);
}

// Brings a number of any stored type into the qint32 range; a missing key or another kind of value
// counts as off.
qint32 readSwitch(const ArchiveValue &value)
{
    if (!value.isNumber())
        return 0;
    const ArchiveNumber number = value.toNumber();
    if (number.isFloatingPoint()) {
        const double d = number.toDouble();
        if (!(d == d)) // NaN
            return 0;
        // Clamping comes before the cast because converting an out-of-range double to an integer
        // is undefined. The cast then cuts toward zero: 1.0 gives 1, 0.9 gives 0 and infinity
        // gives 2147483647.
        return qint32(std::clamp(d, double(std::numeric_limits<qint32>::min()), double(std::numeric_limits<qint32>::max())));
    }
    // Compared as unsigned, so a large value stays large: 4294967297 becomes 2147483647, where a
    // bare cast to 32 bits would give 1.
    if (number.isUnsigned())
        return qint32(std::min<quint64>(number.toULongLong(), quint64(std::numeric_limits<qint32>::max())));
    return qint32(std::clamp<qint64>(number.toLongLong(), std::numeric_limits<qint32>::min(),
                                     std::numeric_limits<qint32>::max()));
}

const ArchiveClassRegistry &entryRegistry()
{
    // Built on the first call and kept until the program ends, so the pointer handed to each
    // reader stays valid; initialization of a local static is also thread-safe.
    static const ArchiveClassRegistry registry = [] {
        ArchiveClassRegistry r;
        KSDocFile::registerArchiveClass(r);
        return r;
    }();
    return registry;
}

// Every entry below the given ones (each tree read from a file holds an entry once).
std::unordered_set<const KSDocFile *> entriesBelow(const KSDocFileList &tops)
{
    std::unordered_set<const KSDocFile *> below;
    std::vector<const KSDocFile *> pending;
    for (const KSDocFileRef &top : tops)
        pending.push_back(top.get());
    // An explicit stack instead of recursion, so a deep tree can't exhaust the call stack. A child
    // is pushed only on its first insertion, which ends the walk even when entries are shared or
    // refer back to each other. A top entry is in the result only if it is also somebody's child.
    while (!pending.empty()) {
        const KSDocFile *entry = pending.back();
        pending.pop_back();
        for (const KSDocFileRef &child : entry->children()) {
            if (below.insert(child.get()).second)
                pending.push_back(child.get());
        }
    }
    return below;
}

// The document list: documents only, each once, none that a file also placed below another
// entry (it stays there, so it is neither lost nor counted twice).
KSDocFileList documentList(const ArchiveValueList &elements)
{
    KSDocFileList candidates;
    for (const ArchiveValue &element : elements) {
        // Null when the element holds no KSDocFile; such elements are skipped without a warning,
        // unlike entries of the wrong kind below.
        KSDocFileRef docFile = element.strongReference().objectAs<KSDocFile>();
        if (!docFile)
            continue;
        if (docFile->docType() != KSDocTypeDocument) {
            qWarning("Collection file: \"%s\" (kind %d) in \"%s\" is not a document and is left out",
                     qPrintable(docFile->name()), int(docFile->docType()), qPrintable(CollectionFileKey::DocumentFiles));
            continue;
        }
        candidates.push_back(std::move(docFile));
    }
    // Walking every tree is needed only when some document was placed below an entry at all
    // (rare: a file written here never does it).
    const bool anyPlaced = std::any_of(candidates.begin(), candidates.end(),
                                       [](const KSDocFileRef &doc) { return doc->wasPlacedByDecoding(); });
    const std::unordered_set<const KSDocFile *> below = anyPlaced ? entriesBelow(candidates)
                                                                  : std::unordered_set<const KSDocFile *>();
    // Entries are told apart by address, not by name or path. With the candidates A, B, A and B
    // also a child of A, B is dropped as placed below, the second A as a repeat, and the list is
    // just A.
    std::unordered_set<const KSDocFile *> listed;
    listed.reserve(candidates.size());
    KSDocFileList docFiles;
    for (KSDocFileRef &docFile : candidates) {
        if (below.count(docFile.get()) || !listed.insert(docFile.get()).second)
            continue;
        docFiles.push_back(std::move(docFile));
    }
    return docFiles;
}

} // namespace

CollectionVersionCheck collectionVersionCheck(const QString &version)
{
    // The empty test must come first, as at(0) needs a character. One character decides, so "10.0"
    // counts as the same version as "1.0".
    if (!version.isEmpty() && version.at(0) == KSCollectionFileVersion.at(0))
        return CollectionVersionCheck::OpenSilently;
    return CollectionVersionCheck::OpenAfterNotice;
}

ArchiveResult<QByteArray> CollectionFile::write(const CollectionSettings &settings, const KSDocFileList &docFiles)
{
    // Keys in file-table order; readers look keys up, so the order is only for whoever reads the
    // bytes.
    ArchiveValue root = ArchiveValue::mutableDictionary();
    root.setValue(CollectionFileKey::Version, ArchiveValue::string(KSCollectionFileVersion));
    root.setValue(CollectionFileKey::IncludeInstructions, switchValue(settings.includeInstructions));
    root.setValue(CollectionFileKey::InstructionsFilename, textValue(settings.instructionsFilename));
    root.setValue(CollectionFileKey::IncludeNotes, switchValue(settings.includeNotes));
    root.setValue(CollectionFileKey::NotesText, textValue(settings.notesText));
    root.setValue(CollectionFileKey::IncludeContactInfo, switchValue(settings.includeContactInfo));
    for (const TextField &field : kTexts) {
        // These two were set above, each beside its switch. Skipping them leaves the nine contact
        // fields, which therefore land between their own switch and the log switch.
        if (&field.key == &CollectionFileKey::InstructionsFilename || &field.key == &CollectionFileKey::NotesText)
            continue;
        root.setValue(field.key, textValue(settings.*field.member));
    }
    root.setValue(CollectionFileKey::IncludeLog, switchValue(settings.includeLog));

    ArchiveValueList entries;
    entries.reserve(docFiles.size());
    for (const KSDocFileRef &docFile : docFiles) {
        // Null entries are passed over, so the stored array can be shorter than the list given.
        if (docFile)
            entries.push_back(ArchiveValue::object(docFile));
    }
    root.setValue(CollectionFileKey::DocumentFiles, ArchiveValue::mutableArray(std::move(entries)));
    return TypedstreamWriter::archivedData(root);
}

ArchiveResult<CollectionFileContents> CollectionFile::read(const QByteArray &bytes, TypedstreamReader::DictionaryReading reading)
{
    const TypedstreamReader reader(&entryRegistry(), reading);
    ArchiveResult<ArchiveValue> root = reader.readRootObject(bytes);
    if (!root)
        return root.error();
    // Refers into root, which must therefore stay alive until the contents are filled.
    const ArchiveValue &dict = root.value();
    if (!dict.isDictionary())
        return ArchiveError{QStringLiteral("the archive's root object is not a dictionary"), -1};
    const ArchiveValue version = dict.value(CollectionFileKey::Version);
    // Tested before the text check so that a missing version and one of the wrong type give
    // different errors.
    if (version.isNull())
        return ArchiveError{QStringLiteral("the archive holds no \"%1\"").arg(CollectionFileKey::Version), -1};
    if (!version.isString())
        return ArchiveError{QStringLiteral("the archive's \"%1\" is not a text").arg(CollectionFileKey::Version), -1};

    CollectionFileContents contents;
    contents.version = version.toString();
    for (const SwitchField &field : kSwitches)
        contents.settings.*field.member = readSwitch(dict.value(field.key));
    for (const TextField &field : kTexts) {
        const ArchiveValue text = dict.value(field.key);
        // A missing text becomes a null QString although writing stores an empty one. Qt treats
        // the two as equal, so settings still compare equal after a round trip.
        contents.settings.*field.member = text.isString() ? text.toString() : QString();
    }
    const ArchiveValue list = dict.value(CollectionFileKey::DocumentFiles);
    // A missing or non-array list leaves docFiles empty and the read still succeeds.
    if (list.isArray())
        contents.docFiles = documentList(list.elements());
    return contents;
}
