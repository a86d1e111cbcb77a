/*
 * Asks the document framework's questions with blocking Qt dialogs and turns each outcome into a
 * plain value. Every method builds its dialog on the stack, ties it to a window when there is one,
 * runs exec() and then reads any result, so nothing is kept between calls. Dismissing a question
 * or a file panel gives Cancel, false or an empty result. Nothing is saved, reverted or opened
 * here; acting on the answer is left to the caller.
 */
#include "platform/ui/DocumentPrompts.h"

#include "platform/core/Localization.h"
#include "platform/ui/Document.h"
#include "platform/ui/DocumentTypes.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>

namespace kestora::platform {

DocumentPrompts::~DocumentPrompts() = default;

namespace {

// A message box that belongs to parent's window (window-modal, the stand-in for a sheet).
void prepareBox(QMessageBox &box, QWidget *parent)
{
    // Without a parent there is no single window to block; the modality stays unset and exec()
    // makes the box block the whole application.
    if (parent)
        box.setWindowModality(Qt::WindowModal);
}

} // namespace

DocumentPrompts::SaveAnswer DialogPrompts::askToSaveChanges(Document &document)
{
    QMessageBox box(QMessageBox::Warning, QString(),
                    localizedFormat("Do you want to save the changes you made in the document “%@”?",
                                    document.displayName()),
                    QMessageBox::NoButton, document.window());
    box.setInformativeText(localizedString("Your changes will be lost if you don't save them."));
    QPushButton *save = box.addButton(localizedString("Save"), QMessageBox::AcceptRole);
    QPushButton *cancel = box.addButton(localizedString("Cancel"), QMessageBox::RejectRole);
    QPushButton *dontSave = box.addButton(localizedString("Don't Save"), QMessageBox::DestructiveRole);
    // The default and escape buttons are the two that lose nothing, so a hasty Return or Escape
    // does not discard the changes.
    box.setDefaultButton(save);
    box.setEscapeButton(cancel);
    prepareBox(box, document.window());
    box.exec();
    if (box.clickedButton() == save)
        return SaveAnswer::Save;
    if (box.clickedButton() == dontSave)
        return SaveAnswer::DontSave;
    // Whatever is not a click on Save or Don't Save counts as Cancel, so an unclear end is not
    // taken as leave to drop changes.
    return SaveAnswer::Cancel;
}

bool DialogPrompts::confirmRevert(Document &document)
{
    QMessageBox box(QMessageBox::Warning, QString(),
                    localizedFormat("Do you want to revert to the most recently saved version of the document “%@”?",
                                    document.displayName()),
                    QMessageBox::NoButton, document.window());
    box.setInformativeText(localizedString("Your current changes will be lost."));
    QPushButton *revert = box.addButton(localizedString("Revert"), QMessageBox::AcceptRole);
    QPushButton *cancel = box.addButton(localizedString("Cancel"), QMessageBox::RejectRole);
    // Unlike in askToSaveChanges, the default button here discards the changes: Return confirms
    // the revert, Escape keeps the edits.
    box.setDefaultButton(revert);
    box.setEscapeButton(cancel);
    prepareBox(box, document.window());
    box.exec();
    return box.clickedButton() == revert;
}

QString DialogPrompts::chooseSavePath(Document &document, const DocumentType &type)
{
    QFileDialog dialog(document.window());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(type.fileDialogFilter());
    dialog.setDefaultSuffix(type.defaultExtension());
    // An untitled document has no path yet, so its display name is proposed in the home folder;
    // any other proposes its present path.
    if (document.isUntitled()) {
        dialog.setDirectory(QDir::homePath());
        dialog.selectFile(document.displayName());
    } else {
        dialog.selectFile(document.filePath());
    }
    if (document.window())
        dialog.setWindowModality(Qt::WindowModal);
    // The emptiness check guards constFirst() below, which must not be called on an empty list.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

QStringList DialogPrompts::chooseFilesToOpen(QWidget *parent, const QStringList &filters)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    if (parent)
        dialog.setWindowModality(Qt::WindowModal);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

void DialogPrompts::showAlert(QWidget *parent, const QString &title, const QString &message)
{
    QMessageBox box(QMessageBox::Warning, QString(), title, QMessageBox::NoButton, parent);
    box.setInformativeText(message);
    box.addButton(localizedString("OK"), QMessageBox::AcceptRole);
    prepareBox(box, parent);
    box.exec();
}

} // namespace kestora::platform
