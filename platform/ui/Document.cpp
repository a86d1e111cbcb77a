/*
 * Carries one document through naming, reading, saving, its window and closing. save() and
 * saveAs() meet in writeAndAdopt(), which takes over the path and type only after the write has
 * succeeded. A close starts in close() or in the window's close event; both let running work end
 * first, then ask canClose(), and set m_closing before letting go of the window. closeAfterRuns()
 * and runsEndedForClose() repeat until no run is left, then call close(). Questions and alerts go
 * through the controller, so without one a document closes unasked and saveAs() fails.
 */
#include "platform/ui/Document.h"

#include "platform/core/Localization.h"
#include "platform/core/MainThread.h"
#include "platform/ui/DocumentController.h"
#include "platform/ui/DocumentPrompts.h"
#include "platform/ui/DocumentTypes.h"
#include "platform/ui/StandardMenus.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QSaveFile>

namespace kestora::platform {

Document::Document(QObject *parent) : QObject(parent) {}

Document::~Document()
{
    if (m_window) {
        // The filter goes first, so that no event from the dying window reaches eventFilter()
        // while this document is being destroyed.
        m_window->removeEventFilter(this);
        delete m_window.data();
    }
}

void Document::setFilePath(const QString &path)
{
    if (path == m_filePath)
        return;
    m_filePath = path;
    // Once the document has a file its number is given up; if it became untitled again,
    // untitledNumber() would take a new one.
    if (!path.isEmpty())
        m_untitledNumber = 0;
    updateWindowTitle();
    emit displayNameChanged();
}

QString Document::displayName() const
{
    if (!m_filePath.isEmpty())
        return QFileInfo(m_filePath).fileName();
    const int number = untitledNumber();
    const QString untitled = localizedString("Untitled");
    // The first untitled document carries no number: 1 gives "Untitled", 2 gives "Untitled 2".
    return number <= 1 ? untitled : untitled + QLatin1Char(' ') + QString::number(number);
}

int Document::untitledNumber() const
{
    // The number is taken the first time the name is needed and kept, so a window's name never
    // changes under the user when other untitled documents come and go.
    if (m_untitledNumber == 0)
        m_untitledNumber = m_controller ? m_controller->nextUntitledNumber() : 1;
    return m_untitledNumber;
}

void Document::updateChangeCount(Change change)
{
    // The state is compared before and after, so editedChanged goes out only when it flips, while
    // the title is refreshed on every call.
    const bool wasEdited = isDocumentEdited();
    switch (change) {
    case Change::Done:
        ++m_changeCount;
        break;
    case Change::Undone:
        --m_changeCount;
        break;
    case Change::Cleared:
        m_changeCount = 0;
        break;
    }
    updateWindowTitle();
    if (wasEdited != isDocumentEdited())
        emit editedChanged(isDocumentEdited());
}

bool Document::readFromFile(const QString &path, const QString &typeName, DocumentError *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            error->message = file.errorString();
        return false;
    }
    const QByteArray data = file.readAll();
    // readAll() returns whatever it got before a fault, so the error state has to be checked or a
    // partial file would be parsed as a whole one.
    if (file.error() != QFileDevice::NoError) {
        if (error)
            error->message = file.errorString();
        return false;
    }
    return readFromData(data, typeName, error);
}

bool Document::readFromData(const QByteArray &, const QString &, DocumentError *error)
{
    if (error)
        error->message = localizedString("This kind of document cannot be read.");
    return false;
}

std::optional<QByteArray> Document::dataOfType(const QString &, DocumentError *error)
{
    if (error)
        error->message = localizedString("This kind of document cannot be saved.");
    return std::nullopt;
}

bool Document::writeToFile(const QString &path, const QString &typeName, DocumentError *error)
{
    // The bytes are produced before the target is opened, so a document that cannot be turned into
    // data leaves the file alone.
    const std::optional<QByteArray> data = dataOfType(typeName, error);
    if (!data)
        return false;
    // QSaveFile writes beside the target and renames only on commit; until then the old file
    // is untouched, and a failed write removes the temporary file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            error->message = file.errorString();
        return false;
    }
    if (file.write(*data) != data->size()) {
        if (error)
            error->message = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (error)
            error->message = file.errorString();
        return false;
    }
    return true;
}

