/*
 * Builds the text of the instructions file for a collect and settles the name that file gets. A
 * collect enters through fileForCollect, which asks the defaults whether a file is wanted and
 * which sections it holds, has text() join those sections and turns the result into bytes. Contact
 * fields, notes and the copy log pass through withCarriageReturns, while entry names and status
 * messages are escaped so that each stays on its log line. The file name is handled at two
 * moments: checkInstructionsFilename cleans what was typed, and instructionsFilenameForCollect
 * later chooses a name that can be used in the folder.
 */
#include "document/PrintingInstructions.h"

#include "document/CollectionFolderNames.h"
#include "platform/core/Defaults.h"
#include "platform/core/Localization.h"
#include "platform/core/Paths.h"

#include <QDate>
#include <QTime>

#include <algorithm>

using kestora::platform::Defaults;
using kestora::platform::format;
using kestora::platform::localizedString;
namespace paths = kestora::platform::paths;

namespace {

const QString CR = QStringLiteral("\r");
const QString SquareRoot = QString(QChar(0x221A));

// The first CR ends a line that is still open, as the date line is, and the second leaves one
// blank line. After text that already ends in a CR the same head leaves two.
QString sectionHead(const QString &title)
{
    const QString rule = QStringLiteral("--------------");
    return CR + CR + rule + CR + title + CR + rule + CR + CR;
}

// "Label: value" and CR, for a field that is not empty.
QString labelledLine(const char *label, const QString &value)
{
    if (value.isEmpty())
        return {};
    return format(QStringLiteral("%@: %@"), localizedString(label), PrintingInstructions::withCarriageReturns(value)) + CR;
}

QString contactSection(const CollectionSettings &s)
{
    QString text = sectionHead(localizedString("Contact Info"));
    text += labelledLine("Contact", s.ciContact);
    text += labelledLine("Company", s.ciCompany);
    const QString addresses[] = {s.ciAddress1, s.ciAddress2, s.ciAddress3};
    // Tested as a group, so that the label appears once if at least one line is filled and not at
    // all if none is.
    if (!s.ciAddress1.isEmpty() || !s.ciAddress2.isEmpty() || !s.ciAddress3.isEmpty()) {
        // Continuation lines start under the first one, after "Address: ".
        text += CR + format(QStringLiteral("%@: "), localizedString("Address"));
        // Empty lines are skipped: with "Dock 4", "" and "Leeds" this gives "Address: Dock 4", CR,
        // nine spaces, "Leeds", CR, nine spaces. If the first line is empty, the next filled one
        // follows the label directly.
        for (const QString &line : addresses) {
            if (!line.isEmpty())
                text += PrintingInstructions::withCarriageReturns(line) + CR + QStringLiteral("         ");
        }
        text += CR;
    }
    // The leading spaces bring these labels to the six characters of "Mobile", so the colons line
    // up in a fixed-width font. They are part of the string handed to localizedString.
    text += labelledLine(" Phone", s.ciPhone);
    text += labelledLine("Mobile", s.ciMobile);
    text += labelledLine("   Fax", s.ciFax);
    // Needs its own test: labelledLine drops an empty field, but the CR that sets the e-mail apart
    // would still be added.
    if (!s.ciEmail.isEmpty())
        text += CR + labelledLine(" Email", s.ciEmail);
    return text;
}

bool isPlainFileName(const QString &name, const QString &fontsFolderName, const QString &imagesFolderName)
{
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral(".."))
        return false;
    if (name.contains(u'/') || name.contains(QChar(0)))
        return false;
    // The limit counts bytes, not characters: 128 times "é" is 256 bytes of UTF-8 and is refused.
    if (name.toUtf8().size() > 255)
        return false;
    // The file goes into the same new folder as these two, so it must not take the name of either.
    return !folderNamesCollide(name, fontsFolderName) && !folderNamesCollide(name, imagesFolderName);
}

} // namespace

KSInstructionsSections KSInstructionsSections::fromDefaults(const Defaults &defaults)
{
    // The values fill the members by position, so their order must follow the declaration.
    return {defaults.boolForKey(QStringLiteral("Include Contact Info")), defaults.boolForKey(QStringLiteral("Include Notes")),
            defaults.boolForKey(QStringLiteral("Include Log"))};
}

// --- The text ------------------------------------------------------------------------------------

