#include "document/MyDocument.h"

#include "document/DocumentCommands.h"
#include "document/DocumentToolbar.h"
#include "document/DocumentValidation.h"
#include "document/DocumentDrawer.h"
#include "document/DocumentInfoPane.h"
#include "document/DocumentImageFlow.h"
#include "document/DocumentQuickLook.h"
#include "document/ImageFlowPreviews.h"
#include "document/KSQLController.h"
#include "document/MyDocumentCoverFlowOutline.h"
#include "document/DocumentLocating.h"
#include "document/DocumentOutlines.h"
#include "document/DocumentWindowLayout.h"
#include "document/NotesSheet.h"
#include "document/ScanOrchestrator.h"
#include "document/StatusSheet.h"
#include "model/KSDocFileFunctions.h"
#include "platform/core/Bundle.h"
#include "platform/core/Defaults.h"
#include "platform/core/Localization.h"
#include "platform/core/MainThread.h"
#include "platform/files/FileFacts.h"
#include "platform/files/MacFile.h"
#include "platform/fonts/FontFolderWatcher.h"
#include "platform/ui/DocumentController.h"
#include "platform/ui/DocumentTypes.h"
#include "widgets/KSOutlineView.h"

#include "ui_MyDocument.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>
#include <utility>

using kestora::platform::Bundle;
using kestora::platform::Defaults;
using kestora::platform::DistributedNotificationCenter;
using kestora::platform::DocumentError;
using kestora::platform::DocumentTypes;
using kestora::platform::MacFile;
using kestora::platform::Notification;
using kestora::platform::NotificationCenter;
using kestora::platform::ScopedObservation;
using kestora::platform::format;
using kestora::platform::formatString;
using kestora::platform::localizedString;

const QString MyDocument::DocumentType = QStringLiteral("DocumentType");
const QString MyDocument::IllustratorType = QStringLiteral("IllustratorType");

namespace {

const QString kScanDocumentWhenAdded = QStringLiteral("Scan Document When Added");
const QString kAskToSaveUntitled = QStringLiteral("Ask To Save Modified Untitled Documents Before Closing");
const QString kDocumentsOpenWithCoverFlow = QStringLiteral("Documents Open with Cover Flow");

// The files a rebuild looks at: every document's and every entry's below it.
void appendPathsOfEntries(const KSDocFileList &entries, QStringList &paths)
{
    for (const KSDocFileRef &entry : entries) {
        if (!entry->isGroup())
            paths.append(entry->path());
        appendPathsOfEntries(entry->children(), paths);
    }
}

// The contact defaults in the order of the nine contact fields.
struct ContactDefault {
    const char *key;
    QString CollectionSettings::*field;
};
const ContactDefault kContactDefaults[] = {
    {"Contact Info Contact", &CollectionSettings::ciContact},
    {"Contact Info Company", &CollectionSettings::ciCompany},
    {"Contact Info Address 1", &CollectionSettings::ciAddress1},
    {"Contact Info Address 2", &CollectionSettings::ciAddress2},
    {"Contact Info Address 3", &CollectionSettings::ciAddress3},
    {"Contact Info Phone", &CollectionSettings::ciPhone},
    {"Contact Info Mobile", &CollectionSettings::ciMobile},
    {"Contact Info Fax", &CollectionSettings::ciFax},
    {"Contact Info Email", &CollectionSettings::ciEmail},
};

void applyContactDefaults(const Defaults &defaults, CollectionSettings &settings)
{
    for (const ContactDefault &c : kContactDefaults)
        settings.*c.field = defaults.stringForKey(QString::fromLatin1(c.key));
}

// The file's HFS type code without its quotes ("'ART5'" gives "ART5"); empty when it has none
// or the answer is too short to carry quotes.
QString bareHFSTypeOfFile(const QString &path)
{
    const QString quoted = MacFile::hfsTypeOfFile(path);
    if (quoted.size() < 2)
        return QString();
    return quoted.mid(1, quoted.size() - 2);
}

bool isReachableFrom(const KSDocFileList &roots, const KSDocFile *entry)
{
    for (const KSDocFileRef &root : roots) {
        if (root.get() == entry)
            return true;
        const KSDocFileList all = root->allChildren();
        if (std::any_of(all.cbegin(), all.cend(), [&](const KSDocFileRef &c) { return c.get() == entry; }))
            return true;
    }
    return false;
}

bool dateDiffersFromFile(const KSDocFile &entry)
{
    const std::optional<KSDate> onDisk = KSDocFile::modificationDateOfFile(entry.path());
    if (!onDisk)
        return false;
    const QVariant stored = entry.dateModified();
    if (stored.isNull() || !stored.canConvert<KSDate>())
        return false; // no stored date counts as equal
    return !(stored.value<KSDate>() == *onDisk);
}

// The collect's questions, put through the document's prompts over its window.
class DocumentCollectPrompts : public CollectPrompts {
public:
    explicit DocumentCollectPrompts(MyDocument &document) : m_document(document) {}
    bool confirm(const QString &title, const QString &message, const QString &defaultButton,
                 const QString &alternateButton) override
    {
        return m_document.prompts().confirm(m_document.window(), title, message, defaultButton, alternateButton);
    }
    QString chooseDestination(const QString &prompt, const QString &title, const QString &proposedName) override
    {
        return m_document.prompts().chooseCollectDestination(m_document.window(), prompt, title, proposedName);
    }
    void showAlert(const QString &title, const QString &message, const QString &) override
    {
        // Every alert of a collect has the one button "OK", which the document's alerts show.
        m_document.prompts().showAlert(m_document.window(), title, message);
    }
    bool revealFolder(const QString &path) override { return m_document.prompts().revealFolder(path); }
    void beep() override { m_document.prompts().beep(); }

private:
    MyDocument &m_document;
};

} // namespace

