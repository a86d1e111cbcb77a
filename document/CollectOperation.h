#pragma once

// Collecting a collection: every file of the collection tree copied into one new folder the user
// names — documents at the top, linked images into the images folder, font files and printer-font
// files into the fonts folder — with a log line per file and the printing-instructions file.
//
// The main thread asks (errors, the save panel, the free space) and takes a snapshot of what is
// to be copied, the document tree the log describes and the settings; the copy then runs on the
// document's run queue, so one scan or collect runs at a time, from that snapshot alone: the tree
// may change under the window while the files are copied.
//
// Nothing is overwritten: the new folder must not exist, and a copy never replaces a file.
// A Cancel stops between two files; the folder keeps what was copied and no instructions file is
// written (it would describe a collection that was not made). A collect is complete only when
// every ticked file is in the folder: a file that could not be copied, or an entry left out
// because its file can't be found, is named in the result.

#include "document/CollectionFile.h"
#include "document/CollectionFolderNames.h"
#include "document/PrintingInstructions.h"
#include "model/KSDocFile.h"

#include <QDateTime>
#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class DocumentRunQueue;
class StatusSheetModel;

namespace kestora::platform {
class Defaults;
}

// The defaults a collect reads.
inline const QString kIncludeInstructionsKey = QStringLiteral("Include Instructions");
inline const QString kRevealFolderAfterCollectionKey = QStringLiteral("Reveal Folder After Collection");

// The questions and answers of a collect; the application shows dialogs, tests and the benchmark
// answer at once. Main thread only.
class CollectPrompts {
public:
    virtual ~CollectPrompts();
    // The confirmation when a ticked document carries a warning or an error: true to go on.
    virtual bool confirm(const QString &title, const QString &message, const QString &defaultButton,
                         const QString &alternateButton) = 0;
    // The save panel naming the new folder: its path, or an empty text when cancelled.
    virtual QString chooseDestination(const QString &prompt, const QString &title, const QString &proposedName) = 0;
    // An alert with one button.
    virtual void showAlert(const QString &title, const QString &message, const QString &button) = 0;
    // Shows the folder in the file manager; false when that could not be done.
    virtual bool revealFolder(const QString &path) = 0;
    virtual void beep() = 0;
};

// One file to copy, as it was when the collect started.
struct CollectItem {
    int32_t docType = 0;
    QString path;
    QString name;
    QString subType;  // the subkind's name, for the log
    QString sizeText; // fileSizeAsString
    QImage icon;
};

// Everything the worker reads, taken on the main thread before it starts.
struct CollectPlan {
    QString destination;
    std::vector<CollectItem> items; // Documents, Images, Fonts, each group's children in order
    // Entries the user ticked that stay out because their files can't be found: the folder will
    // lack them, which the result says.
    std::vector<CollectItem> leftOut;
    KSDocFileList docFiles;         // a deep copy of the document tree, for the log of the instructions
    CollectionSettings settings;
    KSCollectionFolderNames folderNames;
    QString instructionsFilename;
    KSInstructionsSections sections;
    bool includeInstructions = true;
    bool revealAfterCollection = true;
};

// How a collect ended.
struct CollectResult {
    enum class Outcome {
        Refused,   // not started: the user said no, the panel was cancelled or there is too little room
        NotMade,   // the destination exists or the folder could not be made
        Cancelled, // stopped by Cancel; the folder holds what was copied
        Finished,  // every file was tried
    };
    Outcome outcome = Outcome::Refused;
    QString destination;
    QString copyLog; // one line per file tried, each ending with CR
    int copied = 0;
    int failed = 0;
    // The paths of the files the folder lacks: those that could not be copied, then those left
    // out because they can't be found.
    QStringList missingFiles;
    bool instructionsWritten = false;
    double copySeconds = 0.0; // from the worker's start to the end of its copying

    // Every file of the collection is in the folder.
    bool isComplete() const { return outcome == Outcome::Finished && failed == 0 && missingFiles.isEmpty(); }
};