QString PrintingInstructions::text(const CollectionSettings &settings, const KSDocFileList &docFiles,
                                   const std::optional<QString> &copyLog, const QDateTime &now,
                                   const KSInstructionsSections &sections)
{
    QString text = QStringLiteral("Kestora Printing Instructions for Service Provider") + CR + CR;
    // The date line gets no CR here; the head of the next section ends it.
    text += format(QStringLiteral("%@: %@"), localizedString("Date"), dateText(now));
    if (sections.contactInfo)
        text += contactSection(settings);
    // The heading is written even when there are no notes, so an empty section shows that none
    // were given.
    if (sections.notes) {
        text += sectionHead(localizedString("Notes"));
        if (!settings.notesText.isEmpty())
            text += withCarriageReturns(settings.notesText) + CR;
    }
    if (sections.log) {
        text += sectionHead(localizedString("Collection Log"));
        text += scanLog(docFiles, 0);
        if (copyLog)
            text += CR + CR + withCarriageReturns(*copyLog);
        text += CR + QStringLiteral("------------------------------") + CR;
        // This legend explains the marks statusMark returns; a change to one needs the same change
        // in the other.
        text += SquareRoot + QStringLiteral(" OK  |  ! Warning  |  X Error");
    }
    return text;
}

QByteArray PrintingInstructions::fileBytes(const QString &text)
{
    return text.toUtf8();
}

std::optional<QByteArray> PrintingInstructions::fileForCollect(const Defaults &defaults, const CollectionSettings &settings,
                                                              const KSDocFileList &docFiles, const QString &copyLog,
                                                              const QDateTime &now)
{
    if (!defaults.boolForKey(QStringLiteral("Include Instructions")))
        return std::nullopt;
    // copyLog is a plain string here, so text() receives a filled optional even when the string is
    // empty, and then still adds the two CRs before it.
    return fileBytes(text(settings, docFiles, copyLog, now, KSInstructionsSections::fromDefaults(defaults)));
}

// Walks the tree depth first, so each entry's line stands directly above those of its children. At
// indent 1, an entry "a.eps" with level 32 and the message "Missing" becomes "  X a.eps -
// Missing".
QString PrintingInstructions::scanLog(const KSDocFileList &entries, int32_t indent)
{
    QString log;
    const QString margin = QStringLiteral("  ").repeated(qMax(0, indent));
    for (const KSDocFileRef &entry : entries) {
        // Skipping here also skips the recursion below, which is what leaves out the descendants
        // of an unticked entry, ticked or not.
        if (!entry || !entry->wantsCollect())
            continue;
        const int32_t level = entry->statusLevel();
        const QString message = level != KSStatusLevelOK ? format(QStringLiteral(" - %@"), escapedLineBreaks(entry->statusMessage())) : QString();
        log += margin
            + format(QStringLiteral("%@ %@%@"), statusMark(level), escapedLineBreaks(entry->nameWithInternalStatus()), message)
            + CR;
        if (entry->hasChildren())
            log += scanLog(entry->children(), indent + 1);
    }
    return log;
}

// Unlike withCarriageReturns, this keeps a break visible as text: a real CR inside a name would
// look like the start of another log entry.
QString PrintingInstructions::escapedLineBreaks(const QString &text)
{
    const auto isBreak = [](QChar c) {
        const char16_t u = c.unicode();
        return u == u'\n' || u == u'\r' || u == u'\v' || u == u'\f' || u == 0x85 || u == 0x2028 || u == 0x2029;
    };
    if (std::none_of(text.begin(), text.end(), isBreak))
        return text;
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (!isBreak(c)) {
            out += c;
        } else if (c == u'\n') {
            out += QStringLiteral("\\n");
        } else if (c == u'\r') {
            out += QStringLiteral("\\r");
        } else {
            out += QStringLiteral("\\u%1").arg(int(c.unicode()), 4, 16, QLatin1Char('0'));
        }
    }
    return out;
}

QString PrintingInstructions::statusMark(int32_t statusLevel)
{
    if (statusLevel == KSStatusLevelOK)
        return SquareRoot;
    // These two levels lie below 16, so they must be caught before the range tests or they would
    // end up with the OK mark.
    if (statusLevel == KSStatusLevelNeedsScan || statusLevel == KSStatusLevelCannotParse)
        return QStringLiteral("!");
    if (statusLevel > 31)
        return QStringLiteral("X");
    if (statusLevel >= 16)
        return QStringLiteral("!");
    return SquareRoot;
}