// The status sheet's view while the document waits for its runs to end: it shows what the sheet
// shows, and cancels every run that opens the sheet meanwhile (opening clears the cancel flag, so
// a run queued behind the cancelled one, or one not yet started when the close came, would
// otherwise run to its end).
class MyDocument::RunStoppingSheetView : public StatusSheetView {
public:
    RunStoppingSheetView(MyDocument &document, StatusSheetModel &model, StatusSheet *shown)
        : m_document(document), m_model(model), m_shown(shown)
    {
    }
    StatusSheet *shown() const { return m_shown; }

    void showSheet() override
    {
        toShown(&StatusSheetView::showSheet);
        if (m_document.isWaitingForRuns())
            m_model.cancelCurrentEvent();
    }
    void hideSheet() override { toShown(&StatusSheetView::hideSheet); }
    void setIcon(const QImage &icon) override { toShown(&StatusSheetView::setIcon, icon); }
    void setTitle(const QString &title) override { toShown(&StatusSheetView::setTitle, title); }
    void setDescription(const QString &description) override
    {
        toShown(&StatusSheetView::setDescription, description);
    }
    void setProgress(const SheetProgress &progress) override { toShown(&StatusSheetView::setProgress, progress); }
    void display() override { toShown(&StatusSheetView::display); }

private:
    // Passes the call on to the sheet while it is there.
    template <typename... Params, typename... Args>
    void toShown(void (StatusSheetView::*call)(Params...), Args &&...args)
    {
        if (m_shown)
            (static_cast<StatusSheetView *>(m_shown.data())->*call)(std::forward<Args>(args)...);
    }

    MyDocument &m_document;
    StatusSheetModel &m_model;
    // The sheet over the window; when it goes, it takes this view off the model itself.
    QPointer<StatusSheet> m_shown;
};

MyDocument::MyDocument(MyDocumentServices services, QObject *parent)
    : Document(parent), m_services(std::move(services))
{
    if (!m_services.hooks)
        m_services.hooks = std::make_shared<ScanningDocumentHooks>();
    if (!m_services.fontLookup)
        m_services.fontLookup = std::make_shared<MyDocumentFontLookup>();
    if (!m_services.prompts)
        m_services.prompts = std::make_shared<MyDocumentDialogPrompts>();
    if (!m_services.defaults)
        m_services.defaults = &Defaults::standard();

    // EPS documents rarely carry the 'EPSF' code off the Mac, so they are offered by extension too.
    m_docTypes = {QStringLiteral("'ART5'"), QStringLiteral("ai"),  QStringLiteral("AI"),
                  QStringLiteral("'PDF '"), QStringLiteral("pdf"), QStringLiteral("PDF"),
                  QStringLiteral("'EPSF'"), QStringLiteral("eps"), QStringLiteral("EPS")};
    m_docSortBy = SortByName;
    m_collectionTree.setCollSortBy(SortByName);
    m_imageFlow = std::make_unique<DocumentImageFlow>(m_docFiles);
    // The interface file's state of the instructions switch: on.
    m_settings.includeInstructions = 1;

    NotificationCenter &local = NotificationCenter::defaultCenter();
    m_activeObservation = ScopedObservation(
        local, local.addObserver(this, QString::fromLatin1(kestora::platform::kApplicationDidBecomeActiveNotification),
                                 nullptr, [this](const Notification &n) { appMadeActive(n); }));
    DistributedNotificationCenter &distributed = DistributedNotificationCenter::defaultCenter();
    m_atsObservation = ScopedObservation(
        distributed, distributed.addObserver(this, kestora::platform::kATSDBChangedNotification, nullptr,
                                             [this](const Notification &n) { atsDBChangedHandler(n); }));
    m_ats256Observation = ScopedObservation(
        distributed, distributed.addObserver(this, kestora::platform::kATSDBChanged256Notification, nullptr,
                                             [this](const Notification &n) { atsDBChangedHandler(n); }));
}

DocumentLocating &MyDocument::locating()
{
    if (!m_locating)
        m_locating = std::make_unique<DocumentLocating>(*this);
    return *m_locating;
}

MyDocument::~MyDocument()
{
    if (m_runStoppingView) {
        // The model outlives this view (it goes with the document's children): it gets the sheet
        // back, or nothing when the sheet has gone.
        MyDocumentScanning::of(*this).sheet().setView(m_runStoppingView->shown());
        m_runStoppingView.reset();
    }
    m_activeObservation.reset();
    m_atsObservation.reset();
    m_ats256Observation.reset();
    if (m_windowPtr) {
        KSPreviewPanel::setControllerForWindow(m_windowPtr, nullptr);
        // A closed window waits for the event loop to delete it; until then its toolbar and
        // outlines would still call this document (the toolbar validates on any user event).
        QMainWindow *closed = m_windowPtr.data();
        closed->removeEventFilter(this);
        delete closed;
    }
}

