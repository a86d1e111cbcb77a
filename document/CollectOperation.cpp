/*
 * Copies the files of a collection into a new folder, writes the printing instructions beside them
 * if wanted, and words the outcome for an alert. collectFiles asks the user and hands over to
 * collectToPath, which checks the free space, freezes the request into a plan and queues a Run.
 * The Run works from that plan on its worker and goes to the main thread for the sheet, the
 * prompts and the clock. The worker and the operation share a slot holding the operation's
 * address, which is nulled when the operation dies. Refusals and finished runs alike report
 * through finish.
 */
#include "document/CollectOperation.h"

#include "document/ScanOrchestrator.h"
#include "document/StatusSheet.h"
#include "platform/core/Defaults.h"
#include "platform/core/Localization.h"
#include "platform/core/Paths.h"
#include "platform/files/FileCopier.h"
#include "platform/files/Files.h"

#include <QElapsedTimer>
#include <QSet>

#include <algorithm>

namespace files = kestora::platform::files;
namespace paths = kestora::platform::paths;
using kestora::platform::Defaults;
using kestora::platform::format;
using kestora::platform::localizedFormat;
using kestora::platform::localizedString;

CollectPrompts::~CollectPrompts() = default;

namespace {

// The file-operation alert: the texts are the system's own, not localized.
const char *const kFileOperationTitle = "Kestora";
// The placeholders are filled in order: the error text first, then the path.
const char *const kFileOperationMessage = "File operation error: %@ with file: %@";

} // namespace

// One collect on its worker. Every step the window shows is handed to the main thread, and the
// worker waits for it, so the sheet always names the file being copied.
class CollectOperation::Run {
public:
    // The two sheet texts are looked up once here, not for each file. The sheet comes in as const
    // because the worker itself uses it just for the cancel flag; changes to it go through the
    // operation in onMain.
    Run(std::shared_ptr<CollectOperation *> owner, const StatusSheetModel &sheet, CollectPlan plan,
        std::function<void(const CollectItem &)> beforeCopy)
        : m_owner(std::move(owner)), m_sheet(sheet), m_plan(std::move(plan)), m_beforeCopy(std::move(beforeCopy)),
          m_copying(localizedString("Copying")), m_description(localizedString("This could take a few minutes."))
    {
    }

    // Runs the steps in a fixed order: open the sheet, make the folder, copy, write the
    // instructions, reveal the folder, close the sheet and report. A folder that can't be made
    // skips to the last two, so the sheet is closed and the result delivered in that case too.
    void operator()()
    {
        QElapsedTimer timer;
        timer.start();
        m_result.destination = m_plan.destination;
        onMain([this](CollectOperation &op) {
            op.m_sheet.openStatusSheet();
            op.m_sheet.setIndeterminate(false);
            op.m_sheet.clearProgressWithCount(int(m_plan.items.size()));
        });
        if (makeFolder()) {
            copyItems();
            // Files that were already absent when the plan was made join the list after those
            // whose copy failed. An entry without a path is listed by its name, so it doesn't show
            // up as an empty line.
            for (const CollectItem &item : m_plan.leftOut)
                m_result.missingFiles << (item.path.isEmpty() ? item.name : item.path);
            // Taken before the instructions and the reveal, so the figure covers making the
            // folder, copying, and the waits for the main thread in between.
            m_result.copySeconds = double(timer.nsecsElapsed()) / 1e9;
            // A cancelled run gets no instructions, but its folder, with what was copied so far,
            // is still revealed below if the setting asks for it.
            if (m_result.outcome == CollectResult::Outcome::Finished)
                writeInstructions();
            if (m_plan.revealAfterCollection) {
                onMain([this](CollectOperation &op) {
                    if (!op.m_prompts.revealFolder(m_plan.destination))
                        op.m_prompts.beep();
                });
            }
        } else {
            m_result.copySeconds = double(timer.nsecsElapsed()) / 1e9;
        }
        // The sheet is closed before the result is handed out, so the handler can show an alert of
        // its own. The worker is waiting meanwhile, so m_result can be read here without a lock.
        onMain([this](CollectOperation &op) {
            op.m_sheet.closeStatusSheet();
            op.finish(m_result);
        });
    }

private:
    // Runs task on the main thread while the operation lives.
    void onMain(const std::function<void(CollectOperation &)> &task)
    {
        // The slot is read inside the main-thread task, not before it, so an operation that went
        // away while the hand-over waited is noticed. The task is then skipped and the worker
        // simply carries on.
        scanRunOnMainAndWait([&] {
            if (CollectOperation *op = *m_owner)
                task(*op);
        });
    }

