// kestora-bench-coverflow N
//     Writes N one-page PDF documents to a temporary folder, shows them as a collection's cover
//     flow at the window's stage size (1,200 by 204 pixels) on the offscreen platform, loads the
//     previews of all of them through the entry records (stepping the selection across the list
//     until every preview has come), then times frames while the selection moves across the
//     whole list, one item every four frames, the glide driven by a clock stepped at 60 Hz. Each
//     frame is the glide's step and the strip drawn into an image. Prints:
//       frames:          frames drawn while timing;
//       median-frame-ms: the median time of a frame;
//       p99-frame-ms:    the 99th percentile (a frame has 16.7 ms at 60 frames a second).

#include "document/DocumentImageFlow.h"
#include "document/ImageFlowPreviews.h"
#include "inspection/EntryPreviewRenderer.h"
#include "model/KSDocFileServices.h"
#include "widgets/KSImageFlowView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

class SteppedClock : public KSImageFlowClock {
public:
    qint64 milliseconds() const override { return qint64(now); }
    double now = 0;
};

// A page with a coloured panel and its number, so every preview differs.
bool writePdf(const QString &path, int index)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A6));
    writer.setResolution(72);
    QPainter p(&writer);
    if (!p.isActive())
        return false;
    const QRect page(0, 0, writer.width(), writer.height());
    p.fillRect(page, Qt::white);
    p.fillRect(page.adjusted(20, 20, -20, -120), QColor::fromHsv((index * 37) % 360, 160, 220));
    QFont font = p.font();
    font.setPixelSize(48);
    p.setFont(font);
    p.drawText(page.adjusted(20, page.height() - 110, -20, -20), Qt::AlignCenter, QString::number(index + 1));
    return p.end();
}

// Processes events until the view holds previews for every item it wants now.
void waitForPreviews(KSImageFlowView &view, DocumentImageFlow &flow)
{
    const auto [first, last] = view.wantedRange();
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        bool all = true;
        for (qint64 i = first; i <= last && all; ++i) {
            const KSDocFileRef entry = flow.itemAtIndex(i);
            all = entry && view.hasPreview(entry->imageUID());
        }
        if (all || timer.elapsed() > 60000)
            return;
    }
}

double percentile(std::vector<double> sorted, double p)
{
    std::sort(sorted.begin(), sorted.end());
    const size_t at = std::min(sorted.size() - 1, size_t(p * double(sorted.size() - 1) + 0.5));
    return sorted[at];
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int n = argc > 1 ? std::atoi(argv[1]) : 1000;
    if (n < 1) {
        std::fprintf(stderr, "usage: kestora-bench-coverflow N (N >= 1)\n");
        return 2;
    }
    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;
    KSDocFileList docFiles;
    for (int i = 0; i < n; ++i) {
        const QString path = QDir(folder.path()).filePath(QStringLiteral("Artwork %1.pdf").arg(i + 1, 5, 10, QLatin1Char('0')));
        if (!writePdf(path, i)) {
            std::fprintf(stderr, "could not write %s\n", qPrintable(path));
            return 1;
        }
        docFiles.push_back(KSDocFile::docFileWithPath(path, KSDocTypeDocument));
    }
    EntryPreviewRenderer renderer;
    KSDocFileServices::setPreviewRenderer(&renderer);

    DocumentImageFlow flow(docFiles);
    KSImageFlowView view;
    view.resize(1200, 204);
    SteppedClock clock;
    view.setClock(&clock);
    ImageFlowPreviews previews([&flow](const KSImageFlowItem &item) { return flow.entryWithImageUID(item.imageUID); });
    flow.setView(&view);
    view.setPreviewSource(&previews);

    // Every preview loaded before timing.
    const auto [first, last] = view.wantedRange();
    const qint64 stride = std::max<qint64>(1, (last - first) / 2);
    for (qint64 at = 0;; at = std::min<qint64>(n - 1, at + stride)) {
        view.setSelectedIndex(at);
        clock.now += KSImageFlowView::GlideMilliseconds;
        view.advanceAnimation();
        waitForPreviews(view, flow);
        if (at == n - 1)
            break;
    }
    view.setSelectedIndex(0);
    clock.now += KSImageFlowView::GlideMilliseconds;
    view.advanceAnimation();
    waitForPreviews(view, flow);

    QImage frame(view.size(), QImage::Format_ARGB32_Premultiplied);
    std::vector<double> times;
    const int framesPerItem = 4;
    const qint64 frames = qint64(std::max(1, n - 1)) * framesPerItem + KSImageFlowView::GlideMilliseconds / 16;
    times.reserve(size_t(frames));
    QElapsedTimer timer;
    for (qint64 k = 0; k < frames; ++k) {
        // Previews the strip asks again (it keeps only those near the selection) come from
        // the loader's store, delivered between frames as the event loop would.
        QCoreApplication::processEvents();
        timer.start();
        if (k % framesPerItem == 0 && k / framesPerItem < n - 1)
            view.setSelectedIndex(k / framesPerItem + 1);
        clock.now += 1000.0 / 60.0;
        view.advanceAnimation();
        {
            QPainter painter(&frame);
            view.render(&painter);
        }
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::printf("frames: %zu\n", times.size());
    std::printf("median-frame-ms: %.3f\n", percentile(times, 0.5));
    std::printf("p99-frame-ms: %.3f\n", percentile(times, 0.99));
    KSDocFileServices::setPreviewRenderer(nullptr);
    return 0;
}
