// kestora-bench-collection --write N FILE
//     Builds a collection of N documents (each with an Images and a Fonts group holding a few
//     entries), writes it to FILE with the collection-file code, reads it back and prints
//     "write: SECONDS", "read: SECONDS" and "bytes: N", then the processor time of each
//     ("write-cpu: SECONDS", "read-cpu: SECONDS"), which a loaded machine inflates less.
// kestora-bench-collection FILE
//     Reads a collection file and prints its version, its four switches and how many documents,
//     images, fonts and groups its entry tree holds; or why it cannot be read (exit status 1).

#include "document/CollectionFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>
#include <QStringList>

#include <cstdio>
#include <ctime>

namespace {

// Times a write and read-back of a made-up collection, or describes an existing collection file.
// The command line picks one of the two paths: the benchmark builds a tree in memory, serializes
// it, saves it, reads it back and compares the entry totals before printing any figure, while the
// describing path only reads and prints. Both go through the same collection reader and the same
// tree counter. Results of either reader or writer are tested for success before their values are
// used, and each path's return value becomes the exit status.
struct TreeCounts {
    qint64 documents = 0;
    qint64 images = 0;
    qint64 fonts = 0;
    qint64 groups = 0;
    qint64 other = 0;

    void count(const KSDocFile &entry)
    {
        switch (entry.docType()) {
        case KSDocTypeDocument:
            ++documents;
            break;
        case KSDocTypeImage:
            ++images;
            break;
        case KSDocTypeFont:
            ++fonts;
            break;
        case KSDocTypeGroup:
            ++groups;
            break;
        default:
            ++other;
            break;
        }
    }
};

// Counts each top-level entry itself and then what allChildren returns for it. An empty list gives
// all zeros.
TreeCounts countTree(const KSDocFileList &docFiles)
{
    TreeCounts counts;
    for (const KSDocFileRef &doc : docFiles) {
        counts.count(*doc);
        for (const KSDocFileRef &child : doc->allChildren())
            counts.count(*child);
    }
    return counts;
}

// The processor time of the whole process (user and system), in seconds.
double cpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

void print(const QString &line)
{
    // The bytes from qPrintable live only until the end of this statement, so the pointer must not
    // be kept for later use.
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
}

void printError(const QString &line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stderr);
}

// Each document gets 2 groups, 3 images and 4 fonts, so n = 1000 makes 1000 documents, 2000
// groups, 3000 images and 4000 fonts. n must not be negative, because the cast in reserve would
// turn it into a huge size; main rejects such values, and 0 gives an empty list.
KSDocFileList buildCollection(int n)
{
    static const char *const fontNames[] = {"Helvetica", "Helvetica-Bold", "Times-Roman", "Futura-Medium"};
    KSDocFileList docFiles;
    docFiles.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        const QString folder = QStringLiteral("/Volumes/Jobs/Job %1").arg(i);
        KSDocFileRef doc = KSDocFile::docFileWithPath(folder + QStringLiteral("/Artwork %1.ai").arg(i), KSDocTypeDocument);
        KSDocFileRef images = KSDocFile::docFileWithPath(QStringLiteral("Images"), KSDocTypeGroup, KSDocSubTypeImagesGroup);
        KSDocFileRef fonts = KSDocFile::docFileWithPath(QStringLiteral("Fonts"), KSDocTypeGroup, KSDocSubTypeFontsGroup);
        for (int k = 0; k < 3; ++k) {
            KSDocFileRef image = KSDocFile::docFileWithPath(folder + QStringLiteral("/Links/photo %1.tif").arg(k), KSDocTypeImage);
            // Sizes differ by image: k = 0 gives 1,024,000 and k = 2 gives 1,026,048. The explicit
            // type fixes the attribute as an unsigned 64-bit value.
            image->setAttribute(QVariant::fromValue<quint64>(quint64(1000 + k) * 1024), KSAttrKeyFileSize);
            images->addChild(image);
        }
        for (const char *name : fontNames)
            fonts->addChild(KSDocFile::docFileWithPath(QString::fromLatin1(name), KSDocTypeFont, KSDocSubTypeType1Font));
        doc->addChild(images);
        doc->addChild(fonts);
        docFiles.push_back(doc);
    }
    return docFiles;
}

