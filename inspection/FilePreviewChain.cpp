/*
 * Finds a file's preview by asking a set of replaceable functions in turn and stopping at the
 * first picture. standardSources() binds those functions to the XMP decoder, the fork reader and
 * one platform renderer; previewOfFile() runs them and passes what it gets through
 * fittedIntoBox(). An unset function only drops its own step.
 */
#include "inspection/FilePreviewChain.h"

#include "inspection/EntryPreviewRenderer.h"
#include "platform/core/Paths.h"
#include "platform/preview/AIPreviewExtensions.h"
#include "platform/preview/PreviewFormat.h"
#include "platform/preview/PreviewRenderer.h"

#include <QFileInfo>

#include <memory>

FilePreviewChain FilePreviewChain::standard()
{
    return FilePreviewChain(standardSources());
}

FilePreviewChain::Sources FilePreviewChain::standardSources()
{
    // Both lambdas below hold this pointer, so the renderer lives as long as any copy of either
    // function.
    auto renderer = std::make_shared<kestora::platform::PreviewRenderer>();
    Sources sources;
    sources.xmpThumbnail = [](const QString &path) { return EntryPreviewRenderer::decodedXmpThumbnail(path); };
    sources.fileExists = [](const QString &path) { return QFileInfo(path).isFile(); };
    // A link's fork (or sidecar) is the one beside the file it leads to.
    sources.forkPicture = [](const QString &path) {
        return AIPreviewExtensions::previewPICTResourceAtPath(kestora::platform::paths::stringByResolvingSymlinksInPath(path));
    };
    sources.pictureImage = [renderer](const QByteArray &picture, const QSize &box) {
        return renderer->imageFromPICTResource(picture, box);
    };
    sources.fileImage = [renderer](const QString &path, const QSize &box) { return renderer->imageOfFile(path, box); };
    return sources;
}

QImage FilePreviewChain::previewOfFile(const QString &path) const
{
    if (path.isEmpty())
        return {};
    if (m_sources.xmpThumbnail) {
        const QImage thumbnail = m_sources.xmpThumbnail(path);
        if (!thumbnail.isNull())
            return fittedIntoBox(thumbnail);
    }
    // Checked only after the XMP step, so a thumbnail from there is used even when this test would
    // fail.
    if (m_sources.fileExists && !m_sources.fileExists(path))
        return {};
    if (m_sources.forkPicture && m_sources.pictureImage) {
        if (const std::optional<QByteArray> picture = m_sources.forkPicture(path)) {
            const QImage image = m_sources.pictureImage(*picture, kPreviewBox);
            // Picture data that can't be drawn doesn't end the search: the file itself is rendered
            // next.
            if (!image.isNull())
                return fittedIntoBox(image);
        }
    }
    if (!m_sources.fileImage)
        return {};
    return fittedIntoBox(m_sources.fileImage(path, kPreviewBox));
}

QImage FilePreviewChain::fittedIntoBox(QImage image, const QSize &box)
{
    if (image.isNull() || (image.width() <= box.width() && image.height() <= box.height()))
        return image;
    // fittedSize() has already settled both sides, so scaled() must take them as they are. One
    // side over the limit is enough to get here: 600 x 700 is scaled, 600 x 400 is not.
    return image.scaled(kestora::platform::fittedSize(image.size(), box), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}