// ---- state

void MyDocument::setSettings(const CollectionSettings &settings)
{
    if (settings == m_settings)
        return;
    m_settings = settings;
    markEdited();
}

void MyDocument::markEdited()
{
    updateChangeCount(Change::Done);
}

const DocumentTypes &MyDocument::documentTypes() const
{
    if (m_services.documentTypes)
        return *m_services.documentTypes;
    if (controller())
        return controller()->types();
    static const DocumentTypes bundleTypes = DocumentTypes::fromPropertyList(
        Bundle::main().objectForInfoDictionaryKey(QStringLiteral("CFBundleDocumentTypes")));
    return bundleTypes;
}

// ---- set-up

void MyDocument::setDefaultValues()
{
    const Defaults &d = defaults();
    // "Include Instructions" stays as the interface file has it: whether the file is written is
    // the collect's decision, from the application defaults.
    m_settings.instructionsFilename = d.stringForKey(QStringLiteral("Instructions Filename"));
    m_settings.includeNotes = d.boolForKey(QStringLiteral("Include Notes")) ? 1 : 0;
    m_settings.includeContactInfo = d.boolForKey(QStringLiteral("Include Contact Info")) ? 1 : 0;
    m_settings.includeLog = d.boolForKey(QStringLiteral("Include Log")) ? 1 : 0;
    m_settings.notesText = d.stringForKey(QStringLiteral("Default Notes"));
    applyContactDefaults(d, m_settings);

    if (!m_readDict)
        return;
    m_settings = m_readDict->settings;
    m_docFiles = std::move(m_readDict->docFiles);
    m_readDict.reset();
    updateCollectionFiles();
}

void MyDocument::awakeFromNib()
{
    if (m_awakeFromNibCalled)
        return;
    m_awakeFromNibCalled = true;
    setDefaultValues();
    m_docSortBy = SortByName;
    m_collectionTree.setCollSortBy(SortByName);
    if (!hooks().quickLookIsAvailable()) {
        hooks().hideImageFlow(*this);
        return;
    }
    makeImageFlowView();
}

void MyDocument::contactInfoFromDefaults()
{
    CollectionSettings s = m_settings;
    applyContactDefaults(defaults(), s);
    setSettings(s);
}

void MyDocument::setCollSortBy(const QString &sortKey)
{
    if (sortKey == m_collectionTree.collSortBy())
        return;
    m_collectionTree.setCollSortBy(sortKey);
    m_collectionTree.sortAllBy(sortKey);
    if (m_outlines)
        m_outlines->reloadCollection();
}

void MyDocument::sortDocFilesBy(const QString &sortKey)
{
    const KSCollectionFolderNames folderNames = resolvedCollectionFolderNames(QString(), QString());
    const bool passHeld = m_statusPass.holds(m_docFiles, folderNames);
    m_docSortBy = sortKey;
    KSDocFileList sorted = m_docFiles;
    ksStableSortDocFiles(sorted, sortKey);
    m_docFiles = std::move(sorted);
    for (const KSDocFileRef &document : m_docFiles)
        document->sortAllChildrenBy(sortKey);
    // A sort changes no entry's file or level; without colliding names the last pass's answers
    // hold in any order, and the next click need not look at every file again.
    if (passHeld && !m_statusPassFoundCollisions)
        m_statusPass.record(m_docFiles, folderNames);
}

void MyDocument::sortCollectionBy(const QString &sortKey)
{
    const KSCollectionFolderNames folderNames = resolvedCollectionFolderNames(QString(), QString());
    const bool passHeld = m_statusPass.holds(m_docFiles, folderNames);
    m_collectionTree.setCollSortBy(sortKey);
    for (const KSDocFileRef &group : m_collectionTree.collFiles())
        group->sortChildrenBy(sortKey);
    // The status pass reads the document list alone, which this order leaves as it was.
    if (passHeld)
        m_statusPass.record(m_docFiles, folderNames);
}

// ---- commands of the window's menus

void MyDocument::showNotes()
{
    QMainWindow *documentWindow = window();
    if (!documentWindow)
        return;
    if (m_notesSheet) {
        m_notesSheet->raise();
        return;
    }
    std::shared_ptr<MyDocumentPrompts> alerts = m_services.prompts;
    auto *sheet = new NotesSheet(documentWindow, m_settings, displayName(),
                                 [alerts](QWidget *parent, const QString &title, const QString &message) {
                                     alerts->showAlert(parent, title, message);
                                 });
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_notesSheet = sheet;
    // Every way out of the sheet passes its file-name check, so what it holds then is clean.
    connect(sheet, &QDialog::finished, this, [this, sheet] { setSettings(sheet->settings()); });
    sheet->showNotes();
}

NotesSheet *MyDocument::notesSheet() const
{
    return m_notesSheet;
}

bool MyDocument::runIsUnderWay() const
{
    // The runs live with the document's scanning, made on first use; asking makes it.
    return MyDocumentScanning::of(const_cast<MyDocument &>(*this)).runQueue().isBusy();
}

bool MyDocument::hasRunUnderWay() const
{
    return runIsUnderWay() || Document::hasRunUnderWay();
}

