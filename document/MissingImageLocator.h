#pragma once

// The document's side of finding moved images: re-pointing the entry the user located (asking
// first when the chosen file has another name), then offering to look in the same folder for
// the other missing images of the collection.
//
// Main thread: it changes entries of the document tree. What it needs of the document (the
// entries, the drawer, the refreshes and the questions) comes through a Host, so that the rules
// run headless.

#include "model/KSDocFile.h"

#include <QString>

class MissingImageLocator {
public:
    // The locate panel's answer: the code of the button (1 = search the folder) and its check box.
    struct FolderSearchAnswer {
        int code = 0;
        bool sameSourceOnly = true;
    };

    class Host {
    public:
        virtual ~Host();
        virtual KSDocFileList docFiles() const = 0;
        virtual KSDocFileRef currDocFile() const = 0;
        virtual void updateDrawer() = 0;
        virtual void updateUI() = 0;
        virtual void updateCollectionFiles() = 0;
        // The different-name alert: true for its default button ("Yes").
        virtual bool confirm(const QString &title, const QString &message, const QString &defaultButton,
                             const QString &alternateButton) = 0;
        virtual FolderSearchAnswer runLocatePanel() = 0;
    };

    explicit MissingImageLocator(Host &host) : m_host(host) {}

    // _allMissingImages.
    KSDocFileList allMissingImages() const;
    // locateSelectedMissingImages:'s list: for each selected entry, itself when a missing image,
    // then its missing descendant images (an image selected with its document comes twice).
    static KSDocFileList missingImagesOfSelection(const KSDocFileList &selected);

    enum class Outcome {
        Set,       // the entry now points at the path
        Declined,  // the user answered "No" to the different-name alert; nothing changed
        Refused,   // nothing to set, or the path is not a regular file; nothing changed
    };
    // setNewPath:forDocFile:forImages:.
    Outcome setNewPath(const QString &path, const KSDocFileRef &entry);

    // locateOtherMissingImagesInDirectory:oldSourceDirectory:locateSameSourceImages: over the
    // collection's missing images; refreshes the window when something was re-pointed.
    KSDocFileList locateOtherMissingImagesInDirectory(const QString &newDirectory, const QString &oldDirectory,
                                                      bool sameSourceOnly);

    // The alert's texts, in the system's own words.
    static QString differentNameTitle();
    static QString differentNameMessage();

private:
    Host &m_host;
};
