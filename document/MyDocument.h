#pragma once

// MyDocument: one open collection. A list of document entries (docFiles) with the settings of
// its instructions file (CollectionSettings), read from and written to a collection file; its
// window (interface file "MyDocument") shows the documents outline. Documents come in by the
// add panel, by drops on the documents outline and by opening an Illustrator document with the
// application (which starts a new untitled collection holding it); the activation check marks
// documents saved again since their scan and finds fonts installed since.
//
// Everything here runs on the main thread.

#include "document/CollectOperation.h"
#include "document/CollectionFile.h"
#include "document/CollectionTree.h"
#include "document/DocumentHooks.h"
#include "document/DocumentToolbar.h"
#include "model/KSDocFile.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/Document.h"
#include "platform/ui/StandardMenus.h"

#include <QPointer>
#include <QStringList>

#include <cstdint>
#include <limits>
#include <functional>
#include <memory>
#include <optional>

class DocumentDrawer;
class DocumentInfoPane;
class DocumentImageFlow;
class DocumentQuickLook;
class ImageFlowPreviews;
class KSImageFlowView;
class QToolButton;
class DocumentLocating;
class DocumentOutlines;
class DocumentWindowLayout;
class KSOutlineView;
class NotesSheet;
class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class QWidget;

namespace Ui {
class MyDocument;
}

class MyDocument : public kestora::platform::Document {
    Q_OBJECT

public:
    // The framework's not-found index.
    static constexpr qint64 NSNotFound = std::numeric_limits<qint64>::max();
    // The type names the framework hands to the reading and writing methods.
    static const QString DocumentType;    // "DocumentType": a collection file
    static const QString IllustratorType; // "IllustratorType": opens as a new collection holding it

    // init: empty lists, the accepted types, the notification observers.
    explicit MyDocument(MyDocumentServices services = {}, QObject *parent = nullptr);
    // dealloc: observers removed.
    ~MyDocument() override;

    static QString windowNibName() { return QStringLiteral("MyDocument"); }

    // ---- state
    const KSDocFileList &docFiles() const { return m_docFiles; }
    const QStringList &docTypes() const { return m_docTypes; }
    const QString &docSortBy() const { return m_docSortBy; }
    const QString &collSortBy() const { return m_collectionTree.collSortBy(); }
    // Re-sorts the collection outline by the key (a column head).
    void setCollSortBy(const QString &sortKey);
    // A header click: the document list replaced by a copy sorted by the key, every document's
    // subtree sorted too (also when the key is the one in force).
    void sortDocFilesBy(const QString &sortKey);
    // A header click in the collection outline: each group's children sorted by the key.
    void sortCollectionBy(const QString &sortKey);
    // The collection-wide tree: what a collect copies.
    const CollectionTree &collectionTree() const { return m_collectionTree; }
    const KSDocFileList &collFiles() const { return m_collectionTree.collFiles(); }
    quint64 totalCollSize() const { return m_collectionTree.totalCollSize(); }
    qint64 imageFlowPendingSelectedIndex() const;
    bool awakeFromNibCalled() const { return m_awakeFromNibCalled; }
    // The values of the notes controls: what the collection file stores besides the documents.
    const CollectionSettings &settings() const { return m_settings; }
    // Edits them (the notes sheet); a change marks the collection edited.
    void setSettings(const CollectionSettings &settings);
    // The entry of the drawer and the info pane; cleared when its entry leaves the document.
    KSDocFileRef currDocFile() const { return m_currDocFile.lock(); }
    void setCurrDocFile(const KSDocFileRef &docFile) { m_currDocFile = docFile; }
    bool hasPendingCollectionFile() const { return m_readDict.has_value(); }

    // ---- set-up
    // The defaults of a new collection, then the values of a read collection file.
    void setDefaultValues();
    // Once, when the window's interface has loaded.
    void awakeFromNib();
    // The nine contact fields from the contact defaults.
    void contactInfoFromDefaults();

    // ---- commands of the window's menus
    // "Show Notes": the notes sheet, window-modal over the document window; what it holds when it
    // closes becomes the collection's settings (an edit when anything changed).
    void showNotes();
    // The open notes sheet, null when none is shown.
    NotesSheet *notesSheet() const;
    // "Scan Document": the selected documents and the selected EPS images of the documents outline.
    void scanSelectedDocuments();
    // "Scan All": every document of the list.
    void scanAllDocuments();
    // "Collect": the confirmation, the save panel over the window, then the copy on the
    // document's worker under the status sheet.
    void collectFiles();
    // The collect of this document (made on first use; its finished handler is the document's).
    CollectOperation &collectOperation();
    // How the last collect ended; none before the first.
    const std::optional<CollectResult> &lastCollectResult() const { return m_lastCollectResult; }
    // After a collect has ended: what happened, which files the folder lacks, and the copy log.
    void showCollectOutcome(const CollectResult &result);
    // The documents outline's selected EPS images (placed images that are EPS files).
    KSDocFileList selectedEpsImages() const;
    // Whether the command of the action ("scanAllDocuments:", "collectFiles:", …) may run now
    // (DocumentValidation). Actions without a rule are always allowed.
    bool validateMenuItem(const QString &action) const;
    // The "Collection" menu of the window (DocumentCommands).
    kestora::platform::MenuSpec collectionMenu();
    // The window's toolbar (null before the window has loaded).
    DocumentToolbar *toolbar() const { return m_toolbar; }
    // The toolbar's visible items are enabled by the rules now.
    void validateToolbarItems();