QString PrintingInstructions::dateText(const QDateTime &localTime)
{
    const QDate date = localTime.date();
    const QTime time = localTime.time();
    // Hours 0 and 12 both show as 12, and 13 shows as 1. The AM or PM comes from the 24-hour
    // value, so 00:05 is "12:05 AM" and 12:05 is "12:05 PM".
    const int hour12 = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
    // Written out by hand: the C conversions, never the locale's names of AM and PM.
    return QString::asprintf("%02d/%02d/%04d %02d:%02d %s", date.month(), date.day(), date.year(), hour12,
                             time.minute(), time.hour() < 12 ? "AM" : "PM");
}

// Running it on its own result changes nothing, so text that already uses CR alone can be passed
// in. Vertical tabs and form feeds are kept as they are.
QString PrintingInstructions::withCarriageReturns(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == u'\r') {
            result += CR;
            // Takes the LF of a CR LF pair along, so the pair counts as one break: "a", CR, LF,
            // LF, "b" becomes "a", CR, CR, "b".
            if (i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
        } else if (c == u'\n' || c == 0x2028 || c == 0x2029 || c == 0x0085) {
            result += CR;
        } else {
            result += QChar(c);
        }
    }
    return result;
}

// --- The file name -------------------------------------------------------------------------------

KSInstructionsFilenameCheck checkInstructionsFilename(const QString &filename, qint32 includeInstructionsState)
{
    // Only state 0 lets an empty name through; the mixed state -1 refuses it just as 1 does.
    if (filename.isEmpty())
        return {includeInstructionsState == 0, QString(QLatin1String(""))};
    QString cleaned = filename;
    // Separators go first, so the extension test sees the name the file gets ("x.txt/" would
    // otherwise keep its "txt" and end up as "x.txt-").
    cleaned.replace(u'/', u'-');
    cleaned.replace(u':', u'-');
    // Another extension is kept and added to: "a/b.pdf" becomes "a-b.pdf.txt", while "Notes.TXT"
    // stays as it is.
    if (paths::pathExtension(cleaned).toLower() != QStringLiteral("txt"))
        cleaned += QStringLiteral(".txt");
    return {true, cleaned};
}

QString instructionsFilenameAlertTitle(const QString &displayName)
{
    return kestora::platform::localizedFormat("Error - Enter a valid filename", displayName);
}

QString instructionsFilenameAlertMessage()
{
    return localizedString("The insturctions file will be unable to be created unless a valid filename is entered.");
}

// An empty name can get this far: the sheet accepts one while the collection's box is off, but
// fileForCollect goes by the application default instead.
QString instructionsFilenameForCollect(const QString &filename, const QString &registeredDefault,
                                       const QString &fontsFolderName, const QString &imagesFolderName)
{
    if (isPlainFileName(filename, fontsFolderName, imagesFolderName))
        return filename;
    if (isPlainFileName(registeredDefault, fontsFolderName, imagesFolderName))
        return registeredDefault;
    return QStringLiteral("Instructions.txt");
}

QString registeredInstructionsFilename(const Defaults &defaults)
{
    // A key that is not registered gives an empty string, which instructionsFilenameForCollect
    // passes over.
    return defaults.registeredDefaults().value(QStringLiteral("Instructions Filename")).toString();
}

// --- Contact fields ------------------------------------------------------------------------------

void contactInfoFromDefaults(const Defaults &defaults, CollectionSettings &settings)
{
    // Turns a null string into an empty one, so a missing default and a blank one leave the same
    // value in the settings.
    const auto field = [&](const char *key) {
        const QString value = defaults.stringForKey(QString::fromLatin1(key));
        return value.isNull() ? QString(QLatin1String("")) : value;
    };
    settings.ciContact = field("Contact Info Contact");
    settings.ciCompany = field("Contact Info Company");
    settings.ciAddress1 = field("Contact Info Address 1");
    settings.ciAddress2 = field("Contact Info Address 2");
    settings.ciAddress3 = field("Contact Info Address 3");
    settings.ciPhone = field("Contact Info Phone");
    settings.ciMobile = field("Contact Info Mobile");
    settings.ciFax = field("Contact Info Fax");
    settings.ciEmail = field("Contact Info Email");
}