void MyDocument::cancelRuns()
{
    MyDocumentScanning &scanning = MyDocumentScanning::of(*this);
    if (!m_runStoppingView) {
        // The sheet over the window is made now if a run has not made it yet, so that it is the
        // one the view shows.
        scanning.scanWillOpenSheet();
        StatusSheet *shown = window() ? window()->findChild<StatusSheet *>() : nullptr;
        m_runStoppingView = std::make_unique<RunStoppingSheetView>(*this, scanning.sheet(), shown);
        scanning.sheet().setView(m_runStoppingView.get());
    }
    scanning.sheet().cancelCurrentEvent();
}

CollectOperation &MyDocument::collectOperation()
{
    if (!m_collect) {
        MyDocumentScanning &scanning = MyDocumentScanning::of(*this);
        m_collectPrompts = std::make_unique<DocumentCollectPrompts>(*this);
        m_collect = std::make_unique<CollectOperation>(*m_collectPrompts, scanning.sheet(), scanning.runQueue(),
                                                       &defaults());
        m_collect->setFinishedHandler([this](const CollectResult &result) {
            m_lastCollectResult = result;
            showCollectOutcome(result);
        });
    }
    return *m_collect;
}

void MyDocument::showCollectOutcome(const CollectResult &result)
{
    // The sheet has gone: the user learns what the folder holds, with the log at hand.
    if (const std::optional<CollectOutcomeAlert> alert = collectOutcomeAlert(result))
        prompts().showAlertWithDetails(window(), alert->title, alert->message, alert->details);
}

void MyDocument::collectFiles()
{
    if (isWaitingForRuns())
        return;
    if (!validateMenuItem(QStringLiteral("collectFiles:"))) {
        prompts().beep();
        return;
    }
    // The collect shares the scan's sheet, which needs its window before it opens.
    MyDocumentScanning::of(*this).scanWillOpenSheet();
    CollectOperation::Request request;
    request.docFiles = m_docFiles;
    request.collFiles = m_collectionTree.collFiles();
    request.totalCollSize = m_collectionTree.totalCollSize();
    request.settings = m_settings;
    request.displayName = displayName();
    request.windowTitle = windowTitle();
    collectOperation().collectFiles(request);
}

void MyDocument::scanSelectedDocuments()
{
    if (isWaitingForRuns())
        return;
    KSDocFileList documents = selectedDocuments();
    KSDocFileList images = selectedEpsImages();
    if (documents.empty() && images.empty())
        return;
    MyDocumentScanning::of(*this).orchestrator().scanSelection(documents, images);
}

void MyDocument::scanAllDocuments()
{
    if (!m_docFiles.empty())
        scanDocumentsInArray(m_docFiles);
}

KSDocFileList MyDocument::selectedEpsImages() const
{
    return selectedEntries([](const KSDocFile &entry) {
        return entry.docType() == KSDocTypeImage && entry.docSubType() == KSDocSubTypeEPSImage;
    });
}

bool MyDocument::validateMenuItem(const QString &action) const
{
    const MyDocumentValidationState state(*this);
    return DocumentValidation(state).validateMenuItem(action);
}

kestora::platform::MenuSpec MyDocument::collectionMenu()
{
    return DocumentCommands::collectionMenu(*this);
}

void MyDocument::validateToolbarItems()
{
    if (m_toolbar)
        m_toolbar->validateToolbarItems();
    if (QToolButton *button = quickLookButton())
        button->setEnabled(validateMenuItem(QStringLiteral("toggleQuickLookPreview:")));
}

kestora::platform::MenuBarSpec MyDocument::menuBarSpec()
{
    kestora::platform::MenuBarSpec menus = Document::menuBarSpec();
    // Before the Window menu, as document menus go.
    const auto windowMenu = std::find_if(menus.begin(), menus.end(), [](const kestora::platform::MenuSpec &m) {
        return m.id == QLatin1String("window");
    });
    menus.insert(windowMenu, collectionMenu());
    return menus;
}

// ---- reading and writing

std::optional<QByteArray> MyDocument::dataRepresentationOfType(const QString &, DocumentError *error)
{
    const auto bytes = CollectionFile::write(m_settings, m_docFiles);
    if (!bytes) {
        if (error)
            error->message = bytes.errorMessage();
        return std::nullopt;
    }
    return bytes.value();
}

bool MyDocument::loadDataRepresentation(const QByteArray &data, const QString &typeName, DocumentError *error)
{
    if (typeName != DocumentType) {
        if (error)
            error->reported = true; // refused without a message
        return false;
    }
    auto contents = CollectionFile::read(data);
    if (!contents) {
        if (error) {
            // The translation is data: it is filled in as a format, never trusted as one.
            error->title = formatString(localizedString("Unable to read document"), {displayName()});
            error->message = localizedString("The document is an unknown format or is corrupt.");
        }
        return false;
    }
    const CollectionVersionCheck check = collectionVersionCheck(contents->version);
    m_readDict = std::move(contents).value();
    if (check == CollectionVersionCheck::OpenAfterNotice) {
        prompts().showAlert(window(),
                            formatString(localizedString("The document was created using a different version of %@"),
                                         {Bundle::main().executableName()}),
                            localizedString("This document may contain different information than this version of "
                                            "Kestora is expecting. Make sure to re-scan its contents after opening "
                                            "to make sure it is up-to-date."));
    }
    return true;
}

