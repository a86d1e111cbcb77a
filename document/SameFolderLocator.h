#pragma once

// Looking for missing images in one folder: each missing image whose file name is a regular file
// in the folder is re-pointed there (path, kind re-derived from the new file, file information).
// The scan runs it over the scanned document's own images in that document's folder; the locate
// sheet runs it, after the user found one image, over the collection's missing images.
//
// Only regular files are taken (symbolic links to them count): a folder of the image's name
// would make the collect copy a whole tree in place of the image.
//
// Main thread: it changes entries of the document tree.

#include "model/KSDocFile.h"

#include <QString>

class SameFolderLocator {
public:
    // _allMissingImages: for each document in order, the document itself when it is a missing
    // image, then its missing descendant images in tree order. Empty when there are none.
    static KSDocFileList allMissingImages(const KSDocFileList &docFiles);
    // The missing images of one entry's subtree (the entry first when it is one).
    static KSDocFileList missingImagesOf(const KSDocFileRef &entry);

    // locateOtherMissingImagesInDirectory:oldSourceDirectory:locateSameSourceImages: over the
    // given images (gathered once by the caller). With an old folder and sameSource, only images
    // whose folder is exactly the old folder are tried. Answers the re-pointed entries, in order.
    static KSDocFileList locateMissingImagesInDirectory(const KSDocFileList &missingImages, const QString &newDirectory,
                                                       const QString &oldSourceDirectory, bool sameSource);

    // Re-points one entry at path: setPath, setDocType (its own kind, the subkind from the new
    // file), updateFileInfo.
    static void repoint(const KSDocFileRef &entry, const QString &path);

    // Whether path names a regular file (symbolic links followed).
    static bool isRegularFile(const QString &path);
};
