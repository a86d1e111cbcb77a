/*
 * Points a missing image's entry at the file the user chose, then offers that file's folder for
 * the other missing images. Everything that can refuse or decline runs before the entry is
 * touched, so those outcomes leave it unchanged. The list of missing images is asked of the host
 * afresh for each step, never kept here.
 */
#include "document/MissingImageLocator.h"

#include "document/SameFolderLocator.h"
#include "platform/core/Localization.h"

#include <QDir>
#include <QFileInfo>

using kestora::platform::localizedString;

MissingImageLocator::Host::~Host() = default;

KSDocFileList MissingImageLocator::allMissingImages() const
{
    return SameFolderLocator::allMissingImages(m_host.docFiles());
}

KSDocFileList MissingImageLocator::missingImagesOfSelection(const KSDocFileList &selected)
{
    return SameFolderLocator::allMissingImages(selected);
}

QString MissingImageLocator::differentNameTitle()
{
    return localizedString(
        "The file you've specified has a different name than the original. Do you wish to continue?");
}

QString MissingImageLocator::differentNameMessage()
{
    return localizedString("This could mean you have selected the incorrect file or Kestora has simply interpereted "
                           "the name incorrectly. This cannot be undone.");
}

MissingImageLocator::Outcome MissingImageLocator::setNewPath(const QString &path, const KSDocFileRef &entry)
{
    // A folder of the image's name would make the collect copy a whole tree in its place.
    if (path.isEmpty() || !entry || !SameFolderLocator::isRegularFile(path))
        return Outcome::Refused;
    // Both folders are taken before the re-pointing, which replaces the entry's path. With an
    // entry at /a/x.eps and /b/x.eps chosen, the new folder is /b and the old one /a.
    const QString newDirectory = QFileInfo(path).path();
    const QString oldDirectory = QFileInfo(entry->path()).path();
    // The comparison is case-sensitive: choosing logo.eps for Logo.eps asks too.
    if (QFileInfo(entry->path()).fileName() != QFileInfo(path).fileName()
        && !m_host.confirm(differentNameTitle(), differentNameMessage(), localizedString("Yes"),
                           localizedString("No")))
        return Outcome::Declined;

    SameFolderLocator::repoint(entry, path);
    if (entry == m_host.currDocFile()) {
        entry->updateStatusLevel();
        entry->setStatusLevel(entry->statusLevel(), true);
        m_host.updateDrawer();
    }

    const KSDocFileList missing = allMissingImages();
    // The panel comes up only if the new folder holds a file named like at least one image still
    // missing. An empty name is skipped because it would turn the joined path into the folder
    // itself.
    const bool anyInNewFolder = std::any_of(missing.begin(), missing.end(), [&newDirectory](const KSDocFileRef &image) {
        const QString name = QFileInfo(image->path()).fileName();
        return !name.isEmpty() && SameFolderLocator::isRegularFile(QDir(newDirectory).filePath(name));
    });
    if (anyInNewFolder) {
        const FolderSearchAnswer answer = m_host.runLocatePanel();
        if (answer.code == 1)
            locateOtherMissingImagesInDirectory(newDirectory, oldDirectory, answer.sameSourceOnly);
    }
    // Needed even when the folder search has refreshed already: that search may be declined or
    // change nothing, while this entry has changed.
    m_host.updateUI();
    m_host.updateCollectionFiles();
    return Outcome::Set;
}

KSDocFileList MissingImageLocator::locateOtherMissingImagesInDirectory(const QString &newDirectory,
                                                                       const QString &oldDirectory,
                                                                       bool sameSourceOnly)
{
    const KSDocFileList changed = SameFolderLocator::locateMissingImagesInDirectory(
        allMissingImages(), newDirectory, oldDirectory, sameSourceOnly);
    if (changed.empty())
        return changed;
    // The drawer is refreshed only when the entry it shows was among those re-pointed.
    const KSDocFileRef current = m_host.currDocFile();
    if (current && std::find(changed.begin(), changed.end(), current) != changed.end())
        m_host.updateDrawer();
    m_host.updateUI();
    m_host.updateCollectionFiles();
    return changed;
}