bool MyDocument::readFromFile(const QString &path, const QString &typeName, DocumentError *error)
{
    if (typeName == IllustratorType) {
        QPointer<MyDocument> self(this);
        kestora::platform::MainThread::later([self, path] {
            if (self)
                self->addDocumentsFromPathsInArray({path});
        });
        // The Illustrator document only seeds a new collection: untitled, saved as a collection.
        setFilePath(QString());
        setFileType(DocumentType);
        return true;
    }
    if (typeName == DocumentType)
        return Document::readFromFile(path, typeName, error);
    if (error)
        error->reported = true;
    return false;
}

bool MyDocument::readFromData(const QByteArray &data, const QString &typeName, DocumentError *error)
{
    return loadDataRepresentation(data, typeName, error);
}

std::optional<QByteArray> MyDocument::dataOfType(const QString &typeName, DocumentError *error)
{
    return dataRepresentationOfType(typeName, error);
}

bool MyDocument::_fileAtPathIsIllustratorDocument(const QString &path) const
{
    const QString extension = QFileInfo(path).suffix().toLower();
    const QString typeCode = bareHFSTypeOfFile(path);
    bool match = false;
    for (const kestora::platform::DocumentType &type : documentTypes().all()) {
        if (type.name != IllustratorType)
            continue;
        if (!match && !extension.isEmpty()) {
            match = std::any_of(type.extensions.cbegin(), type.extensions.cend(), [&](const QString &e) {
                return !e.isEmpty() && e.toLower() == extension;
            });
        }
        if (!match && !typeCode.isEmpty()) {
            match = std::any_of(type.osTypes.cbegin(), type.osTypes.cend(), [&](const QString &t) {
                // Declared codes may be given bare or quoted.
                const QString bare = (t.size() == 6 && t.startsWith(u'\'') && t.endsWith(u'\'')) ? t.mid(1, 4) : t;
                return !bare.isEmpty() && bare == typeCode;
            });
        }
    }
    return match;
}

bool MyDocument::fileMatchesDocTypes(const QString &path, const QStringList &types)
{
    const QString extension = QFileInfo(path).suffix();
    const QString quotedType = MacFile::hfsTypeOfFile(path);
    return std::any_of(types.cbegin(), types.cend(), [&](const QString &type) {
        if (type.isEmpty())
            return false;
        if (type.startsWith(u'\''))
            return !quotedType.isEmpty() && type == quotedType;
        return !extension.isEmpty() && type.compare(extension, Qt::CaseInsensitive) == 0;
    });
}

// ---- activation and the font database

void MyDocument::appMadeActive(const Notification &notification)
{
    const bool fontDatabaseChanged = notification.name == kestora::platform::kATSDBChangedNotification
                                     || notification.name == kestora::platform::kATSDBChanged256Notification;
    // Files may have come, gone or changed meanwhile: the next pass looks at each of them again.
    m_statusPass.forget();
    // A scan or collect works on the entries: the check waits for its end (at once when none runs),
    // and asked for twice meanwhile it runs once.
    QPointer<MyDocument> self(this);
    MyDocumentScanning::of(*this).runQueue().runWhenIdle(
        fontDatabaseChanged ? QStringLiteral("fontDatabaseCheck") : QStringLiteral("activationCheck"),
        [self, fontDatabaseChanged] {
            if (self && self->recheckFiles(fontDatabaseChanged))
                self->updateCollectionFiles();
        });
}

void MyDocument::atsDBChangedHandler(const Notification &notification)
{
    appMadeActive(notification);
}

bool MyDocument::recheckFiles(bool fontDatabaseChanged)
{
    // Thousands of font entries share a few files.
    const kestora::platform::FileFactsPass facts;
    bool changed = false;
    for (const KSDocFileRef &doc : m_docFiles) {
        if (dateDiffersFromFile(*doc)) {
            doc->setNeedsScan(true);
            doc->updateStatusLevel();
            changed = true;
        }
    }
    const MyDocumentFontLookup &fonts = *m_services.fontLookup;
    for (const KSDocFileRef &doc : m_docFiles) {
        for (const KSDocFileRef &child : doc->allChildren()) {
            if (!fontDatabaseChanged && child->docType() == KSDocTypeImage
                && child->docSubType() == KSDocSubTypeEPSImage) {
                if (dateDiffersFromFile(*child)) {
                    child->setNeedsScan(true);
                    child->setStatusLevel(KSStatusLevelNeedsScan, true);
                    changed = true;
                }
            } else if (child->docType() == KSDocTypeFont && !child->exists()) {
                const QString name = child->name();
                const QString path = fonts.fontFilePathForName(name);
                if (path.isEmpty() || !QFileInfo::exists(path))
                    continue;
                child->setPath(path);
                const int32_t subType = fonts.subTypeForFontName(name);
                child->setDocSubType(subType);
                if (subType == KSDocSubTypeType1Font)
                    child->setAttribute(fonts.outlineFontFilePathForName(name), KSAttrKeyPrinterFontPath);
                // Size and dates too, or the collection's total and free-space check miss it.
                child->updateFileInfo();
                child->updateStatusLevel();
                child->setStatusLevel(child->statusLevel(), true);
                changed = true;
            }
        }
    }
    return changed;
}