void Document::showWindows()
{
    // The window is made on the first call; later calls only bring it forward. If makeWindow()
    // gives none, the next call tries again.
    if (!m_window) {
        m_window = makeWindow();
        if (!m_window)
            return;
        m_window->installEventFilter(this);
        // menuBarSpec() dereferences the controller, so it is called only when there is one.
        if (m_controller) {
            const MenuBarSpec menus = menuBarSpec();
            if (!menus.empty())
                installMenuBar(m_window, menus);
        }
        updateWindowTitle();
        windowDidLoad();
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

MenuBarSpec Document::menuBarSpec()
{
    return standardMenus(*m_controller, this);
}

void Document::updateWindowTitle()
{
    if (!m_window)
        return;
    // Qt replaces [*] with its modified mark when setWindowModified() is true, and with nothing
    // otherwise.
    m_window->setWindowTitle(windowTitle() + QStringLiteral("[*]"));
    m_window->setWindowModified(isDocumentEdited());
}

bool Document::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Close && !m_closing) {
        if (hasRunUnderWay()) {
            // The window stays until the runs have stopped; then the close comes back.
            event->ignore();
            closeAfterRuns();
            return true;
        }
        // The window's close box is the Close command: the document decides, and when it may go
        // the window closes with this very event (so the application sees its last window close).
        if (!canClose()) {
            event->ignore();
            return true;
        }
        m_closing = true;
        QMainWindow *window = m_window;
        // Cleared before removeDocument(), so that the destructor, should it run, does not delete
        // a window that is still handling its close event. deleteLater() puts the deletion off
        // until control is back in the event loop.
        m_window = nullptr;
        window->deleteLater();
        if (m_controller)
            m_controller->removeDocument(this);
        return false;
    }
    return QObject::eventFilter(watched, event);
}

// Prefers the document's own type if it can be written, then the controller's default writable
// type. The last resort is the current type, which may not be writable, so saveAs() checks again.
QString Document::saveTypeName() const
{
    if (m_controller) {
        const DocumentType *type = m_controller->types().type(m_fileType);
        if (type && type->isWritable())
            return type->name;
        if (const DocumentType *writable = m_controller->types().defaultWritableType())
            return writable->name;
    }
    return m_fileType;
}

void Document::showError(const QString &fallbackTitle, const DocumentError &error)
{
    // An error marked as reported is not shown a second time.
    if (error.reported || !m_controller)
        return;
    m_controller->prompts().showAlert(m_window, error.title.isEmpty() ? fallbackTitle : error.title,
                                      error.message);
}

bool Document::writeAndAdopt(const QString &path, const QString &typeName)
{
    DocumentError error;
    if (!writeToFile(path, typeName, &error)) {
        showError(localizedFormat("The document “%@” could not be saved as “%@”.", displayName(),
                                  QFileInfo(path).fileName()),
                  error);
        return false;
    }
    // Resolved only after the write, because canonicalFilePath() is empty for a file that does not
    // exist; the given path then stands in.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    m_fileType = typeName;
    setFilePath(canonical.isEmpty() ? path : canonical);
    updateChangeCount(Change::Cleared);
    if (m_controller)
        m_controller->noteRecentDocument(m_filePath);
    return true;
}

bool Document::save()
{
    const QString typeName = saveTypeName();
    // A type that can be read but not written makes saveTypeName() answer a different one. Asking
    // for a new path keeps the original from being overwritten in another format.
    if (isUntitled() || typeName != m_fileType)
        return saveAs();
    return writeAndAdopt(m_filePath, typeName);
}

