/*
 * Draws page one of a PDF through poppler, from a path or from bytes in memory. Both entry points
 * silence poppler's messages first, then load a document and hand its ownership to
 * renderFirstPage(), which checks it, picks a pixel size with fittedSize() and renders. A failed
 * check gives a null image.
 */
#include "platform/preview/PdfRenderer.h"

#include "platform/preview/PreviewFormat.h"

#include <poppler-qt6.h>

#include <memory>
#include <mutex>

namespace kestora::platform::PdfRenderer {

namespace {

void silenceParserMessagesOnce()
{
    // A damaged file makes poppler report every fault it steps over; the caller only needs to
    // know that no picture came of it.
    static std::once_flag once;
    std::call_once(once, [] { Poppler::setDebugErrorFunction([](const QString &, const QVariant &) {}, QVariant()); });
}

QImage renderFirstPage(std::unique_ptr<Poppler::Document> document, const QSize &box)
{
    if (!document || document->isLocked() || document->numPages() < 1)
        return {};
    document->setRenderHint(Poppler::Document::Antialiasing);
    document->setRenderHint(Poppler::Document::TextAntialiasing);
    const std::unique_ptr<Poppler::Page> page = document->page(0);
    if (!page)
        return {};
    const QSizeF points = page->pageSizeF();
    // Written as negated comparisons so that a NaN side is refused along with zero and negative
    // ones.
    if (!(points.width() > 0) || !(points.height() > 0))
        return {};
    const QSize natural(qMax(1, qRound(points.width())), qMax(1, qRound(points.height())));
    const QSize target = fittedSize(natural, box);
    if (target.isEmpty())
        return {};
    // Each axis gets its own resolution because target is in whole pixels: 595 x 842 points in a
    // 100 x 100 box give 70 x 100, so about 8.47 across and 8.55 down.
    const double xDpi = 72.0 * target.width() / points.width();
    const double yDpi = 72.0 * target.height() / points.height();
    QImage image = page->renderToImage(xDpi, yDpi, 0, 0, target.width(), target.height());
    return image;
}

} // namespace

QImage renderFile(const QString &path, const QSize &box)
{
    silenceParserMessagesOnce();
    return renderFirstPage(Poppler::Document::load(path), box);
}

QImage renderData(const QByteArray &bytes, const QSize &box)
{
    if (bytes.isEmpty())
        return {};
    silenceParserMessagesOnce();
    return renderFirstPage(Poppler::Document::loadFromData(bytes), box);
}

} // namespace kestora::platform::PdfRenderer