bool MyDocument::isDocumentEdited() const
{
    if (isUntitled() && !defaults().boolForKey(kAskToSaveUntitled))
        return false;
    return Document::isDocumentEdited();
}

// ---- adding and removing documents

KSDocFileRef MyDocument::addDocument(const QString &path)
{
    KSDocFileRef entry = KSDocFile::docFileWithPath(path, KSDocTypeDocument);
    for (const KSDocFileRef &existing : m_docFiles) {
        if (existing->isEqual(*entry))
            return existing;
    }
    entry->updateFileInfo();
    // The creator code is known now.
    entry->setDocSubType(docSubTypeForDocFile(*entry));
    m_docFiles.push_back(entry);
    m_expandAfterReload.push_back(entry);
    ksStableSortDocFiles(m_docFiles, m_docSortBy);
    markEdited();
    return entry;
}

KSDocFileList MyDocument::addDocumentsFromPathsInArray(const QStringList &paths)
{
    KSDocFileList added;
    for (const QString &path : paths) {
        if (KSDocFileRef entry = addDocument(path))
            added.push_back(std::move(entry));
    }
    if (added.empty())
        return added;
    if (defaults().boolForKey(kScanDocumentWhenAdded))
        scanDocumentsInArray(added);
    else
        updateCollectionFiles();
    return added;
}

void MyDocument::addRemoveDocumentsAction(int selectedSegment)
{
    if (selectedSegment == 0)
        addDocumentsAction();
    else
        removeSelectedDocuments();
}

void MyDocument::addDocumentsAction()
{
    const QStringList chosen = prompts().chooseDocuments(window(), localizedString("Add"), m_docTypes);
    if (chosen.isEmpty())
        return;
    QPointer<MyDocument> self(this);
    kestora::platform::MainThread::later([self, chosen] {
        if (self)
            self->addDocumentsFromPathsInArray(chosen);
    });
}

KSDocFileList MyDocument::selectedDocuments() const
{
    return selectedEntries([](const KSDocFile &entry) { return entry.docType() == KSDocTypeDocument; });
}

KSDocFileList MyDocument::selectedItems() const
{
    return selectedEntries([](const KSDocFile &) { return true; });
}

KSDocFileList MyDocument::selectedEntries(const std::function<bool(const KSDocFile &)> &wanted) const
{
    KSDocFileList selected;
    for (KSDocFileRef &entry : DocumentOutlines::selectedEntries(docOutlineView())) {
        if (wanted(*entry) && std::find(selected.cbegin(), selected.cend(), entry) == selected.cend())
            selected.push_back(std::move(entry));
    }
    return selected;
}

void MyDocument::removeSelectedDocuments()
{
    const KSDocFileList selected = selectedDocuments();
    if (!selected.empty())
        removeSelectedDocuments(selected);
}

void MyDocument::removeSelectedDocuments(const KSDocFileList &selected)
{
    if (selected.empty())
        return;
    if (!prompts().confirm(window(), QStringLiteral("Are you sure you want to remove the selected document(s)?"),
                           QStringLiteral("This cannot be undone."), localizedString("Yes"), localizedString("No")))
        return;
    const auto before = m_docFiles.size();
    for (const KSDocFileRef &entry : selected) {
        m_docFiles.erase(std::remove_if(m_docFiles.begin(), m_docFiles.end(),
                                        [&](const KSDocFileRef &d) { return d->isEqual(*entry); }),
                         m_docFiles.end());
    }
    if (m_docFiles.size() != before)
        markEdited();
    updateCollectionFiles();
}

std::optional<int> MyDocument::outlineViewValidateDrop(const QStringList &paths) const
{
    const auto first = std::find_if(paths.cbegin(), paths.cend(),
                                    [&](const QString &p) { return _fileAtPathIsIllustratorDocument(p); });
    if (first == paths.cend())
        return std::nullopt;
    const QString name = QFileInfo(*first).fileName();
    for (size_t i = 0; i < m_docFiles.size(); ++i) {
        if (caseInsensitiveCompare(m_docFiles[i]->name(), name) > 0)
            return int(i);
    }
    return int(m_docFiles.size());
}

bool MyDocument::outlineViewAcceptDrop(const QStringList &paths)
{
    QStringList collected;
    for (const QString &path : paths) {
        if (_fileAtPathIsIllustratorDocument(path)) {
            collected.append(path);
            continue;
        }
        // One alert at a time: each is answered before the next is shown.
        prompts().showAlert(window(), format(QStringLiteral("Unable to add document \"%@\"."), QFileInfo(path).fileName()),
                            QStringLiteral("The document is either an incorrect type or an unknown format."));
    }
    if (!collected.isEmpty())
        addDocumentsFromPathsInArray(collected);
    return true;
}

void MyDocument::collectStateChanged(const KSDocFileRef &)
{
    markEdited();
    updateCollectionFiles();
}

// ---- the calls into the collection tree and the scan

void MyDocument::updateCollectionFiles()
{
    hooks().updateCollectionFiles(*this);
}