bool Document::saveAs()
{
    if (!m_controller)
        return false;
    const DocumentType *type = m_controller->types().type(saveTypeName());
    if (!type || !type->isWritable()) {
        m_controller->prompts().showAlert(m_window,
                                          localizedFormat("The document “%@” could not be saved.", displayName()),
                                          localizedString("Documents of this kind cannot be saved."));
        return false;
    }
    QString path = m_controller->prompts().chooseSavePath(*this, *type);
    if (path.isEmpty())
        return false;
    const QString extension = type->defaultExtension();
    // A suffix the type does not know is kept as part of the name: "report.v2" with the default
    // extension "txt" becomes "report.v2.txt". This comes before the check for an open document,
    // which needs the final path.
    if (!extension.isEmpty() && !type->extensions.contains(QFileInfo(path).suffix()))
        path += QLatin1Char('.') + extension;
    if (Document *other = m_controller->documentForPath(path); other && other != this) {
        // Two documents on one file would overwrite each other's saves.
        m_controller->prompts().showAlert(
            m_window, localizedFormat("The document “%@” could not be saved as “%@”.", displayName(), QFileInfo(path).fileName()),
            localizedString("A document of that name is open. Close it first, or choose another name."));
        return false;
    }
    return writeAndAdopt(path, type->name);
}

bool Document::revertToSaved()
{
    if (isUntitled() || !m_controller)
        return false;
    if (!m_controller->prompts().confirmRevert(*this))
        return false;
    DocumentError error;
    if (!readFromFile(m_filePath, m_fileType, &error)) {
        showError(localizedFormat("The document “%@” could not be reverted.", displayName()), error);
        return false;
    }
    // Reached only after a successful read, so a failed revert leaves the change count as it was.
    // didRevert() comes last and finds the count already cleared.
    updateChangeCount(Change::Cleared);
    didRevert();
    return true;
}

bool Document::canClose()
{
    // Without a controller there is nobody to ask, so the document may close even with unsaved
    // changes.
    if (!isDocumentEdited() || !m_controller)
        return true;
    // Brings the document's window forward so the user can see which one the question is about;
    // the test keeps showWindows() from creating a window just for this.
    if (m_window)
        showWindows();
    switch (m_controller->prompts().askToSaveChanges(*this)) {
    case DocumentPrompts::SaveAnswer::Save:
        // A save that fails or is cancelled returns false and so stops the close as well.
        return save();
    case DocumentPrompts::SaveAnswer::DontSave:
        return true;
    case DocumentPrompts::SaveAnswer::Cancel:
        break;
    }
    return false;
}

bool Document::close()
{
    if (m_closing)
        return true;
    if (hasRunUnderWay()) {
        closeAfterRuns();
        // False means not closed yet: the close is taken up again by runsEndedForClose().
        return false;
    }
    if (!canClose())
        return false;
    // Set before window->close(), whose close event still passes through eventFilter(); with the
    // flag set the event goes through without a second question to the user.
    m_closing = true;
    if (m_window) {
        QMainWindow *window = m_window;
        m_window = nullptr;
        window->close();
        window->deleteLater();
    }
    if (m_controller)
        m_controller->removeDocument(this);
    return true;
}

bool Document::hasRunUnderWay() const
{
    return Worker::isBusy(this);
}

bool Document::isWaitingForRuns() const
{
    return m_closeAfterRuns || (m_controller && m_controller->isQuitPending());
}

void Document::closeAfterRuns()
{
    // Runs are cancelled on each call, but only the first call registers a callback, so repeated
    // close requests do not lead to several closes.
    cancelRuns();
    if (m_closeAfterRuns)
        return; // already waiting
    m_closeAfterRuns = true;
    // The document may be gone by the time the worker is idle, so the callback holds a QPointer
    // and checks it.
    QPointer<Document> self(this);
    Worker::whenIdle(this, [self] {
        if (self)
            self->runsEndedForClose();
    });
}

void Document::runsEndedForClose()
{
    m_closeAfterRuns = false;
    if (hasRunUnderWay()) {
        // A run queued behind the last one is starting: it is stopped too, and the close waits
        // for it. Looked at again from the event loop, so that a run whose worker is not yet
        // counted cannot make this spin.
        QPointer<Document> self(this);
        // Set again while waiting for the event loop, so that another close request in between
        // does not register its own callback. It is cleared just before closeAfterRuns(), which
        // would otherwise return early.
        m_closeAfterRuns = true;
        cancelRuns();
        MainThread::later([self] {
            if (!self)
                return;
            self->m_closeAfterRuns = false;
            self->closeAfterRuns();
        });
        return;
    }
    // The question about unsaved changes is put only now, with the runs over, and the user can
    // still cancel the close.
    close();
}

} // namespace kestora::platform
