#pragma once

// The preview of a document or image file, from the first source that gives a picture: the
// document's XMP thumbnail, then the 'PICT' 256 (else 128) resource of its resource fork, then a
// rendering of the file itself. Every picture is fitted into 615 x 615 pixels; raster images are
// never enlarged. A missing file, or one that gives no picture, has no preview (a null image).
//
// The sources are injectable, so the order can be shown without real files. Safe to call from
// any thread when its sources are.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

class FilePreviewChain {
public:
    static constexpr QSize kPreviewBox{615, 615};

    struct Sources {
        // The decoded first XMP thumbnail; null when the document has none.
        std::function<QImage(const QString &path)> xmpThumbnail;
        // Whether the path leads to a file at all (no reference, no fork, no rendering).
        std::function<bool(const QString &path)> fileExists;
        // The bytes of the preview 'PICT' resource of the file's fork.
        std::function<std::optional<QByteArray>(const QString &path)> forkPicture;
        // The image of 'PICT' resource bytes, fitted into the box.
        std::function<QImage(const QByteArray &picture, const QSize &box)> pictureImage;
        // The file rendered into the box.
        std::function<QImage(const QString &path, const QSize &box)> fileImage;
    };

    // The chain over the XMP reader, the file's resource fork and the platform renderers.
    static FilePreviewChain standard();
    static Sources standardSources();

    explicit FilePreviewChain(Sources sources) : m_sources(std::move(sources)) {}

    QImage previewOfFile(const QString &path) const;

    // image made smaller to fit the box when it is larger, else unchanged.
    static QImage fittedIntoBox(QImage image, const QSize &box = kPreviewBox);

private:
    Sources m_sources;
};
