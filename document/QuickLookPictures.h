#pragma once

// The preview panel's pictures for one window's controller: the previews of the entries'
// records (an image, the first page of a PDF or Illustrator document, an EPS file, a font's
// sample), made on the record manager's pool, fitted to the panel there, and for anything
// without one the file's icon. Answers reach the panel on the main thread; a stale one is
// dropped by the panel.

#include "document/EntryPreviewRequests.h"
#include "model/KSDocFile.h"
#include "widgets/KSPreviewPanel.h"

#include <QImage>
#include <QSize>
#include <QUrl>

#include <functional>

class KSDocFileInfoManager;

class QuickLookPictures : public KSPreviewPanelPictureSource {
public:
    // The entry the panel's item stands for; null: the item is taken as an image file.
    using EntryOf = std::function<KSDocFileRef(const QUrl &item)>;

    explicit QuickLookPictures(EntryOf entryOf = {}, KSDocFileInfoManager *manager = nullptr);

    void previewPanelWantsPicture(KSPreviewPanel &panel, quint64 request, const QUrl &item, const QSize &size) override;

    // The preview fitted into size (never enlarged), on white where it is see-through (a font's
    // sample is black letters on nothing).
    static QImage fitted(const QImage &preview, const QSize &size);

private:
    EntryOf m_entryOf;
    EntryPreviewRequests m_requests;
};
