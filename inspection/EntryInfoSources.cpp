#include "inspection/EntryInfoSources.h"

#include "inspection/FilePreviewChain.h"
#include "inspection/FontSampleRenderer.h"
#include "inspection/VDFontInfo.h"
#include "inspection/VDImageInfo.h"

#include <memory>

KSDocFileInfoSources withDefaultInfoSources(KSDocFileInfoSources given)
{
    if (!given.fontInfo) {
        given.fontInfo = [](const QString &fontName) -> std::optional<KSInfoDictionary> {
            const std::optional<QVariantMap> names = VDFontInfo::infoWithFontName(fontName);
            if (!names)
                return std::nullopt;
            return KSInfoDictionary::fromMap(*names, VDFontInfo::nameKeys());
        };
    }
    if (!given.fileInfo)
        given.fileInfo = [](const QString &path) { return VDImageInfo::infoWithPath(path); };
    if (!given.fontSample) {
        // The application font is read here, on the main thread; the font registry only when a
        // sample is first drawn, so that making the manager (with the first window) neither
        // loads every installed font nor misses a registry set up after it.
        const std::optional<QFont> noPreviewFont = FontSampleRenderer::boldApplicationFont();
        given.fontSample = [noPreviewFont](const QString &fontName) {
            return FontSampleRenderer(kestora::platform::FontRegistry::shared(), noPreviewFont).render(fontName);
        };
    }
    if (!given.filePreview) {
        auto chain = std::make_shared<const FilePreviewChain>(FilePreviewChain::standard());
        given.filePreview = [chain](const QString &path) { return chain->previewOfFile(path); };
    }
    return given;
}
