#pragma once

// A collection document's locating of missing images: it opens the locate sheet for the chosen
// images, takes the paths the sheet hands back, and asks through the document's own prompts and
// panels.

#include "document/LocateFileController.h"
#include "document/MissingImageLocator.h"

class MyDocument;

class DocumentLocating : public MissingImageLocator::Host, public LocateFileController::Delegate {
public:
    explicit DocumentLocating(MyDocument &document) : m_document(document), m_locator(*this) {}

    // locateSelectedMissingImages:.
    void locateSelectedMissingImages();
    // locateImagesInArray:: nothing for an empty list; otherwise a new sheet over the window.
    void locateImagesInArray(const KSDocFileList &images);
    MissingImageLocator &locator() { return m_locator; }

    bool locateFileControllerPathCouldNotBeSet(LocateFileController &controller, const QString &path,
                                               const KSDocFileRef &entry) override;

    KSDocFileList docFiles() const override;
    KSDocFileRef currDocFile() const override;
    void updateDrawer() override;
    void updateUI() override;
    void updateCollectionFiles() override;
    bool confirm(const QString &title, const QString &message, const QString &defaultButton,
                 const QString &alternateButton) override;
    MissingImageLocator::FolderSearchAnswer runLocatePanel() override;

private:
    MyDocument &m_document;
    MissingImageLocator m_locator;
};
