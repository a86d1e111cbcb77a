#pragma once

// The base class of the application's documents: a file (or none yet), its type, the edited
// state, reading and writing, one window, and the Save, Save As, Revert and Close commands.
// Subclasses supply the reading, the writing and the window; the DocumentController owns the
// documents.

#include "platform/ui/DocumentError.h"
#include "platform/ui/StandardMenus.h"

#include <QByteArray>
#include <QMainWindow>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

namespace kestora::platform {

class DocumentController;

class Document : public QObject {
    Q_OBJECT

public:
    enum class Change { Done, Undone, Cleared };

    explicit Document(QObject *parent = nullptr);
    ~Document() override;

    // ---- file and type
    QString filePath() const { return m_filePath; }
    void setFilePath(const QString &path);
    QString fileType() const { return m_fileType; }
    void setFileType(const QString &typeName) { m_fileType = typeName; }
    bool isUntitled() const { return m_filePath.isEmpty(); }
    // The file's name, or "Untitled", "Untitled 2"… for a document without a file.
    QString displayName() const;

    // ---- edited state
    // Whether closing asks to save; by default whether the change count is not zero.
    virtual bool isDocumentEdited() const { return m_changeCount != 0; }
    void updateChangeCount(Change change);
    int changeCount() const { return m_changeCount; }

    // ---- reading and writing (what subclasses supply)
    // Reads the whole file and hands it to readFromData. A document that wants to stay untitled
    // after reading (the file only seeded it) clears its file path here.
    virtual bool readFromFile(const QString &path, const QString &typeName, DocumentError *error);
    virtual bool readFromData(const QByteArray &data, const QString &typeName, DocumentError *error);
    // The bytes of the document in typeName; nothing when it cannot be written.
    virtual std::optional<QByteArray> dataOfType(const QString &typeName, DocumentError *error);
    // Writes dataOfType to path atomically: a temporary file in the same folder, renamed over
    // the old file only once it is complete, so a failure leaves the old file as it was.
    virtual bool writeToFile(const QString &path, const QString &typeName, DocumentError *error);

    // ---- window
    // The document's one window, made once by makeWindow (the document owns it).
    QMainWindow *window() const { return m_window; }
    // Makes the window when there is none, then shows it and brings it to the front.
    void showWindows();

    // ---- commands (answer whether they went through)
    bool save();   // to its file; untitled (or a read-only type): Save As
    bool saveAs();
    bool revertToSaved();
    // Asks to save an edited document first; Cancel (or a failed save) keeps it open.
    bool close();
    // The question without closing: true when the document may go (saved or changes dropped).
    bool canClose();

    // ---- runs: work of the document on worker threads (Worker::start with the document)
    // A document is never destroyed under its worker. A close asked for while a run is under way
    // asks the runs to stop (cancelRuns), keeps the window and answers false; once every run has
    // ended (Worker::whenIdle, never a blocking wait) the close goes on as usual, with its
    // question about unsaved changes. The application's quit waits the same way.
    //
    // Whether a run is under way or waiting; the base answers Worker::isBusy. Main thread only.
    virtual bool hasRunUnderWay() const;
    // Asks the runs under way, and those waiting, to stop at their next step.
    virtual void cancelRuns() {}
    // A close waits for the runs to end.
    bool isClosePending() const { return m_closeAfterRuns; }
    // A close or the application's quit waits for the runs: no new run should start.
    bool isWaitingForRuns() const;

    DocumentController *controller() const { return m_controller; }

signals:
    void editedChanged(bool edited);
    void displayNameChanged();

protected:
    // The window: a QMainWindow subclass of the document's own, parented to nothing.
    virtual QMainWindow *makeWindow() = 0;
    // Set-up that needs the window, once it has been made.
    virtual void windowDidLoad() {}
    // After a revert has read the file again; the document brings its window up to date.
    virtual void didRevert() {}
    // The window's title; the edited marker "[*]" is appended by the framework.
    virtual QString windowTitle() const { return displayName(); }
    // The menu bar of the window: the standard menus; subclasses add their commands to them
    // (insertCommand) or answer an empty list for a window without a menu bar.
    virtual MenuBarSpec menuBarSpec();

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class DocumentController;
    void attach(DocumentController *controller) { m_controller = controller; }
    void updateWindowTitle();
    bool writeAndAdopt(const QString &path, const QString &typeName);
    QString saveTypeName() const;
    void showError(const QString &fallbackTitle, const DocumentError &error);
    int untitledNumber() const;
    // Cancels the runs and closes once they have ended.
    void closeAfterRuns();
    void runsEndedForClose();

    QString m_filePath;
    QString m_fileType;
    int m_changeCount = 0;
    mutable int m_untitledNumber = 0;
    QPointer<QMainWindow> m_window;
    DocumentController *m_controller = nullptr;
    bool m_closing = false;
    bool m_closeAfterRuns = false;
};

} // namespace kestora::platform