    void alert(const QString &title, const QString &message, const QString &button)
    {
        // The worker stands still until showAlert returns, so no further file is copied while the
        // call is in progress.
        onMain([&](CollectOperation &op) { op.m_prompts.showAlert(title, message, button); });
    }

    void fileOperationAlert(QString error, const QString &path)
    {
        // The system's texts begin with the path they are about, which the message names anyway.
        const QString prefix = path + QStringLiteral(": ");
        // With the path "/Jobs/a.tif", the error "/Jobs/a.tif: Permission denied" becomes
        // "Permission denied". A text that doesn't start that way is shown whole.
        if (error.startsWith(prefix))
            error.remove(0, prefix.size());
        alert(QString::fromUtf8(kFileOperationTitle),
              format(QString::fromUtf8(kFileOperationMessage), error, PrintingInstructions::escapedLineBreaks(path)), QStringLiteral("OK"));
    }

    // The flag is the one thing a worker may read of the sheet without the main thread.
    bool cancelled() const { return m_sheet.cancelRequested(); }

    bool makeFolder()
    {
        // Set first so that both early returns below leave this outcome behind.
        m_result.outcome = CollectResult::Outcome::NotMade;
        // Either sign that the name is taken is enough to refuse. A collect doesn't merge into an
        // existing folder, and folderFor relies on starting with an empty one.
        if (files::fileExists(m_plan.destination) || files::attributesOfItem(m_plan.destination)) {
            alert(localizedString("Unable to perform collection"),
                  localizedFormat("A file already exists with the name \"%@\" in the location you specified for "
                                  "collection.",
                                  paths::lastPathComponent(m_plan.destination)),
                  localizedString("OK"));
            return false;
        }
        kestora::platform::FileError error;
        if (!files::createDirectory(m_plan.destination, &error)) {
            fileOperationAlert(error.message, m_plan.destination);
            return false;
        }
        // Finished is assumed from here on. Only a cancel changes it later; failed copies leave it
        // as it is and show in the failed count and the missing files.
        m_result.outcome = CollectResult::Outcome::Finished;
        return true;
    }

    // The folder an item goes into, made at its first use; null when it could not be made (the
    // alert has been shown).
    QString folderFor(const CollectItem &item)
    {
        // Documents go straight into the destination, images and fonts into subfolders. copyItems
        // lets just these three types through, so the last branch means a document.
        QString name;
        if (item.docType == KSDocTypeImage)
            name = m_plan.folderNames.images;
        else if (item.docType == KSDocTypeFont)
            name = m_plan.folderNames.fonts;
        else
            return m_plan.destination;
        const QString folder = paths::stringByAppendingPathComponent(m_plan.destination, name);
        // Both sets are keyed by the full path, not by the kind of file, so images and fonts that
        // are given the same folder name share one folder instead of failing on the second attempt
        // to make it.
        if (m_madeFolders.contains(folder))
            return folder;
        // Said once: every later file of its kind fails for the same reason.
        if (m_unmadeFolders.contains(folder))
            return QString();
        kestora::platform::FileError error;
        if (!files::createDirectory(folder, &error)) {
            fileOperationAlert(error.message, folder);
            m_unmadeFolders.insert(folder);
            return QString();
        }
        m_madeFolders.insert(folder);
        return folder;
    }

