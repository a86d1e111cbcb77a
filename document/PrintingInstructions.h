#pragma once

// The printing-instructions file a collect writes into the new folder: a short brief for the
// print service provider with the date, the contact details, the notes and the collection log.
// Every line of the file ends with a carriage return alone (line breaks inside the texts it takes
// in become one too) and it is written as UTF-8.
//
// Also here: the cleaning of the file name when the notes sheet closes, the name a collect writes
// the file under, and the contact fields a new collection takes from the defaults.
//
// Headless and stateless; the builder runs on the collect worker, on a snapshot of the notes
// settings and the entries taken before the worker starts.

#include "document/CollectionFile.h"
#include "model/KSDocFile.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

namespace kestora::platform {
class Defaults;
}

// Which sections the file holds: the application defaults "Include Contact Info", "Include
// Notes" and "Include Log" (the collection's own check boxes are only stored).
struct KSInstructionsSections {
    bool contactInfo = true;
    bool notes = true;
    bool log = true;
    static KSInstructionsSections fromDefaults(const kestora::platform::Defaults &defaults);
    bool operator==(const KSInstructionsSections &) const = default;
};

class PrintingInstructions {
public:
    // instructionsStringWithCollectionLogString: the whole text. copyLog: the collect's log
    // lines (each ending with CR), or nullopt for none; now: the local time shown as the date.
    static QString text(const CollectionSettings &settings, const KSDocFileList &docFiles,
                        const std::optional<QString> &copyLog, const QDateTime &now,
                        const KSInstructionsSections &sections);
    // The file's bytes: the text in UTF-8 (no byte-order mark).
    static QByteArray fileBytes(const QString &text);
    // What a collect writes: the bytes of the text with the sections the defaults choose, or
    // nullopt when the default "Include Instructions" is off (no file is written).
    static std::optional<QByteArray> fileForCollect(const kestora::platform::Defaults &defaults,
                                                    const CollectionSettings &settings, const KSDocFileList &docFiles,
                                                    const QString &copyLog, const QDateTime &now);

    // _scanLogStringFromGroup:indent: one line per entry the user ticked, "  " per indent level,
    // the status mark, the name and " - " with the status message when the level is not 0; the
    // children one level further in. Unticked entries are left out with their descendants.
    static QString scanLog(const KSDocFileList &entries, int32_t indent);
    // "√" for level 0, "!" for 7 and 8, "X" above 31, "!" for 16 to 31, else "√".
    static QString statusMark(int32_t statusLevel);
    // "%m/%d/%Y %I:%M %p" in English: "03/07/2024 02:05 PM".
    static QString dateText(const QDateTime &localTime);
    // Every line break of a text (CR LF, LF, the Unicode line and paragraph separators, next
    // line) as a CR alone.
    static QString withCarriageReturns(const QString &text);
    // A file name kept to one line of a log: each line break written as \n, \r or \uXXXX.
    static QString escapedLineBreaks(const QString &text);
};

// --- The file name -------------------------------------------------------------------------------

// notesAction: what closing the notes sheet does with the file name.
struct KSInstructionsFilenameCheck {
    // False: the name is empty while the collection's Include Instructions box is on; the sheet
    // stays open with the alert below.
    bool accepted = false;
    // The cleaned name to put back into the field: every "/" and ":" as "-", then ".txt"
    // appended unless the extension is "txt" in any case. An empty name stays empty.
    QString filename;
};
// includeInstructionsState: the box's state (1 on, 0 off, -1 mixed counts as on).
KSInstructionsFilenameCheck checkInstructionsFilename(const QString &filename, qint32 includeInstructionsState);
// The alert of a refused name (title formatted with the document's display name).
QString instructionsFilenameAlertTitle(const QString &displayName);
QString instructionsFilenameAlertMessage();

// The name a collect writes the file under inside the new folder: the collection's name when it
// is a plain file name (not empty, no "/" or NUL, not "." or "..", at most 255 bytes of UTF-8,
// not the name of one of the collection's folders without regard to case); else the registered
// default of "Instructions Filename" under the same test; else "Instructions.txt".
QString instructionsFilenameForCollect(const QString &filename, const QString &registeredDefault,
                                       const QString &fontsFolderName, const QString &imagesFolderName);
// The registered default of "Instructions Filename".
QString registeredInstructionsFilename(const kestora::platform::Defaults &defaults);

// --- Contact fields ------------------------------------------------------------------------------

// contactInfoFromDefaults: the nine contact fields from "Contact Info Contact" ... "Contact Info
// Email" (a missing default gives an empty field); the other settings are left alone.
void contactInfoFromDefaults(const kestora::platform::Defaults &defaults, CollectionSettings &settings);
