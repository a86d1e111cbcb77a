#pragma once

// The collection file: one typedstream archive of a root dictionary holding the file version,
// the settings of the instructions file (four switches, the file name, the notes text and nine
// contact fields) and the document list, each entry archived by its own coding.
//
// Reading refuses only what cannot be used: bytes that are no readable archive, a root that is no
// dictionary, a missing or non-text version. Everything else is taken as far as it goes: a switch
// of any number type, a missing key as off or empty, a text of another kind as empty, list
// elements that are no entries skipped. Headless: no window, no defaults, no alerts.

#include "model/KSDocFile.h"
#include "platform/archive/ArchiveResult.h"
#include "platform/archive/TypedstreamReader.h"

#include <QByteArray>
#include <QString>

// What the notes sheet edits and the collection file stores besides the documents.
struct CollectionSettings {
    // Check-box states: 1 on, 0 off (-1 mixed, should a file hold it).
    qint32 includeInstructions = 0;
    qint32 includeNotes = 0;
    qint32 includeContactInfo = 0;
    qint32 includeLog = 0;
    QString instructionsFilename;
    QString notesText;
    QString ciContact;
    QString ciCompany;
    QString ciAddress1;
    QString ciAddress2;
    QString ciAddress3;
    QString ciPhone;
    QString ciMobile;
    QString ciFax;
    QString ciEmail;

    bool operator==(const CollectionSettings &) const = default;
};

// The root dictionary's keys, in the order the file table lists them.
namespace CollectionFileKey {
inline const QString Version = QStringLiteral("Kestora File Version");
inline const QString IncludeInstructions = QStringLiteral("Include Instructions");
inline const QString InstructionsFilename = QStringLiteral("Instructions Filename");
inline const QString IncludeNotes = QStringLiteral("Include Notes");
inline const QString NotesText = QStringLiteral("Notes Text");
inline const QString IncludeContactInfo = QStringLiteral("Include Contact Info");
inline const QString CIContact = QStringLiteral("CI Contact");
inline const QString CICompany = QStringLiteral("CI Company");
inline const QString CIAddress1 = QStringLiteral("CI Address1");
inline const QString CIAddress2 = QStringLiteral("CI Address2");
inline const QString CIAddress3 = QStringLiteral("CI Address3");
inline const QString CIPhone = QStringLiteral("CI Phone");
inline const QString CIMobile = QStringLiteral("CI Mobile");
inline const QString CIFax = QStringLiteral("CI Fax");
inline const QString CIEmail = QStringLiteral("CI Email");
inline const QString IncludeLog = QStringLiteral("Include Log");
inline const QString DocumentFiles = QStringLiteral("Document Files");
} // namespace CollectionFileKey

// The version this application writes.
inline const QString KSCollectionFileVersion = QStringLiteral("1.0");

// What a read collection file holds.
struct CollectionFileContents {
    QString version;
    CollectionSettings settings;
    KSDocFileList docFiles;
};

// How a file of a version opens: only the first character is compared with the written
// version's, so "1.5" and "1" open silently and "2.0" or "" after the different-version notice.
enum class CollectionVersionCheck { OpenSilently, OpenAfterNotice };
CollectionVersionCheck collectionVersionCheck(const QString &version);

class CollectionFile {
public:
    // The archive of the root dictionary (version "1.0"); an error only when the archive cannot
    // be written (an entry tree too deep for the format).
    static kestora::platform::ArchiveResult<QByteArray> write(const CollectionSettings &settings,
                                                              const KSDocFileList &docFiles);
    // The file's contents, or why it is no collection file. Both ways of reading the entries'
    // attributes give the same contents; in place is the quicker.
    static kestora::platform::ArchiveResult<CollectionFileContents>
    read(const QByteArray &bytes, kestora::platform::TypedstreamReader::DictionaryReading reading =
                                      kestora::platform::TypedstreamReader::DictionaryReading::InPlace);
};
