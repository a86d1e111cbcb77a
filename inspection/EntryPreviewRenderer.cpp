/*
 * Answers preview requests by handing them to the preview chain or the platform renderer, and
 * supplies the chain's XMP step. That step, decodedXmpThumbnail(), is static and uses neither
 * member, so the chain can call it without an EntryPreviewRenderer.
 */
#include "inspection/EntryPreviewRenderer.h"

#include "inspection/StreamDecoders.h"
#include "inspection/VDXMPReader.h"
#include "inspection/XmpInfoKeys.h"
#include "platform/preview/AIPreviewExtensions.h"

EntryPreviewRenderer::EntryPreviewRenderer() : m_chain(FilePreviewChain::standard()) {}

QImage EntryPreviewRenderer::previewOfFile(const QString &path)
{
    return m_chain.previewOfFile(path);
}

QImage EntryPreviewRenderer::decodedXmpThumbnail(const QString &path)
{
    const std::shared_ptr<VDXMPReader> reader = VDXMPReader::sharedReader();
    if (!reader)
        return {};
    const std::optional<QVariantMap> info = reader->infoAtPath(path);
    if (!info)
        return {};
    // A missing key gives an invalid variant, whose list is empty, so the next check covers both
    // no entry and no thumbnails.
    const QVariantList thumbnails = info->value(VDXMPThumbnailsKey).toList();
    if (thumbnails.isEmpty())
        return {};
    // The toolkit keeps the thumbnail as base64 text; the first one is the document's own.
    const QByteArray text = thumbnails.first().toMap().value(VDXMPThumbnailImageKey).toString().toLatin1();
    if (text.isEmpty())
        return {};
    // The view points into text without copying it, so text has to stay alive and unchanged during
    // the decoding.
    const std::string bytes = DecodingExtensions::dataWithBase64String(std::string_view(text.constData(), size_t(text.size())));
    return AIPreviewExtensions::imageWithData(QByteArray(bytes.data(), qsizetype(bytes.size())));
}

QImage EntryPreviewRenderer::thumbnail(const QString &path, const QSize &size)
{
    return m_renderer.thumbnail(path, size);
}