    // ---- reading and writing
    std::optional<QByteArray> dataRepresentationOfType(const QString &typeName, kestora::platform::DocumentError *error);
    bool loadDataRepresentation(const QByteArray &data, const QString &typeName, kestora::platform::DocumentError *error);
    bool readFromFile(const QString &path, const QString &typeName, kestora::platform::DocumentError *error) override;
    bool readFromData(const QByteArray &data, const QString &typeName, kestora::platform::DocumentError *error) override;
    std::optional<QByteArray> dataOfType(const QString &typeName, kestora::platform::DocumentError *error) override;
    // By the declared "IllustratorType": its extensions (any case), else its HFS type codes.
    bool _fileAtPathIsIllustratorDocument(const QString &path) const;
    // Whether the add panel may offer the file: its extension (any case) or its quoted HFS type
    // code is one of types.
    static bool fileMatchesDocTypes(const QString &path, const QStringList &types);

    // ---- activation and the font database
    // Re-checks the documents' (and EPS images') modification dates and looks up missing fonts.
    void appMadeActive(const kestora::platform::Notification &notification);
    void atsDBChangedHandler(const kestora::platform::Notification &notification);

    // ---- closing while a scan or collect runs
    // A scan or collect of this document is running or waiting (its run queue, its workers).
    bool hasRunUnderWay() const override;
    // Cancel, as the status sheet's Cancel does; a run that starts while the document waits to
    // close (or the application to quit) is cancelled as it opens its sheet, and no new scan or
    // collect is started meanwhile.
    void cancelRuns() override;

    // Closing an untitled collection asks nothing when "Ask To Save Modified Untitled Documents
    // Before Closing" is off.
    bool isDocumentEdited() const override;

    // ---- adding and removing documents
    // The entry for the path in the list, new (appended, list re-sorted) or the one already there.
    KSDocFileRef addDocument(const QString &path);
    void addRecentIllustratorDocument() {}
    // Adds each path, then scans the entries ("Scan Document When Added") or rebuilds the tree.
    KSDocFileList addDocumentsFromPathsInArray(const QStringList &paths);
    // segment 0: add; any other: remove.
    void addRemoveDocumentsAction(int selectedSegment);
    // The add panel (prompt "Add"); the chosen files are added one run-loop turn later.
    void addDocumentsAction();
    // Asks, then removes the selected documents of the documents outline.
    void removeSelectedDocuments();
    void removeSelectedDocuments(const KSDocFileList &selected);
    KSDocFileList selectedDocuments() const;
    // Every selected entry of the documents outline, each once.
    KSDocFileList selectedItems() const;
    // The drop on the documents outline: the insertion row, or none when nothing is taken.
    std::optional<int> outlineViewValidateDrop(const QStringList &paths) const;
    // Adds the Illustrator documents, tells about each other file in turn; always true.
    bool outlineViewAcceptDrop(const QStringList &paths);
    // After a collect box of an entry was ticked or unticked.
    void collectStateChanged(const KSDocFileRef &docFile);

    // What the hooks call to bring the window up to date.
    void refreshWindow();
    // updateUI: status levels recomputed, the documents outline reloaded, the buttons updated.
    void updateUI();
    // updateCollectionFiles: through the hooks (which may add to it).
    void updateCollectionFiles();
    // The rebuild itself: marks colliding names and recomputes status levels, shows the busy
    // footer, rebuilds the tree, then shows the tree, the footer and the button states.
    void rebuildCollectionTree();
    void scanDocumentsInArray(const KSDocFileList &docFiles);

    // ---- the window's outlines, panes and commands on them
    // After the user changed an outline's selection (the current entry and the other outline's
    // selection follow already).
    void selectionDidChange();
    // The current entry became another one.
    void currentEntryChanged();
    // The double click of either outline, on a row.
    void doubleClickedCurrentEntry();
    // The space key in the documents outline with no type-ahead pending.
    void spaceKeyInDocuments();
    // The info pane at the right: shown at its content's width, or pushed out of sight.
    void showInfo();
    void hideInfo();
    void toggleInfo();
    bool infoIsCollapsed() const;

    // ---- the window's parts (null before it has loaded)
    KSOutlineView *docOutlineView() const;
    KSOutlineView *collOutlineView() const;
    DocumentOutlines *outlines() const { return m_outlines.get(); }
    DocumentWindowLayout *windowLayout() const { return m_layout.get(); }
    DocumentDrawer *drawer() const;
    // The info table and the drawer's content (null before the window has loaded).
    DocumentInfoPane *infoPane() const;
    // The drawer and the info table show the current entry again (its file may have changed).
    void updateDrawer();
    // The menu of a right click on an outline row.
    QMenu *contextMenu() const;
    QLabel *fileFooterText() const;
    QPushButton *collectButton() const;
    QCheckBox *collectSeparatelyButton() const;

