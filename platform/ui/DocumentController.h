#pragma once

// The application's document controller: which types it opens, which class makes the documents
// of each type, the open documents, New and Open (the open panel, recent documents, files handed
// to the application at launch), and quitting after every document has agreed to close.

#include "platform/ui/DocumentTypes.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QWidget;

namespace kestora::platform {

// Posted on the default notification centre, with the controller as object, each time the
// application comes to the front (after the delegate's applicationDidBecomeActive).
inline constexpr const char *kApplicationDidBecomeActiveNotification = "NSApplicationDidBecomeActiveNotification";

class ApplicationDelegate;
class Defaults;
class Document;
class DocumentPrompts;
class RecentDocuments;

class DocumentController : public QObject {
    Q_OBJECT

public:
    using Factory = std::function<std::unique_ptr<Document>()>;

    // The types usually come from the bundle's CFBundleDocumentTypes; recent documents are kept
    // in defaults. The first controller made is the shared one.
    DocumentController(DocumentTypes types, Defaults &defaults, QObject *parent = nullptr);
    ~DocumentController() override;

    static DocumentController *shared();

    // ---- configuration
    const DocumentTypes &types() const { return m_types; }
    DocumentTypes &types() { return m_types; }
    void registerDocumentClass(const QString &typeName, Factory factory);
    bool hasDocumentClass(const QString &typeName) const { return m_factories.count(typeName) != 0; }
    void setPrompts(std::unique_ptr<DocumentPrompts> prompts);
    DocumentPrompts &prompts() { return *m_prompts; }
    void setDelegate(ApplicationDelegate *delegate) { m_delegate = delegate; }
    ApplicationDelegate *delegate() const { return m_delegate; }
    RecentDocuments &recentDocuments() { return *m_recent; }

    // ---- the open documents
    const std::vector<Document *> &documents() const { return m_documents; }
    // The open document of the file at path (links resolved), or nullptr.
    Document *documentForPath(const QString &path) const;
    // The document of the active window, or nullptr.
    Document *currentDocument() const;

    // ---- New and Open
    // An untitled document of the first writable type, its window shown; nullptr when that type
    // has no document class.
    Document *newDocument();
    // Opens the file: an open document of it comes to the front instead of a second one; a file
    // that cannot be opened gets an alert and answers nullptr (so does a file the delegate took).
    Document *openDocument(const QString &path, bool display = true);
    // The open panel over the readable types; opens every chosen file.
    void openDocumentsWithPanel(QWidget *parent = nullptr);
    void noteRecentDocument(const QString &path);
    void clearRecentDocuments();

    // ---- launch and quit
    // Opens the files handed to the application (or, with none, the untitled document unless the
    // delegate deals with that) and tells the delegate around it. A launch that leaves no window
    // on screen opens an untitled document after all: on a desktop without an application menu
    // bar a windowless application could be neither used nor quit.
    void finishLaunching(const QStringList &paths);
    // Files handed over while the application runs (a later launch, the desktop). With none,
    // the application was started again: a window comes to the front, or, when there is none,
    // the untitled document opens as at launch.
    void openRequestedFiles(const QStringList &paths);
    // Asks every edited document, one by one, whether to save; false when one said Cancel (the
    // documents already closed stay closed) or one waits for its runs to end (it closes then).
    bool closeAllDocuments();
    // Quit: closeAllDocuments, then the delegate's applicationWillTerminate and the event loop's
    // end. false when a document kept the application running, or while the quit waits: when
    // documents have runs under way (Document::hasRunUnderWay) the runs are asked to stop, and
    // the quit goes on once they have all ended (the event loop keeps running for them).
    bool terminate();
    // A quit waits for documents' runs to end.
    bool isQuitPending() const { return m_quitPending; }

    // ---- for the documents
    void addDocument(std::unique_ptr<Document> document);
    void removeDocument(Document *document);
    int nextUntitledNumber() const;

signals:
    void documentsChanged();
    void applicationDidBecomeActive();

private:
    std::unique_ptr<Document> makeDocument(const QString &typeName);
    void alertCannotOpen(const QString &path, const QString &message);
    void applicationStateChanged(Qt::ApplicationState state);
    void notifyWillTerminate();
    // Asks the runs of every document to stop and goes on with the quit once they have ended;
    // false when no document has a run under way.
    bool waitForRunsBeforeQuit();
    void documentRunsEndedBeforeQuit();

    DocumentTypes m_types;
    std::map<QString, Factory> m_factories;
    std::unique_ptr<DocumentPrompts> m_prompts;
    std::unique_ptr<RecentDocuments> m_recent;
    ApplicationDelegate *m_delegate = nullptr;
    std::vector<Document *> m_documents;
    Qt::ApplicationState m_lastState = Qt::ApplicationInactive;
    bool m_terminateSent = false;
    // Set from the quit's start until it ends or is refused: documents start no new runs then.
    bool m_quitPending = false;
    int m_documentsStillRunning = 0;
};

} // namespace kestora::platform