void MyDocument::rebuildCollectionTree()
{
    const KSCollectionFolderNames folderNames = resolvedCollectionFolderNames(defaults());
    if (m_rebuildOnlyIfChanged && m_builtTree.holds(m_docFiles, folderNames))
        return;
    // The pass and the tree see the files alike.
    kestora::platform::FileFactsPass facts;
    QStringList paths;
    appendPathsOfEntries(m_docFiles, paths);
    facts.lookAhead(paths);
    m_statusPassFoundCollisions = scanDocFilesForErrors(m_docFiles, folderNames);
    QLabel *footer = fileFooterText();
    if (footer) {
        // The rebuild runs inside one event: the busy state is drawn now, not at the end of it.
        m_ui->collProgressIndicator->setVisible(true);
        footer->setText(CollectionTree::busyFooterText());
        footer->repaint();
    }
    const CollectionTree::Update update = m_collectionTree.rebuild(m_docFiles);
    // A group that comes back opens again; one that stays keeps what the user left it as.
    for (const KSDocFileRef &group : update.groupsToExpand)
        group->setIsExpanded(true);
    refreshWindow();
    if (footer) {
        m_ui->collProgressIndicator->setVisible(false);
        footer->setText(update.footerText);
        m_ui->collectButton->setEnabled(update.collectEnabled);
        m_ui->collectSeparatelyButton->setVisible(!update.collectSeparatelyHidden);
    }
    m_statusPass.record(m_docFiles, folderNames);
    m_builtTree.record(m_docFiles, folderNames);
}

void MyDocument::scanDocumentsInArray(const KSDocFileList &docFiles)
{
    if (isWaitingForRuns()) {
        // The document is closing: the entries keep needing a scan, which the window shows if
        // the close is called off.
        for (const KSDocFileRef &entry : docFiles)
            if (entry)
                entry->setNeedsScan(true);
        updateCollectionFiles();
        return;
    }
    hooks().scanDocumentsInArray(*this, docFiles);
}

void MyDocument::docFilesChanged()
{
    const KSDocFileRef current = currDocFile();
    if (current && !isReachableFrom(m_docFiles, current.get()))
        m_currDocFile.reset();
}

void MyDocument::refreshWindow()
{
    docFilesChanged();
    if (!m_outlines)
        return;
    KSOutlineView *documents = docOutlineView();
    for (const KSDocFileRef &entry : m_expandAfterReload)
        documents->expandItemAfterReload(entry);
    m_expandAfterReload.clear();
    m_outlines->reloadAll();
    if (!m_expandedEntriesRestored) {
        // Opened from a file, the entries say which of them the user left open.
        m_expandedEntriesRestored = true;
        m_outlines->restoreExpandedEntries();
    }
    updateDrawer();
    invalidateAndReloadImageFlowItems();
    validateToolbarItems();
    m_shownEntries.record(m_docFiles);
}

void MyDocument::updateUI()
{
    // A click changes no entry: the levels of the last pass stand, and the pass runs again once
    // something changed (or the files may have, see appMadeActive).
    const KSCollectionFolderNames folderNames = resolvedCollectionFolderNames(QString(), QString());
    if (!m_statusPass.holds(m_docFiles, folderNames)) {
        m_statusPassFoundCollisions = scanDocFilesForErrors(m_docFiles, folderNames);
        m_statusPass.record(m_docFiles, folderNames);
    }
    if (m_outlines)
        m_outlines->reloadDocuments();
    // The rows show only while one document-list row is selected, which this change may alter.
    if (m_infoPane && m_infoPane->infoTable())
        m_infoPane->infoTable()->reloadData();
    invalidateAndReloadImageFlowItems();
    validateToolbarItems();
}

// ---- the window

DocumentDrawer *MyDocument::drawer() const
{
    return m_drawer;
}

DocumentInfoPane *MyDocument::infoPane() const
{
    return m_infoPane;
}

QMenu *MyDocument::contextMenu() const
{
    return m_contextMenu;
}

KSOutlineView *MyDocument::docOutlineView() const
{
    return m_ui ? m_ui->docOutlineView : nullptr;
}

KSOutlineView *MyDocument::collOutlineView() const
{
    return m_ui ? m_ui->collOutlineView : nullptr;
}

QLabel *MyDocument::fileFooterText() const
{
    return m_ui ? m_ui->fileFooterText : nullptr;
}

QPushButton *MyDocument::collectButton() const
{
    return m_ui ? m_ui->collectButton : nullptr;
}

QCheckBox *MyDocument::collectSeparatelyButton() const
{
    return m_ui ? m_ui->collectSeparatelyButton : nullptr;
}