    void copyItems()
    {
        // The sheet is brought up to date at most every few milliseconds, with the file being
        // copied and the steps of those before it: a hand-over per file would cost a collect of
        // many small files more than their copying.
        constexpr qint64 kSheetIntervalNs = 15'000'000;
        QElapsedTimer sinceSheet;
        int pendingSteps = 0;
        bool firstShown = false;
        for (const CollectItem &item : m_plan.items) {
            // Looked at between files, so a file already being copied is completed first. Files
            // not reached after a cancel are counted neither as copied nor as failed, and are not
            // added to the missing files.
            if (cancelled()) {
                m_result.outcome = CollectResult::Outcome::Cancelled;
                break;
            }
            if (item.docType != KSDocTypeDocument && item.docType != KSDocTypeImage && item.docType != KSDocTypeFont)
                continue;
            // The first file is shown whatever the timer says, since the timer hasn't been started
            // yet. With files of 4 ms each, files 2 to 4 begin at 4, 8 and 12 ms and are not
            // shown; file 5 begins at 16 ms and brings the four finished steps with it.
            if (!firstShown || sinceSheet.nsecsElapsed() >= kSheetIntervalNs) {
                onMain([&](CollectOperation &op) {
                    if (pendingSteps > 0)
                        op.m_sheet.incrementWithDelta(pendingSteps);
                    op.m_sheet.setIcon(item.icon);
                    op.m_sheet.setTitle(format(QStringLiteral("%@: %@"), m_copying, item.name));
                    op.m_sheet.setDescription(m_description);
                    op.m_sheet.display();
                });
                pendingSteps = 0;
                firstShown = true;
                // Restarted after the hand-over, so time spent waiting for the main thread doesn't
                // use up the interval.
                sinceSheet.start();
            }
            // Called on the worker, without a hand-over, just before each copy.
            if (m_beforeCopy)
                m_beforeCopy(item);
            if (copyItem(item)) {
                m_result.copyLog += successLine(item);
                ++m_result.copied;
            } else {
                m_result.copyLog += failureLine(item);
                ++m_result.failed;
                m_result.missingFiles << item.path;
            }
            // A failed file is a step too, so failures don't leave the progress short.
            ++pendingSteps;
        }
        // Steps finished since the last update would otherwise be lost, both at the normal end and
        // after a cancel.
        if (pendingSteps > 0) {
            onMain([&](CollectOperation &op) {
                op.m_sheet.incrementWithDelta(pendingSteps);
                op.m_sheet.display();
            });
        }
    }

    bool copyItem(const CollectItem &item)
    {
        // A null folder fails the file without another alert, because folderFor has already shown
        // one for that folder.
        const QString folder = folderFor(item);
        if (folder.isNull())
            return false;
        const QString target = paths::stringByAppendingPathComponent(folder, paths::lastPathComponent(item.path));
        // One alert per failed file: the first failure stops that file's copy.
        bool reported = false;
        // Set anew for each file because it refers to this call's local variables, which are gone
        // once the call returns.
        m_copier.setErrorHandler([&](const QString &path, const QString &error) {
            if (!reported)
                fileOperationAlert(error, path);
            reported = true;
            return false;
        });
        const bool copied = m_copier.copyItem(item.path, target);
        // Covers a copy that fails without the handler being called, so that no failure goes by
        // without an alert.
        if (!copied && !reported)
            fileOperationAlert(QStringLiteral("The file could not be copied"), item.path);
        return copied;
    }

