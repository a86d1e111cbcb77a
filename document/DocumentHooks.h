#pragma once

// The calls the collection document makes into work that other parts of the application do:
// scanning documents, rebuilding the collection tree, the toolbar, the cover flow, the font
// look-ups, and the questions it puts to the user. Each goes through a small interface so that
// what builds it can plug in, and tests can answer without real windows.
//
// A document made without hooks gets ScanningDocumentHooks (ScanOrchestrator.h), which run scans
// on the document's worker. The plain hooks here keep the window truthful without a scanner: a
// scan request only marks the entries as needing a scan.

#include "model/KSDocFile.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class KSDocFileInfoManager;
class MyDocument;
class QWidget;

namespace kestora::platform {
class Defaults;
class DocumentTypes;
} // namespace kestora::platform

class MyDocumentHooks {
public:
    virtual ~MyDocumentHooks();

    // Scans the entries (run on a worker; the default marks them needing a scan and refreshes).
    virtual void scanDocumentsInArray(MyDocument &document, const KSDocFileList &docFiles);
    // Rebuilds the collection tree and refreshes the window (main thread); the default is the
    // document's own rebuild (MyDocument::rebuildCollectionTree).
    virtual void updateCollectionFiles(MyDocument &document);
    // Once the window has loaded.
    virtual void initToolbar(MyDocument &document);
    // The cover flow above the lists, shown or collapsed (the default: the window's stage).
    virtual void setImageFlowVisible(MyDocument &document, bool visible, bool animated);
    virtual void hideImageFlow(MyDocument &document);
    // Whether the cover flow is shown above the lists.
    virtual bool imageFlowIsVisible(const MyDocument &document) const;
    // Whether the previews of the cover flow and the preview panel can be made (the default:
    // the shared KSQLController's answer).
    virtual bool quickLookIsAvailable() const;
    // Whether the application is in front now (a collection opened then gets the activation check).
    virtual bool applicationIsActive() const;
};

// Where the activation check finds fonts installed since a document was scanned.
class MyDocumentFontLookup {
public:
    virtual ~MyDocumentFontLookup();
    virtual QString fontFilePathForName(const QString &name) const;        // VDQNFontFilePathForName
    virtual QString outlineFontFilePathForName(const QString &name) const; // VDQNOutlineFontFilePathForName
    virtual int32_t subTypeForFontName(const QString &name) const;          // VDQNSubTypeForFontName
};

// The alerts and panels of the collection document.
class MyDocumentPrompts {
public:
    virtual ~MyDocumentPrompts();
    // An alert with the one button "OK"; window may be null (before the window has loaded).
    virtual void showAlert(QWidget *window, const QString &title, const QString &message) = 0;
    // The same with a longer text the user can unfold (the copy log of a collect); the base
    // shows the plain alert.
    virtual void showAlertWithDetails(QWidget *window, const QString &title, const QString &message,
                                      const QString &details);
    // The critical question of removing: true for the default button ("Yes").
    virtual bool confirm(QWidget *window, const QString &title, const QString &message, const QString &defaultButton,
                         const QString &alternateButton) = 0;
    // The add-documents panel: several files, files only, of the types given as extensions and
    // quoted HFS codes; the chosen paths in order, none on Cancel.
    virtual QStringList chooseDocuments(QWidget *window, const QString &prompt, const QStringList &types) = 0;

    // The collect's save panel over the window (prompt on its button, title, proposed folder
    // name): the path of the folder to make, empty on Cancel. The base shows a file dialog.
    virtual QString chooseCollectDestination(QWidget *window, const QString &prompt, const QString &title,
                                             const QString &proposedName);
    // Shows the collected folder in the file manager; false when that could not be done.
    virtual bool revealFolder(const QString &path);
    // Shows an entry's file selected in the file manager, or opens it with the application the
    // desktop gives it; false when that could not be done.
    virtual bool revealFile(const QString &path);
    virtual bool openFile(const QString &path);
    virtual void beep();
};

// The prompts as window-modal message boxes and a file dialog. Each waits for its answer before
// the next can be shown, so alerts follow one another and never stack. A box carries the
// application's name as its window title and the alert's title and message as its text.
class MyDocumentDialogPrompts : public MyDocumentPrompts {
public:
    void showAlert(QWidget *window, const QString &title, const QString &message) override;
    void showAlertWithDetails(QWidget *window, const QString &title, const QString &message,
                              const QString &details) override;
    bool confirm(QWidget *window, const QString &title, const QString &message, const QString &defaultButton,
                 const QString &alternateButton) override;
    QStringList chooseDocuments(QWidget *window, const QString &prompt, const QStringList &types) override;
};

// What a document is made with; null members take the defaults (hooks: ScanningDocumentHooks).
struct MyDocumentServices {
    std::shared_ptr<MyDocumentHooks> hooks;
    std::shared_ptr<MyDocumentFontLookup> fontLookup;
    std::shared_ptr<MyDocumentPrompts> prompts;
    // The user defaults read (the standard ones when null); must outlive the document.
    kestora::platform::Defaults *defaults = nullptr;
    // The declared document types (the controller's, else the bundle's, when null).
    std::shared_ptr<const kestora::platform::DocumentTypes> documentTypes;
    // The records of entry information and previews the window shows (the shared ones when
    // null); must outlive the document.
    KSDocFileInfoManager *infoManager = nullptr;
};
