#pragma once

// The three large documents of kestora-bench-scan --generate, written straight to their files
// (the private data is compressed as it is made, never held whole as text):
// - a PDF-based Illustrator document, RoundtripVersion 17, whose XMP names no creator tool (so
//   the scanner reads its file), with about 200 MB of compressed private data (text mixed with
//   image-like data, about 3 : 1), text documents naming fonts a thousand times over twenty
//   installed fonts, and five hundred placed images;
// - a legacy PostScript-based Illustrator document of similar size, with the same fonts and
//   placed images in its legacy markers;
// - a DOS EPS file with a large binary (TIFF) preview and a DSC header naming fonts and files.

#include <QString>
#include <QStringList>

#include <cstddef>
#include <string>

namespace kestora::bench {

// Twenty Type 1 fonts with their metrics copied into fontsDir, and a fontconfig file over that
// folder alone; the PostScript names are listed in fontNames. False when the machine lacks them.
bool installFixtureFonts(const QString &fontsDir, const QString &configPath, QStringList &fontNames, QString *error);

struct GeneratedPdf {
    QString path;
    // The compressed private data as stored (the zlib stream), for timing zlib alone.
    std::string compressed;
    std::size_t inflatedSize = 0;
};

// compressedTarget: about how many bytes of compressed private data.
bool writeIllustratorPdf(const QString &path, const QStringList &fontNames, std::size_t compressedTarget,
                         GeneratedPdf &generated, QString *error);
bool writeLegacyIllustrator(const QString &path, const QStringList &fontNames, std::size_t size, QString *error);
bool writeEpsWithPreview(const QString &path, const QStringList &fontNames, std::size_t previewSize, QString *error);

} // namespace kestora::bench
