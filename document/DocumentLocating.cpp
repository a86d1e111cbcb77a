/*
 * Connects a document with the locate sheet and the missing image locator: it gathers the images,
 * opens the sheet on them, and hands each path that comes back to the locator. The locator's own
 * questions and requests are passed on to the document, so no list of entries is kept here.
 */
#include "document/DocumentLocating.h"

#include "document/LocatePanel.h"
#include "document/MyDocument.h"

#include <QMainWindow>

void DocumentLocating::locateSelectedMissingImages()
{
    locateImagesInArray(MissingImageLocator::missingImagesOfSelection(m_document.selectedItems()));
}

void DocumentLocating::locateImagesInArray(const KSDocFileList &images)
{
    if (images.empty())
        return;
    // Parented to the document, so a sheet still up when the document goes goes with it.
    auto *controller = new LocateFileController(this, &m_document.defaults(), &m_document);
    controller->showWithDocFiles(images, m_document.window());
}

bool DocumentLocating::locateFileControllerPathCouldNotBeSet(LocateFileController &, const QString &path,
                                                             const KSDocFileRef &entry)
{
    // True means failure: only a refused path gives it, and every other outcome counts as a path
    // that was set.
    return m_locator.setNewPath(path, entry) == MissingImageLocator::Outcome::Refused;
}

KSDocFileList DocumentLocating::docFiles() const
{
    return m_document.docFiles();
}

KSDocFileRef DocumentLocating::currDocFile() const
{
    return m_document.currDocFile();
}

void DocumentLocating::updateDrawer()
{
    // The request is met by refreshing the window through the document, not by addressing the
    // drawer directly.
    m_document.refreshWindow();
}

void DocumentLocating::updateUI()
{
    m_document.updateUI();
}

void DocumentLocating::updateCollectionFiles()
{
    m_document.updateCollectionFiles();
}

bool DocumentLocating::confirm(const QString &title, const QString &message, const QString &defaultButton,
                               const QString &alternateButton)
{
    return m_document.prompts().confirm(m_document.window(), title, message, defaultButton, alternateButton);
}

MissingImageLocator::FolderSearchAnswer DocumentLocating::runLocatePanel()
{
    LocatePanel panel(m_document.window());
    panel.setWindowModality(Qt::WindowModal);
    const int code = panel.exec();
    // The choice is read after the panel has closed but while it still exists, and is returned
    // with every result code.
    return {code, panel.sameSourceOnly()};
}