QMainWindow *MyDocument::makeWindow()
{
    auto *window = new QMainWindow;
    m_ui = std::make_unique<Ui::MyDocument>();
    m_ui->setupUi(window);
    window->setObjectName(windowNibName());
    m_toolbar = new DocumentToolbar(*this, window);

    DocumentWindowLayout::Views views;
    views.contentView = m_ui->centralWidget;
    views.mainSplitView = m_ui->mainSplitView;
    views.infoSplitView = m_ui->infoSplitView;
    views.imageFlowStageView = m_ui->imageFlowStageView;
    views.documentsPane = m_ui->topView;
    views.collectionPane = m_ui->midView;
    views.infoView = m_ui->infoView;
    views.infoContentView = m_ui->infoContentView;
    m_layout = std::make_unique<DocumentWindowLayout>(views);
    // The stage's control is validated as a move starts, while the stage is still where it was;
    // an animated move ends later, with no user event to validate it again.
    connect(m_ui->mainSplitView, &ZRNSplitView::subviewCollapsedChanged, this, [this](QWidget *pane, bool) {
        if (m_ui && pane == m_ui->imageFlowStageView)
            validateToolbarItems();
    });
    // The stage starts collapsed; the default shows it once the window has loaded.
    m_ui->imageFlowStageView->hide();
    m_ui->mainSplitView->setSizes({0, 300, 300});
    m_ui->infoSplitView->setSizes({window->width() - m_ui->infoContentView->minimumWidth(),
                                   m_ui->infoContentView->minimumWidth()});

    m_drawer = new DocumentDrawer(window);
    window->addDockWidget(Qt::RightDockWidgetArea, m_drawer);
    m_infoPane = new DocumentInfoPane(*this, m_ui->infoTableView, m_ui->drawerInfoProgressIndicator, m_drawer,
                                      m_services.infoManager);

    m_outlines = std::make_unique<DocumentOutlines>(*this, m_ui->docOutlineView, m_ui->collOutlineView);
    makeContextMenu(window);
    connect(m_ui->collectButton, &QPushButton::clicked, this, [this] { collectFiles(); });

    awakeFromNib();
    // Opening a collection file has shown its tree on the way.
    if (!m_shownEntries.holds(m_docFiles))
        refreshWindow();
    return window;
}

void MyDocument::makeContextMenu(QWidget *parent)
{
    m_contextMenu = new QMenu(parent);
    QPointer<MyDocument> self(this);
    struct Item {
        const char *text;
        const char *action; // none: a separator
    };
    const Item items[] = {
        {"Show in File Manager", "revealInFinder:"},
        {"Open", "openInEditor:"},
        {nullptr, nullptr},
        {"Scan Document", "scanSelectedDocuments:"},
        {"Remove Document", "removeSelectedDocuments:"},
        {nullptr, nullptr},
        {"Show Info", "toggleInfo:"},
    };
    for (const Item &item : items) {
        if (!item.action) {
            m_contextMenu->addSeparator();
            continue;
        }
        QAction *action = m_contextMenu->addAction(localizedString(item.text));
        const QString name = QString::fromLatin1(item.action);
        action->setData(name);
        connect(action, &QAction::triggered, this, [self, name] {
            if (self)
                DocumentCommands::perform(*self, name);
        });
    }
    // Enabled, and titled, as the menu opens: by the rules of the window's commands.
    connect(m_contextMenu, &QMenu::aboutToShow, this, [this] {
        const MyDocumentValidationState state(*this);
        const DocumentValidation rules(state);
        for (QAction *action : m_contextMenu->actions()) {
            const QString name = action->data().toString();
            if (name.isEmpty())
                continue;
            action->setEnabled(rules.validateMenuItem(name));
            if (const std::optional<QString> title = rules.menuItemTitle(name))
                action->setText(*title);
        }
    });
    m_ui->docOutlineView->setMenu(m_contextMenu);
    m_ui->collOutlineView->setMenu(m_contextMenu);
}

// ---- the outlines' commands

void MyDocument::selectionDidChange()
{
    KSQLController::sharedController()->updatePreviewPanel();
    updateUI();
}

void MyDocument::currentEntryChanged()
{
    updateDrawer();
}

void MyDocument::updateDrawer()
{
    if (m_infoPane)
        m_infoPane->updateDrawer();
}

void MyDocument::doubleClickedCurrentEntry()
{
    // Locating a missing image belongs to the locate sheet, which this window doesn't have yet;
    // the double click still brings up the pane that tells what the entry is.
    if (!m_drawer || m_drawer->state() != DocumentDrawer::State::Open)
        showInfo();
}

void MyDocument::spaceKeyInDocuments()
{
    // Without the button (no Quick Look) the key is still taken, and nothing opens.
    if (quickLookButton() && !quickLookButton()->isHidden())
        toggleQuickLookPreview();
}

void MyDocument::showInfo()
{
    if (m_layout)
        m_layout->showInfo(true);
}

void MyDocument::hideInfo()
{
    if (m_layout)
        m_layout->hideInfo(true);
}

void MyDocument::toggleInfo()
{
    if (m_layout)
        m_layout->toggleInfo(true);
}

bool MyDocument::infoIsCollapsed() const
{
    return !m_layout || m_layout->infoIsCollapsed();
}


void MyDocument::windowDidLoad()
{
    m_windowPtr = window();
    hooks().initToolbar(*this);
    // The tree built while the window's contents loaded is the one this would build again.
    m_rebuildOnlyIfChanged = true;
    updateCollectionFiles();
    m_rebuildOnlyIfChanged = false;
    hooks().setImageFlowVisible(*this, defaults().boolForKey(kDocumentsOpenWithCoverFlow), false);
    // A collection opened while the application is already in front gets the check that
    // activation runs, or files saved again meanwhile would not be noticed until the next switch.
    if (hooks().applicationIsActive())
        appMadeActive(Notification{QString::fromLatin1(kestora::platform::kApplicationDidBecomeActiveNotification),
                                   nullptr, {}});
}

void MyDocument::didRevert()
{
    // The values read again replace those of the controls, as opening applies them.
    setDefaultValues();
    refreshWindow();
}