int writeBench(int n, const QString &path)
{
    // Built before the clocks start, so making the tree is not part of the write time.
    const KSDocFileList docFiles = buildCollection(n);
    CollectionSettings settings;
    settings.includeInstructions = settings.includeNotes = settings.includeContactInfo = settings.includeLog = 1;
    settings.instructionsFilename = QStringLiteral("Instructions.txt");

    QElapsedTimer timer;
    timer.start();
    double cpuStart = cpuSeconds();
    const auto bytes = CollectionFile::write(settings, docFiles);
    if (!bytes) {
        printError(QStringLiteral("cannot write the collection: %1").arg(bytes.errorMessage()));
        return 1;
    }
    QSaveFile file(path);
    // The order matters: QSaveFile writes to a temporary file, and only commit puts it in place
    // under path, where the read below looks for it. A short write counts as a failure, and then
    // an existing file at path stays as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes.value()) != bytes.value().size() || !file.commit()) {
        printError(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
        return 1;
    }
    const double writeSeconds = double(timer.nsecsElapsed()) / 1e9;
    const double writeCpu = cpuSeconds() - cpuStart;

    // Both clocks start again here, so the read figures cover opening the file, loading its bytes
    // and parsing them.
    timer.restart();
    cpuStart = cpuSeconds();
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        printError(QStringLiteral("cannot read %1 back: %2").arg(path, in.errorString()));
        return 1;
    }
    const auto read = CollectionFile::read(in.readAll());
    // Taken before the result is checked, which keeps the tree counting below out of the read
    // time.
    const double readSeconds = double(timer.nsecsElapsed()) / 1e9;
    const double readCpu = cpuSeconds() - cpuStart;
    if (!read) {
        printError(QStringLiteral("%1 does not read back: %2").arg(path, read.errorMessage()));
        return 1;
    }
    const TreeCounts written = countTree(docFiles);
    const TreeCounts back = countTree(read->docFiles);
    // Compares totals by type, not paths, attributes or nesting. A mismatch returns before any
    // timing reaches standard output.
    if (back.documents != written.documents || back.images != written.images || back.fonts != written.fonts
        || back.groups != written.groups) {
        printError(QStringLiteral("%1 reads back a different tree").arg(path));
        return 1;
    }
    // Fixed notation with six decimals keeps very short times from being printed with an exponent.
    print(QStringLiteral("write: %1").arg(writeSeconds, 0, 'f', 6));
    print(QStringLiteral("read: %1").arg(readSeconds, 0, 'f', 6));
    print(QStringLiteral("bytes: %1").arg(bytes.value().size()));
    print(QStringLiteral("write-cpu: %1").arg(writeCpu, 0, 'f', 6));
    print(QStringLiteral("read-cpu: %1").arg(readCpu, 0, 'f', 6));
    return 0;
}

// Unlike the benchmark, this reports failures on standard output, in place of the description, and
// still returns 1.
int describe(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        print(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
        return 1;
    }
    const auto read = CollectionFile::read(file.readAll());
    if (!read) {
        print(QStringLiteral("cannot read %1: not a collection file (%2)").arg(path, read.errorMessage()));
        return 1;
    }
    // Refers into read, which must stay alive while s is used.
    const CollectionSettings &s = read->settings;
    // Both values go into one arg call, so a percent sign followed by a digit in the file's
    // version text is not taken for a placeholder.
    print(QStringLiteral("version: %1%2")
              .arg(read->version, collectionVersionCheck(read->version) == CollectionVersionCheck::OpenSilently
                                      ? QString()
                                      : QStringLiteral(" (opens after the different-version notice)")));
    print(QStringLiteral("%1: %2").arg(CollectionFileKey::IncludeInstructions).arg(s.includeInstructions));
    print(QStringLiteral("%1: %2").arg(CollectionFileKey::IncludeNotes).arg(s.includeNotes));
    print(QStringLiteral("%1: %2").arg(CollectionFileKey::IncludeContactInfo).arg(s.includeContactInfo));
    print(QStringLiteral("%1: %2").arg(CollectionFileKey::IncludeLog).arg(s.includeLog));
    const TreeCounts counts = countTree(read->docFiles);
    print(QStringLiteral("documents: %1").arg(counts.documents));
    print(QStringLiteral("images: %1").arg(counts.images));
    print(QStringLiteral("fonts: %1").arg(counts.fonts));
    print(QStringLiteral("groups: %1").arg(counts.groups));
    // Printed only when an entry had a type outside the four above.
    if (counts.other)
        print(QStringLiteral("other: %1").arg(counts.other));
    return 0;
}

int usage()
{
    printError(QStringLiteral("usage: kestora-bench-collection --write N FILE\n"
                              "       kestora-bench-collection FILE"));
    // Status 2 tells a wrong command line apart from a failed run, which returns 1.
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() == 3 && args[0] == QLatin1String("--write")) {
        bool ok = false;
        const int n = args[1].toInt(&ok);
        // toInt also clears ok when the number overflows an int. Zero is accepted and times an
        // empty collection.
        if (!ok || n < 0)
            return usage();
        return writeBench(n, args[2]);
    }
    // A lone argument starting with two dashes is taken for a mistaken option; a file with such a
    // name can be given as ./--name.
    if (args.size() == 1 && !args[0].startsWith(QLatin1String("--")))
        return describe(args[0]);
    return usage();
}
