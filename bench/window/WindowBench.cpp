// kestora-bench-window N
//     Writes N small documents to a temporary folder, each placing three images of its own and
//     using four fonts that every document shares (so each font copy of the collection has N
//     owners), opens them as a collection file in a real window on the offscreen platform and
//     prints:
//       open-seconds:   from reading the collection file to the first painted frame of the
//                       documents outline (the collection tree rebuilt on the way);
//       sort-seconds:   the median of header clicks on every column that sorts, in both
//                       outlines, each with the outline reloaded and painted;
//       select-seconds: the median of a click on a document with its cross-selection into the
//                       collection outline and the reload that follows it, painted;
//       peak-rss-mb:    the peak resident memory of the process;
//     and beside each time the process's CPU time for the same span (open-cpu-seconds, the
//     medians sort-cpu-seconds and select-cpu-seconds), which a busy machine inflates less.

#include "bench/PeakMemory.h"
#include "app/DefaultsTable.h"
#include "document/CollectionFile.h"
#include "document/DocumentColumns.h"
#include "document/DocumentOutlines.h"
#include "document/MyDocument.h"
#include "platform/core/Defaults.h"
#include "platform/ui/DocumentTypes.h"
#include "widgets/KSOutlineView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QTemporaryDir>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The documents on disk and their entries as a scan leaves them.
std::optional<KSDocFileList> buildCollection(int n, const QDir &folder)
{
    static const char *const fontNames[] = {"Helvetica", "Helvetica-Bold", "Times-Roman", "Futura-Medium"};
    QStringList fontPaths;
    for (const char *name : fontNames) {
        const QString p = folder.filePath(QString::fromLatin1(name) + QStringLiteral(".otf"));
        if (!writeBytes(p, QByteArray("OTTO font bytes ") + name))
            return std::nullopt;
        fontPaths.append(p);
    }
    KSDocFileList docFiles;
    docFiles.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        const QString docPath = folder.filePath(QStringLiteral("Artwork %1.ai").arg(i));
        if (!writeBytes(docPath, QByteArray("%!PS-Adobe-3.0\n%%Creator: Adobe Illustrator(R) 8.0\n")))
            return std::nullopt;
        KSDocFileRef doc = KSDocFile::docFileWithPath(docPath, KSDocTypeDocument, KSDocSubTypeIllustratorDocument);
        doc->updateFileInfo();
        doc->setNeedsScan(false);
        KSDocFileRef images = KSDocFile::docFileWithPath(QStringLiteral("Images"), KSDocTypeGroup, KSDocSubTypeImagesGroup);
        KSDocFileRef fonts = KSDocFile::docFileWithPath(QStringLiteral("Fonts"), KSDocTypeGroup, KSDocSubTypeFontsGroup);
        for (int k = 0; k < 3; ++k) {
            const QString imagePath = folder.filePath(QStringLiteral("photo %1-%2.tif").arg(i).arg(k));
            if (!writeBytes(imagePath, QByteArray(1000 + 100 * k, 'x')))
                return std::nullopt;
            KSDocFileRef image = KSDocFile::docFileWithPath(imagePath, KSDocTypeImage, KSDocSubTypeTIFFImage);
            image->updateFileInfo();
            images->addChild(image);
        }
        for (int f = 0; f < 4; ++f) {
            KSDocFileRef font = KSDocFile::docFileWithPath(QString::fromLatin1(fontNames[f]), KSDocTypeFont,
                                                           KSDocSubTypeOpenTypeFont);
            font->setPath(fontPaths[f]);
            font->updateFileInfo();
            fonts->addChild(font);
        }
        doc->addChild(images);
        doc->addChild(fonts);
        docFiles.push_back(doc);
    }
    return docFiles;
}

// Counts the paints of a widget.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