    // Locating missing images: the locate sheet and the re-pointing of what it found.
    DocumentLocating &locating();

    // ---- the cover flow above the lists, and Quick Look (MyDocumentCoverFlow.cpp)
    // The stage is shown (not collapsed in the main split).
    bool imageFlowIsVisible() const;
    // The stage at its 204, or collapsed.
    void setImageFlowVisible(bool visible, bool animated);
    // The window's commands, through the hooks: shown, the other way round, and nothing.
    void showImageFlow();
    void toggleImageFlowVisible();
    void hideImageFlow();
    // The "SelectView" control's segment: 0 the lists alone, 1 with the cover flow; others nothing.
    void selectViewAction(int selectedIndex);
    // The entries the cover flow shows: the documents outline's rows, in order.
    const KSDocFileList &imageFlowItems();
    void invalidateImageFlowItems();
    // After a change of the entries, their order or their expansion; from any thread.
    void invalidateAndReloadImageFlowItems();
    DocumentImageFlow &imageFlow() const { return *m_imageFlow; }
    // Null before the window has loaded (or when Quick Look is not available).
    KSImageFlowView *imageFlowView() const;
    // The preview panel over the documents outline's selection.
    void toggleQuickLookPreview();
    // Null before the window has loaded.
    DocumentQuickLook *quickLook() const { return m_quickLook.get(); }
    QToolButton *quickLookButton() const;

    MyDocumentHooks &hooks() const { return *m_services.hooks; }
    MyDocumentPrompts &prompts() const { return *m_services.prompts; }
    kestora::platform::Defaults &defaults() const { return *m_services.defaults; }

protected:
    QMainWindow *makeWindow() override;
    // windowControllerDidLoadNib:
    void windowDidLoad() override;
    void didRevert() override;
    kestora::platform::MenuBarSpec menuBarSpec() override;

private:
    // The distinct entries of the selected outline rows that wanted accepts, in row order.
    KSDocFileList selectedEntries(const std::function<bool(const KSDocFile &)> &wanted) const;
    class RunStoppingSheetView;
    const kestora::platform::DocumentTypes &documentTypes() const;
    // A scan or collect of this document is running or waiting.
    bool runIsUnderWay() const;
    void markEdited();
    void docFilesChanged();
    // The activation check; true when something changed.
    bool recheckFiles(bool fontDatabaseChanged);

    MyDocumentServices m_services;
    KSDocFileList m_docFiles;
    CollectionTree m_collectionTree;
    QStringList m_docTypes;
    QString m_docSortBy;
    CollectionSettings m_settings;
    std::optional<CollectionFileContents> m_readDict;
    std::weak_ptr<KSDocFile> m_currDocFile;
    KSDocFileList m_expandAfterReload;
    double m_collPIY = 0.0;
    bool m_awakeFromNibCalled = false;
    bool m_cancelCurrentEvent = false;

    void makeContextMenu(QWidget *parent);

    std::unique_ptr<Ui::MyDocument> m_ui;
    QPointer<QMainWindow> m_windowPtr;
    QPointer<DocumentToolbar> m_toolbar;
    std::unique_ptr<DocumentOutlines> m_outlines;
    std::unique_ptr<DocumentWindowLayout> m_layout;
    QPointer<DocumentDrawer> m_drawer;
    QPointer<DocumentInfoPane> m_infoPane;
    QPointer<QMenu> m_contextMenu;
    bool m_expandedEntriesRestored = false;
    // What the last status pass, the last rebuild and the last window refresh were done over.
    EntriesSnapshot m_statusPass;
    // The last status pass found names that collide: then the order of the entries decides which
    // of them it marks.
    bool m_statusPassFoundCollisions = true;
    EntriesSnapshot m_builtTree;
    EntriesSnapshot m_shownEntries;
    bool m_rebuildOnlyIfChanged = false;
    QPointer<NotesSheet> m_notesSheet;
    std::unique_ptr<CollectPrompts> m_collectPrompts;
    std::unique_ptr<CollectOperation> m_collect;
    std::optional<CollectResult> m_lastCollectResult;
    std::unique_ptr<RunStoppingSheetView> m_runStoppingView;
    std::unique_ptr<DocumentLocating> m_locating;
    class CoverFlowOutline;
    void makeImageFlowView();
    std::unique_ptr<DocumentImageFlow> m_imageFlow;
    std::unique_ptr<ImageFlowPreviews> m_imageFlowPreviews;
    std::unique_ptr<CoverFlowOutline> m_coverFlowOutline;
    std::unique_ptr<DocumentQuickLook> m_quickLook;
    quint64 m_stageRequests = 0;

    kestora::platform::ScopedObservation m_activeObservation;
    kestora::platform::ScopedObservation m_atsObservation;
    kestora::platform::ScopedObservation m_ats256Observation;
};