    void writeInstructions()
    {
        if (!m_plan.includeInstructions)
            return;
        QDateTime now = QDateTime::currentDateTime();
        // The clock belongs to the operation, so it is asked on the main thread. Without a clock,
        // or once the operation is gone, the time taken above stands.
        onMain([&](CollectOperation &op) {
            if (op.m_clock)
                now = op.m_clock();
        });
        // Built after the copying because it includes the log of every copy. It reads the plan's
        // snapshot of the documents, not the window's tree.
        const QString text =
            PrintingInstructions::text(m_plan.settings, m_plan.docFiles, m_result.copyLog, now, m_plan.sections);
        const QString path = paths::stringByAppendingPathComponent(m_plan.destination, m_plan.instructionsFilename);
        // Documents are copied into this same folder, so one of them may already bear this name.
        // It is kept and the instructions are not written; the outcome of the collect stays
        // Finished.
        if (files::fileExists(path) || files::attributesOfItem(path)) {
            alert(QStringLiteral("Unable to create instructions file"),
                  format(QStringLiteral("A file with the name %@ already exists."), m_plan.instructionsFilename),
                  QStringLiteral("OK"));
            return;
        }
        kestora::platform::FileError error;
        if (!files::writeAtomically(path, PrintingInstructions::fileBytes(text), &error)) {
            fileOperationAlert(error.message, path);
            return;
        }
        m_result.instructionsWritten = true;
    }

    // Shared with the operation, so the slot outlives it and can still be checked for null by a
    // queued or running collect.
    std::shared_ptr<CollectOperation *> m_owner;
    const StatusSheetModel &m_sheet;
    CollectPlan m_plan;
    std::function<void(const CollectItem &)> m_beforeCopy;
    // One copier for the whole run: it remembers which folders hold a __MACOSX mirror.
    kestora::platform::FileCopier m_copier;
    const QString m_copying;
    const QString m_description;
    CollectResult m_result;
    // The subfolders this run made (the new folder held nothing else when it was made), and those
    // it could not make.
    QSet<QString> m_madeFolders;
    QSet<QString> m_unmadeFolders;
};

// Null defaults mean the standard ones. The slot holds this object's address, so the operation has
// to stay where it was built.
CollectOperation::CollectOperation(CollectPrompts &prompts, StatusSheetModel &sheet, DocumentRunQueue &queue,
                                   Defaults *defaults)
    : m_prompts(prompts), m_sheet(sheet), m_queue(queue), m_defaults(defaults ? defaults : &Defaults::standard()),
      m_freeSpace([](const QString &folder) { return files::freeSpace(folder); }),
      m_self(std::make_shared<CollectOperation *>(this))
{
}

// Runs that are queued or under way are not stopped by this; they merely find the slot empty and
// leave out their main-thread steps, the final report included.
CollectOperation::~CollectOperation()
{
    *m_self = nullptr;
}

void CollectOperation::finish(const CollectResult &result)
{
    if (m_finished)
        m_finished(result);
}

// Looks at the listed documents themselves, not at their children. Null and unticked documents are
// passed over; any status other than OK counts as an error.
bool CollectOperation::hasErrors(const KSDocFileList &docFiles)
{
    for (const KSDocFileRef &doc : docFiles) {
        if (doc && doc->wantsCollect() && doc->statusLevel() != KSStatusLevelOK)
            return true;
    }
    return false;
}

// A single document "Poster.ai" gives "Poster". With no document, or several, the window's title
// is used.
QString CollectOperation::baseName(const KSDocFileList &docFiles, const QString &windowTitle)
{
    if (docFiles.size() == 1 && docFiles.front())
        return paths::stringByDeletingPathExtension(docFiles.front()->name());
    return windowTitle;
}

QString CollectOperation::proposedFolderName(const KSDocFileList &docFiles, const QString &windowTitle)
{
    return format(QStringLiteral("%@ %@"), baseName(docFiles, windowTitle), localizedString("Collection"));
}

// Declining the warning or choosing no destination ends the request with a default result, so the
// caller hears back either way. The return value of collectToPath is not needed here, since a
// refusal there is reported through finish as well.
void CollectOperation::collectFiles(const Request &request)
{
    if (hasErrors(request.docFiles)) {
        const bool goOn = m_prompts.confirm(
            localizedFormat("One or more potential errors have been detected for \"%@\". Continue collecting?",
                            request.displayName),
            localizedString("Collecting documents with errors may result in an incomplete collection."),
            localizedString("OK"), localizedString("Cancel"));
        if (!goOn) {
            finish({});
            return;
        }
    }
    const QString destination = m_prompts.chooseDestination(localizedString("Collect"),
                                                            baseName(request.docFiles, request.windowTitle),
                                                            proposedFolderName(request.docFiles, request.windowTitle));
    if (destination.isEmpty()) {
        finish({});
        return;
    }
    collectToPath(request, destination);
}