double seconds(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

// The CPU time of the whole process so far, every thread's.
double cpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Runs the event loop until the queued work (the deferred reload after a click) is done and the
// outlines have painted.
void settle(MyDocument &document)
{
    QCoreApplication::processEvents();
    document.docOutlineView()->viewport()->repaint();
    document.collOutlineView()->viewport()->repaint();
}

class Prompts : public MyDocumentPrompts {
public:
    void showAlert(QWidget *, const QString &title, const QString &message) override
    {
        std::fprintf(stderr, "alert: %s %s\n", qPrintable(title), qPrintable(message));
    }
    bool confirm(QWidget *, const QString &, const QString &, const QString &, const QString &) override { return false; }
    QStringList chooseDocuments(QWidget *, const QString &, const QStringList &) override { return {}; }
};

int usage()
{
    std::fputs("usage: kestora-bench-window N\n", stderr);
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    bool ok = false;
    const int n = args.value(0).toInt(&ok);
    if (args.size() != 1 || !ok || n < 1)
        return usage();

    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;
    const std::optional<KSDocFileList> built = buildCollection(n, QDir(folder.path()));
    if (!built) {
        std::fputs("cannot write the documents\n", stderr);
        return 1;
    }
    CollectionSettings settings;
    const auto bytes = CollectionFile::write(settings, *built);
    if (!bytes) {
        std::fprintf(stderr, "cannot write the collection: %s\n", qPrintable(bytes.errorMessage()));
        return 1;
    }

    kestora::platform::Defaults defaults(QDir(folder.path()).filePath(QStringLiteral("defaults.ini")));
    kestora::app::KSRegisterDefaults(defaults, QStringLiteral("3.0.0"));
    MyDocumentServices services;
    services.hooks = std::make_shared<MyDocumentHooks>();
    services.prompts = std::make_shared<Prompts>();
    services.defaults = &defaults;
    MyDocument document(services);

    // Open: read, lay out, rebuild the tree, show, first frame.
    QElapsedTimer timer;
    timer.start();
    double cpuStart = cpuSeconds();
    kestora::platform::DocumentError error;
    if (!document.readFromData(bytes.value(), MyDocument::DocumentType, &error)) {
        std::fprintf(stderr, "cannot read the collection: %s\n", qPrintable(error.message));
        return 1;
    }
    document.showWindows();
    QMainWindow *window = document.window();
    window->resize(1180, 760);
    KSOutlineView *documents = document.docOutlineView();
    KSOutlineView *collection = document.collOutlineView();
    PaintCounter painted(documents->viewport());
    while (painted.paints == 0 && timer.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double openSeconds = seconds(timer);
    const double openCpuSeconds = cpuSeconds() - cpuStart;
    if (document.docFiles().size() != size_t(n) || document.collFiles().empty()) {
        std::fputs("the window does not show the collection\n", stderr);
        return 1;
    }

    // Header clicks, each column that sorts, a few rounds.
    std::vector<double> sorts;
    std::vector<double> sortsCpu;
    const struct {
        KSOutlineView *view;
        QString column;
    } headers[] = {
        {documents, DocumentColumns::Name},      {documents, DocumentColumns::Status},
        {documents, DocumentColumns::Type},      {documents, DocumentColumns::Check},
        {documents, DocumentColumns::Size},      {collection, DocumentColumns::Name},
        {collection, DocumentColumns::Size},     {collection, DocumentColumns::Type},
    };
    for (int round = 0; round < 3; ++round) {
        for (const auto &h : headers) {
            timer.restart();
            cpuStart = cpuSeconds();
            document.outlines()->shouldSelectTableColumn(h.view, h.column);
            h.view->viewport()->repaint();
            sorts.push_back(seconds(timer));
            sortsCpu.push_back(cpuSeconds() - cpuStart);
        }
    }

    // Clicks on documents spread over the list, with what they mirror.
    std::vector<double> selects;
    std::vector<double> selectsCpu;
    documents->setFocus(Qt::MouseFocusReason);
    const int clicks = 15;
    for (int c = 0; c < clicks; ++c) {
        const KSDocFileRef doc = document.docFiles()[size_t((long long)c * (n - 1) / std::max(1, clicks - 1))];
        timer.restart();
        cpuStart = cpuSeconds();
        documents->selectItems({doc}, false);
        settle(document);
        selects.push_back(seconds(timer));
        selectsCpu.push_back(cpuSeconds() - cpuStart);
        if (DocumentOutlines::selectedEntries(collection).size() < 2) {
            std::fputs("the click selected nothing in the collection outline\n", stderr);
            return 1;
        }
    }

    std::printf("open-seconds: %.6f\n", openSeconds);
    std::printf("sort-seconds: %.6f\n", median(sorts));
    std::printf("select-seconds: %.6f\n", median(selects));
    std::printf("peak-rss-mb: %.1f\n", kestora::bench::peakRssMb());
    std::printf("open-cpu-seconds: %.6f\n", openCpuSeconds);
    std::printf("sort-cpu-seconds: %.6f\n", median(sortsCpu));
    std::printf("select-cpu-seconds: %.6f\n", median(selectsCpu));
    document.updateChangeCount(kestora::platform::Document::Change::Cleared);
    return 0;
}
