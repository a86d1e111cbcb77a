/*
 * Keeps the two installed services in process-wide atomic pointers: a load during an install sees
 * the old or the new one, and replacing a service does not delete it.
 */
#include "model/KSDocFileServices.h"

#include <atomic>

namespace {
std::atomic<KSImageProvider *> g_imageProvider{nullptr};
std::atomic<KSPreviewRenderer *> g_previewRenderer{nullptr};
} // namespace

namespace KSDocFileServices {

void setImageProvider(KSImageProvider *provider)
{
    g_imageProvider.store(provider);
}

KSImageProvider *imageProvider()
{
    return g_imageProvider.load();
}

void setPreviewRenderer(KSPreviewRenderer *renderer)
{
    g_previewRenderer.store(renderer);
}

KSPreviewRenderer *previewRenderer()
{
    return g_previewRenderer.load();
}

} // namespace KSDocFileServices
