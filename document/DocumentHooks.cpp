/*
 * Supplies the default behaviour behind the document's hooks, font look-ups and prompts. Most
 * defaults pass the call straight on: to the document itself, the shared preview controller, the
 * font functions or the desktop's Workspace. MyDocumentDialogPrompts adds the message boxes and
 * the open panel, each built on the stack, run with exec() and read once it returns, so the caller
 * waits while events go on being handled. These classes keep no state between calls.
 */
#include "document/DocumentHooks.h"

#include "document/KSQLController.h"
#include "document/MyDocument.h"
#include "inspection/VDDocumentScanner.h"
#include "platform/core/Bundle.h"
#include "platform/core/MainThread.h"
#include "platform/ui/Workspace.h"

#include <QApplication>

#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>

#include <memory>

MyDocumentHooks::~MyDocumentHooks() = default;

void MyDocumentHooks::scanDocumentsInArray(MyDocument &document, const KSDocFileList &docFiles)
{
    // Until the scanner is plugged in, the request is remembered on the entries themselves.
    for (const KSDocFileRef &docFile : docFiles) {
        // The flag goes first, so that updateStatusLevel() already sees it when it works out the
        // level.
        docFile->setNeedsScan(true);
        docFile->updateStatusLevel();
    }
    // The window may be touched only on the main thread. A worker waits for the refresh to finish,
    // which also keeps the captured reference to the document valid while it runs.
    if (kestora::platform::MainThread::isMainThread())
        document.refreshWindow();
    else
        kestora::platform::MainThread::runAndWait([&document] { document.refreshWindow(); });
}

void MyDocumentHooks::updateCollectionFiles(MyDocument &document)
{
    // Status levels are not stored in collection files: the rebuild works them out from the
    // entries as they are now (a missing file shows as missing, not ready).
    document.rebuildCollectionTree();
}

// Empty by default: a document whose hooks add nothing to the toolbar needs no override.
void MyDocumentHooks::initToolbar(MyDocument &) {}

void MyDocumentHooks::setImageFlowVisible(MyDocument &document, bool visible, bool animated)
{
    document.setImageFlowVisible(visible, animated);
}

void MyDocumentHooks::hideImageFlow(MyDocument &document)
{
    document.hideImageFlow();
}

bool MyDocumentHooks::imageFlowIsVisible(const MyDocument &document) const
{
    return document.imageFlowIsVisible();
}

bool MyDocumentHooks::quickLookIsAvailable() const
{
    // Having no controller counts as having no previews.
    KSQLController *controller = KSQLController::sharedController();
    return controller && controller->quickLookIsAvailable();
}

bool MyDocumentHooks::applicationIsActive() const
{
    // The hidden, inactive and suspended states all count as not being in front.
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

MyDocumentFontLookup::~MyDocumentFontLookup() = default;

QString MyDocumentFontLookup::fontFilePathForName(const QString &name) const
{
    return VDQNFontFilePathForName(name);
}

QString MyDocumentFontLookup::outlineFontFilePathForName(const QString &name) const
{
    return VDQNOutlineFontFilePathForName(name);
}

int32_t MyDocumentFontLookup::subTypeForFontName(const QString &name) const
{
    return VDQNSubTypeForFontName(name);
}

MyDocumentPrompts::~MyDocumentPrompts() = default;

// The details are dropped here, so a subclass that implements only showAlert() still shows the
// title and message.
void MyDocumentPrompts::showAlertWithDetails(QWidget *window, const QString &title, const QString &message,
                                             const QString &)
{
    showAlert(window, title, message);
}

QString MyDocumentPrompts::chooseCollectDestination(QWidget *window, const QString &prompt, const QString &title,
                                                    const QString &proposedName)
{
    QFileDialog panel(window, title);
    panel.setAcceptMode(QFileDialog::AcceptSave);
    // AnyFile accepts a name that doesn't exist yet, which is needed because the folder is still
    // to be made.
    panel.setFileMode(QFileDialog::AnyFile);
    // The collect refuses a folder that exists; the panel need not ask about replacing it.
    panel.setOption(QFileDialog::DontConfirmOverwrite);
    panel.setLabelText(QFileDialog::Accept, prompt);
    panel.selectFile(proposedName);
    // Modality has to be set before exec() shows the panel. Without a window, exec() makes it
    // modal to the whole application.
    if (window)
        panel.setWindowModality(Qt::WindowModal);
    // Cancel and an empty selection both end as an empty string, so the caller has one case to
    // test.
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty())
        return QString();
    return panel.selectedFiles().constFirst();
}