// What the window tells the user when a collect has ended: an alert with the copy log as its
// details. None for a collect that was refused or whose folder was not made (its alert has been
// shown).
struct CollectOutcomeAlert {
    QString title;
    QString message;
    QString details; // the copy log, one line per file
};
std::optional<CollectOutcomeAlert> collectOutcomeAlert(const CollectResult &result);


class CollectOperation {
public:
    using FreeSpaceQuery = std::function<std::optional<quint64>(const QString &folder)>;
    using Clock = std::function<QDateTime()>;
    using FinishedHandler = std::function<void(const CollectResult &)>;

    // The prompts, sheet and queue must outlive the operation and its runs; defaults null: the
    // standard ones.
    CollectOperation(CollectPrompts &prompts, StatusSheetModel &sheet, DocumentRunQueue &queue,
                     kestora::platform::Defaults *defaults = nullptr);
    ~CollectOperation();
    CollectOperation(const CollectOperation &) = delete;
    CollectOperation &operator=(const CollectOperation &) = delete;

    // The free space of a folder's volume (files::freeSpace unless replaced); nullopt counts as
    // enough.
    void setFreeSpaceQuery(FreeSpaceQuery query) { m_freeSpace = std::move(query); }
    // The local time written into the instructions file.
    void setClock(Clock clock) { m_clock = std::move(clock); }
    // Called on the main thread when a collect has ended (also when it was refused).
    void setFinishedHandler(FinishedHandler handler) { m_finished = std::move(handler); }
    // Runs on the worker before each file is copied (tests make files vanish or press Cancel).
    void setBeforeCopyHook(std::function<void(const CollectItem &)> hook) { m_beforeCopy = std::move(hook); }

    // What the collect command works on.
    struct Request {
        KSDocFileList docFiles;
        KSDocFileList collFiles; // the collection tree's groups
        quint64 totalCollSize = 0;
        CollectionSettings settings;
        QString displayName;
        QString windowTitle;
    };

    // collectFiles: the confirmation, the save panel, then collectToPath. Main thread.
    void collectFiles(const Request &request);
    // The save panel's completion: the free-space check, then the copy queued on the run queue.
    // False when the collect was refused here.
    bool collectToPath(const Request &request, const QString &destination);

    // hasErrors: a document the user ticked has a status level other than 0.
    static bool hasErrors(const KSDocFileList &docFiles);
    // The panel's title: a single document's name without its extension, else the window title.
    static QString baseName(const KSDocFileList &docFiles, const QString &windowTitle);
    // The name field: base name, a blank and the localized "Collection".
    static QString proposedFolderName(const KSDocFileList &docFiles, const QString &windowTitle);
    // The snapshot a run works from.
    CollectPlan makePlan(const Request &request, const QString &destination) const;
    // The entries the user ticked (with their documents) whose files can't be found, in tree
    // order; embedded images have no file of their own and are not among them.
    static std::vector<CollectItem> leftOutEntries(const KSDocFileList &docFiles);
    // A copy of the entries with their children, collect flags, status levels and scan marks,
    // sharing nothing with the originals.
    static KSDocFileList snapshotTree(const KSDocFileList &entries);

    // The log lines (each ends with CR).
    static QString successLine(const CollectItem &item);
    static QString failureLine(const CollectItem &item);

private:
    class Run;
    void finish(const CollectResult &result);

    CollectPrompts &m_prompts;
    StatusSheetModel &m_sheet;
    DocumentRunQueue &m_queue;
    kestora::platform::Defaults *m_defaults;
    FreeSpaceQuery m_freeSpace;
    Clock m_clock;
    FinishedHandler m_finished;
    std::function<void(const CollectItem &)> m_beforeCopy;
    // Shared with the runs, which stop reporting once it is null (main thread only).
    std::shared_ptr<CollectOperation *> m_self;
};
