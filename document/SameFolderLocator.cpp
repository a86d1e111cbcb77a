/*
 * Gathers the missing images of document entries and points them at files of the same name in a
 * given folder. Callers first collect the images, then pass that list to
 * locateMissingImagesInDirectory, which changes the matching entries through repoint and returns
 * just those, so the caller knows what to refresh.
 */
#include "document/SameFolderLocator.h"


#include <QDir>
#include <QFileInfo>

namespace {

bool isMissingImage(const KSDocFileRef &entry)
{
    return entry && entry->docType() == KSDocTypeImage && !entry->exists();
}

QString folderOf(const QString &path)
{
    return QFileInfo(path).path();
}

QString lastComponent(const QString &path)
{
    return QFileInfo(path).fileName();
}

} // namespace

KSDocFileList SameFolderLocator::missingImagesOf(const KSDocFileRef &entry)
{
    KSDocFileList found;
    if (!entry)
        return found;
    if (isMissingImage(entry))
        found.push_back(entry);
    for (const KSDocFileRef &child : entry->allMissingChildrenOfDocType(KSDocTypeImage))
        found.push_back(child);
    return found;
}

KSDocFileList SameFolderLocator::allMissingImages(const KSDocFileList &docFiles)
{
    KSDocFileList found;
    for (const KSDocFileRef &document : docFiles) {
        const KSDocFileList own = missingImagesOf(document);
        found.insert(found.end(), own.begin(), own.end());
    }
    return found;
}

KSDocFileList SameFolderLocator::locateMissingImagesInDirectory(const KSDocFileList &missingImages,
                                                               const QString &newDirectory,
                                                               const QString &oldSourceDirectory, bool sameSource)
{
    KSDocFileList changed;
    // An empty path would make QDir look in the process's working directory.
    if (newDirectory.isEmpty())
        return changed;
    for (const KSDocFileRef &image : missingImages) {
        if (!image || !image->hasPath())
            continue;
        const QString path = image->path();
        // A null old folder switches this filter off even with sameSource set. Folders are
        // compared as text, so a trailing slash in oldSourceDirectory prevents a match.
        if (!oldSourceDirectory.isNull() && sameSource && folderOf(path) != oldSourceDirectory)
            continue;
        const QString name = lastComponent(path);
        if (name.isEmpty())
            continue;
        const QString candidate = QDir(newDirectory).filePath(name);
        // For "/old/a.eps" and the folder "/new" this tests "/new/a.eps". An entry already at the
        // candidate path is not reported as changed.
        if (candidate == path || !isRegularFile(candidate))
            continue;
        repoint(image, candidate);
        changed.push_back(image);
    }
    return changed;
}

void SameFolderLocator::repoint(const KSDocFileRef &entry, const QString &path)
{
    if (!entry || path.isEmpty())
        return;
    // The path must be set first: the next two calls bring the kind and the file information in
    // line with it.
    entry->setPath(path);
    entry->setDocType(entry->docType());
    entry->updateFileInfo();
}

bool SameFolderLocator::isRegularFile(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && info.isFile();
}