bool MyDocumentPrompts::revealFolder(const QString &path)
{
    // Revealing shows the new folder selected in its parent, as the Finder does, rather than
    // opening it.
    return kestora::platform::Workspace::revealInFileManager(path);
}

bool MyDocumentPrompts::revealFile(const QString &path)
{
    return kestora::platform::Workspace::revealInFileManager(path);
}

// The result is passed back rather than handled here: openInEditor() in DocumentCommands beeps on
// false.
bool MyDocumentPrompts::openFile(const QString &path)
{
    return kestora::platform::Workspace::openFile(path);
}

void MyDocumentPrompts::beep()
{
    QApplication::beep();
}

namespace {

// The window title of every alert: the application's name, as the desktop's own alerts have it
// (the alert's title is its text, above the message).
QString alertWindowTitle()
{
    // The bundle's name comes first; Qt's display name steps in only when that is empty.
    const QString name = kestora::platform::Bundle::main().name();
    return name.isEmpty() ? QGuiApplication::applicationDisplayName() : name;
}

} // namespace

void MyDocumentDialogPrompts::showAlert(QWidget *window, const QString &title, const QString &message)
{
    QMessageBox box(QMessageBox::Information, alertWindowTitle(), title, QMessageBox::Ok, window);
    box.setInformativeText(message);
    if (window)
        box.setWindowModality(Qt::WindowModal);
    box.exec();
}

void MyDocumentDialogPrompts::showAlertWithDetails(QWidget *window, const QString &title, const QString &message,
                                                   const QString &details)
{
    QMessageBox box(QMessageBox::Information, title, title, QMessageBox::Ok, window);
    box.setInformativeText(message);
    // With a text set, QMessageBox adds the button that unfolds it; an empty text adds none.
    box.setDetailedText(details);
    if (window)
        box.setWindowModality(Qt::WindowModal);
    box.exec();
}

bool MyDocumentDialogPrompts::confirm(QWidget *window, const QString &title, const QString &message,
                                      const QString &defaultButton, const QString &alternateButton)
{
    // NoButton leaves out the standard buttons, so the box holds just the two added below with the
    // caller's own labels.
    QMessageBox box(QMessageBox::Critical, alertWindowTitle(), title, QMessageBox::NoButton, window);
    box.setInformativeText(message);
    QPushButton *yes = box.addButton(defaultButton, QMessageBox::AcceptRole);
    box.addButton(alternateButton, QMessageBox::RejectRole);
    box.setDefaultButton(yes);
    if (window)
        box.setWindowModality(Qt::WindowModal);
    box.exec();
    // Escape presses the one button with the reject role, so dismissing the box counts as a
    // refusal. Only the default button gives true.
    return box.clickedButton() == yes;
}

namespace {

// "ai" as "*.[aA][iI]": the panel matches extensions whatever their case.
QString caseInsensitivePattern(const QString &extension)
{
    QString pattern = QStringLiteral("*.");
    // Letters become a pair in brackets and other characters stay as they are: "mp3" gives
    // "*.[mM][pP]3".
    for (const QChar c : extension) {
        if (c.isLetter())
            pattern += QLatin1Char('[') + c.toLower() + c.toUpper() + QLatin1Char(']');
        else
            pattern += c;
    }
    return pattern;
}

} // namespace

QStringList MyDocumentDialogPrompts::chooseDocuments(QWidget *window, const QString &prompt, const QStringList &types)
{
    QStringList patterns;
    for (const QString &type : types) {
        if (type.startsWith(u'\''))
            continue; // HFS codes: such files are told apart after choosing
        const QString pattern = caseInsensitivePattern(type);
        // Compared after the conversion, so "PDF" and "pdf" both give "*.[pP][dD][fF]" and are
        // listed once.
        if (!patterns.contains(pattern))
            patterns.append(pattern);
    }
    QFileDialog dialog(window);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setLabelText(QFileDialog::Accept, prompt);
    dialog.setNameFilters({QFileDialog::tr("Documents (%1)").arg(patterns.join(u' ')), QFileDialog::tr("All Files (*)")});
    if (window)
        dialog.setWindowModality(Qt::WindowModal);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    QStringList chosen;
    // The "All Files" filter lets the user pick anything, so the choice is checked again against
    // the full types, quoted codes included. Files that don't match are left out without a
    // message; if none match, the list is empty, just as on Cancel.
    for (const QString &path : dialog.selectedFiles()) {
        if (MyDocument::fileMatchesDocTypes(path, types))
            chosen.append(path);
    }
    return chosen;
}