// True means that the run was queued, not that anything has been copied; the result follows
// through finish. False means that there was too little space, and finish has then already been
// called.
bool CollectOperation::collectToPath(const Request &request, const QString &destination)
{
    // The destination doesn't exist yet, so the folder that will hold it is asked.
    const std::optional<quint64> free =
        m_freeSpace ? m_freeSpace(paths::stringByDeletingLastPathComponent(destination)) : std::nullopt;
    // An unknown amount of free space doesn't stop the collect, and an exact fit is accepted: 500
    // bytes needed with 500 free goes on.
    if (free && request.totalCollSize > *free) {
        m_prompts.showAlert(QStringLiteral("Not enough disk space"),
                            QStringLiteral("There is not enough disk space to perform the collection. Free additional "
                                           "disk space or select another volume."),
                            QStringLiteral("OK"));
        CollectResult refused;
        refused.destination = destination;
        finish(refused);
        return false;
    }
    // The plan is made now, before queueing, so changes to the tree or the settings while the run
    // waits its turn don't reach it. The shared pointer lets copies of the queued closure refer to
    // one Run with one result.
    auto run = std::make_shared<Run>(m_self, m_sheet, makePlan(request, destination), m_beforeCopy);
    m_queue.enqueue([run] { (*run)(); });
    return true;
}

namespace {

// Takes plain values out of the entry so that the worker needn't go back to it. The icon is left
// unset; makePlan adds it for the items to be copied.
CollectItem itemFor(const KSDocFileRef &entry)
{
    CollectItem item;
    item.docType = entry->docType();
    item.path = entry->path();
    item.name = entry->name();
    item.subType = entry->subType();
    item.sizeText = entry->fileSizeAsString();
    return item;
}

// Walks down from a document and gathers the ticked files that don't exist. A missing document is
// listed alone, without its images, while a missing image in a present document is listed itself.
// Groups and internal entries are not listed, but their children are still visited.
void gatherLeftOut(const KSDocFileRef &entry, std::vector<CollectItem> &out)
{
    if (!entry || !entry->wantsCollect())
        return; // unticked: the user left it out, with everything below it
    const int32_t kind = entry->docType();
    const bool collectable = kind == KSDocTypeDocument || kind == KSDocTypeImage || kind == KSDocTypeFont;
    if (collectable && !entry->isInternal() && !entry->exists()) {
        out.push_back(itemFor(entry)); // what it places can't be collected without it
        return;
    }
    for (const KSDocFileRef &child : entry->children())
        gatherLeftOut(child, out);
}

} // namespace

// The files to copy come from the groups of the collection tree, the missing ones from the
// document tree. Preferences are read here too, so the worker doesn't consult the defaults during
// the run.
CollectPlan CollectOperation::makePlan(const Request &request, const QString &destination) const
{
    CollectPlan plan;
    plan.destination = destination;
    for (const KSDocFileRef &group : request.collFiles) {
        if (!group)
            continue;
        for (const KSDocFileRef &entry : group->allChildren()) {
            CollectItem item = itemFor(entry);
            item.icon = entry->icon();
            plan.items.push_back(std::move(item));
        }
    }
    plan.leftOut = leftOutEntries(request.docFiles);
    plan.docFiles = snapshotTree(request.docFiles);
    plan.settings = request.settings;
    plan.folderNames = resolvedCollectionFolderNames(*m_defaults);
    // The folder names must be settled before this call, which takes them into account when
    // choosing the name of the instructions file.
    plan.instructionsFilename =
        instructionsFilenameForCollect(request.settings.instructionsFilename, registeredInstructionsFilename(*m_defaults),
                                       plan.folderNames.fonts, plan.folderNames.images);
    plan.sections = KSInstructionsSections::fromDefaults(*m_defaults);
    plan.includeInstructions = m_defaults->boolForKey(kIncludeInstructionsKey);
    plan.revealAfterCollection = m_defaults->boolForKey(kRevealFolderAfterCollectionKey);
    return plan;
}


std::vector<CollectItem> CollectOperation::leftOutEntries(const KSDocFileList &docFiles)
{
    std::vector<CollectItem> out;
    for (const KSDocFileRef &document : docFiles)
        gatherLeftOut(document, out);
    return out;
}

// Copies the tree from the top down, dropping null entries, so that the instructions can be
// written on the worker from entries of its own while the window goes on using the originals.
KSDocFileList CollectOperation::snapshotTree(const KSDocFileList &entries)
{
    KSDocFileList result;
    result.reserve(entries.size());
    for (const KSDocFileRef &entry : entries) {
        if (!entry)
            continue;
        KSDocFileRef copy = entry->copy();
        // The flag first: setting it passes it on to the children, which bring their own.
        copy->setShouldCollect(entry->wantsCollect());
        for (const KSDocFileRef &child : snapshotTree(entry->children()))
            copy->addChild(child, false);
        // Written once the children are attached, so the copy ends up with the source's own
        // values.
        copy->setStatusLevel(entry->statusLevel());
        copy->setNeedsScan(entry->needsScan());
        copy->setIsInternal(entry->isInternal());
        result.push_back(copy);
    }
    return result;
}

// Each log line ends in a carriage return, as in failureLine. Line breaks within a name are
// escaped, so one file stays one line.
QString CollectOperation::successLine(const CollectItem &item)
{
    return format(QStringLiteral("\u221A %@; type: %@; size: %@ copied successfully."), PrintingInstructions::escapedLineBreaks(item.name),
                  item.subType, item.sizeText)
        + QLatin1Char('\r');
}

QString CollectOperation::failureLine(const CollectItem &item)
{
    return format(QStringLiteral("X Error copying %@; type: %@"), PrintingInstructions::escapedLineBreaks(item.name), item.subType)
        + QLatin1Char('\r');
}

// Gives nothing for a collect that made no folder, as the reason has been shown in an alert by
// then.
std::optional<CollectOutcomeAlert> collectOutcomeAlert(const CollectResult &result)
{
    using Outcome = CollectResult::Outcome;
    if (result.outcome != Outcome::Finished && result.outcome != Outcome::Cancelled)
        return std::nullopt;
    CollectOutcomeAlert alert;
    const QString folder = paths::lastPathComponent(result.destination);
    // Only exactly one file takes the singular; none at all reads "0 files were copied".
    const QString copied = result.copied == 1
        ? localizedFormat("1 file was copied into \"%@\".", folder)
        : localizedFormat("%@ files were copied into \"%@\".", QString::number(result.copied), folder);
    // Cancelled is tested before completeness, so a cancelled run is named as such whatever its
    // counts say.
    if (result.outcome == Outcome::Cancelled)
        alert.title = localizedString("The collection was cancelled.");
    else if (result.isComplete())
        alert.title = localizedString("The collection is complete.");
    else
        alert.title = localizedString("The collection is incomplete.");
    alert.message = copied;
    // Added for a cancelled run as well, where it names the files found missing or failed, not
    // those that were never reached.
    if (!result.missingFiles.isEmpty()) {
        alert.message += QLatin1Char('\n') + localizedString("These files are missing from the folder:");
        for (const QString &path : result.missingFiles)
            alert.message += QLatin1Char('\n') + PrintingInstructions::escapedLineBreaks(path);
    }
    alert.details = result.copyLog;
    // Changes the alert's own copy for display; the log in the result keeps its carriage returns.
    alert.details.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return alert;
}
