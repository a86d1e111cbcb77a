/*
 * Produces the input of a scan benchmark: a font folder with its own fontconfig file, and three
 * large documents that refer to those fonts. The names gathered by installFixtureFonts are passed
 * to the three writers, so it runs first. The PDF-based and legacy writers share privateText,
 * which pushes text into a sink until the caller's predicate is satisfied; the PDF sink deflates
 * into memory before its file is opened, while the legacy sink writes straight to disk. The EPS is
 * assembled in memory and written in one go. Failures return false with a message in *error, which
 * must not be null.
 */
#include "ScanBenchFixtures.h"

#include "tests/support/fixtures/DocumentFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace kestora::bench {

namespace test = kestora::test;

namespace {

constexpr std::size_t kMiB = 1024 * 1024;
constexpr int kPlacedImages = 500;
constexpr int kTextDocuments = 50; // of twenty runs each: a thousand font references
constexpr std::size_t kPieceSize = 65'536;

// The fonts, by PostScript name (the file names of the URW base 35 set).
constexpr const char *kFixtureFonts[] = {
    "C059-Bold",          "C059-Italic",          "C059-Roman",          "NimbusMonoPS-Bold",
    "NimbusMonoPS-Italic", "NimbusMonoPS-Regular", "NimbusRoman-Bold",    "NimbusRoman-Italic",
    "NimbusRoman-Regular", "NimbusSans-Bold",      "NimbusSans-Italic",   "NimbusSans-Regular",
    "NimbusSansNarrow-Bold", "NimbusSansNarrow-Regular", "P052-Bold",     "P052-Italic",
    "P052-Roman",         "URWBookman-Demi",      "URWBookman-Light",    "URWGothic-Book",
};
constexpr const char *kFontFolder = "/usr/share/fonts/type1/urw-base35";

// Padded to three digits, so 7 gives image-007.tif and all five hundred paths have the same
// length.
QString placedPath(int k)
{
    return QStringLiteral("/Volumes/Work/Links/image-%1.tif").arg(k, 3, 10, QLatin1Char('0'));
}

// Text that writers put between the items: the fixtures' mixture of operators and image-like
// bytes; ascii: the image-like bytes as hexadecimal digits, as PostScript files hold rasters.
std::string filler(std::size_t length, std::uint32_t seed, bool ascii)
{
    std::string text = test::mixedContent(length, seed);
    if (ascii) {
        // Replaces one byte by one digit taken from its low four bits, so the length stays the
        // same: 0xE9 becomes '9' and a line feed becomes 'A'. Carriage returns are kept as line
        // ends. The casts matter because a signed char above 127 would be negative.
        static constexpr char kHex[] = "0123456789ABCDEF";
        for (char &c : text)
            if (static_cast<unsigned char>(c) > 127 || (static_cast<unsigned char>(c) < 32 && c != '\r'))
                c = kHex[static_cast<unsigned char>(c) & 0x0F];
    }
    return text;
}

// Writes in sequence and remembers failure, so callers can write freely and ask once, through
// finish(), whether each write took all its bytes.
class FileWriter {
public:
    explicit FileWriter(const QString &path) : m_file(path) { m_open = m_file.open(QIODevice::WriteOnly | QIODevice::Truncate); }
    bool isOpen() const { return m_open; }
    void write(std::string_view bytes)
    {
        if (m_file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()))
            m_failed = true;
        // Counts the bytes handed in even when the write failed. The legacy writer's stop
        // condition reads this offset, so its loop still ends on a full disk.
        m_offset += bytes.size();
    }
    std::size_t offset() const { return m_offset; }
    bool finish()
    {
        m_file.close();
        return m_open && !m_failed;
    }
    QString error() const { return m_file.errorString(); }

private:
    QFile m_file;
    bool m_open = false;
    bool m_failed = false;
    std::size_t m_offset = 0;
};

// The private text in order: filler with the items spread over it, handed on in blocks.
template <typename Sink>
void privateText(const QStringList &fontNames, bool ascii, const std::function<bool()> &enough, Sink sink)
{
    const std::string eol = "\r";
    sink("%!PS-Adobe-3.0\r%%Creator: Adobe Illustrator(R) 17.0\r%%AI8_CreatorVersion: 17.0\r");
    std::vector<std::string> names;
    for (const QString &name : fontNames)
        names.push_back(name.toStdString());
    // Ten images and one text document per block use up both quotas at the fiftieth block. The
    // loop therefore runs at least fifty times, asking for 200 MiB of filler, however early
    // enough() turns true.
    int placed = 0;
    int documents = 0;
    std::uint32_t seed = 1;
    // The items go into the first blocks, a few per block, so that they are spread over the
    // first half of the text whatever its size.
    while (!enough() || placed < kPlacedImages || documents < kTextDocuments) {
        sink(filler(4 * kMiB, seed++, ascii));
        for (int k = 0; k < 10 && placed < kPlacedImages; ++k, ++placed)
            sink(test::placedFileText(placedPath(placed).toStdString(), true));
        if (documents < kTextDocuments) {
            test::TextDocumentFixture document;
            document.fontNames = names;
            // Rotates the starting font by document: with twenty fonts, document 1 uses 1, 2 and
            // so on to 19, then 0.
            for (std::size_t r = 0; r < names.size(); ++r)
                document.runs.push_back({int((r + std::size_t(documents)) % names.size())});
            // ASCII text gets an empty string here and names its fonts through legacyFontText
            // below. The counter still has to rise, or the loop would not end.
            sink(ascii ? std::string() : document.privateDataText());
            ++documents;
        }
        // seed was already raised for this block, so it is 2 in the first one and picks font 0;
        // the first blocks carry one font each until the names run out.
        if (ascii && seed - 2 < names.size())
            sink(test::legacyFontText(names[seed - 2], 8));
    }
}

std::string xmpWithoutCreatorTool()
{
    return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
           "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
           "  <rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
           "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">\n"
           "   <dc:format>application/pdf</dc:format>\n   <xmp:CreateDate>2026-01-01T12:00:00Z</xmp:CreateDate>\n"
           "  </rdf:Description>\n </rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>";
}

} // namespace

bool installFixtureFonts(const QString &fontsDir, const QString &configPath, QStringList &fontNames, QString *error)
{
    QDir().mkpath(fontsDir);
    for (const char *name : kFixtureFonts) {
        bool copied = true;
        // A font counts only when both its outline and its metrics file are in place.
        for (const char *extension : {".t1", ".afm"}) {
            const QString source = QStringLiteral("%1/%2%3").arg(QLatin1String(kFontFolder), QLatin1String(name),
                                                                  QLatin1String(extension));
            const QString target = fontsDir + QLatin1Char('/') + QFileInfo(source).fileName();
            // QFile::copy does not overwrite, so files left by an earlier run are accepted as they
            // are.
            if (!QFile::exists(target) && !QFile::copy(source, target))
                copied = false;
        }
        if (copied)
            fontNames << QString::fromLatin1(name);
    }
    // One missing font fails the whole set. Names are appended, so the caller has to pass an empty
    // list for this count to hold.
    if (fontNames.size() < int(std::size(kFixtureFonts))) {
        *error = QStringLiteral("the URW base 35 fonts (fonts-urw-base35) are missing from %1").arg(QLatin1String(kFontFolder));
        return false;
    }
    QFile config(configPath);
    // Escaping keeps a path containing & or < from breaking the XML. Passing both paths in one
    // arg() call keeps a %2 inside the first from being replaced by the second.
    const QString text = QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                                        "<fontconfig>\n  <dir>%1</dir>\n  <cachedir>%2</cachedir>\n</fontconfig>\n")
                             .arg(fontsDir.toHtmlEscaped(), (fontsDir + QStringLiteral("/cache")).toHtmlEscaped());
    if (!config.open(QIODevice::WriteOnly | QIODevice::Truncate) || config.write(text.toUtf8()) <= 0) {
        *error = QStringLiteral("cannot write %1").arg(configPath);
        return false;
    }
    return true;
}

bool writeIllustratorPdf(const QString &path, const QStringList &fontNames, std::size_t compressedTarget,
                         GeneratedPdf &generated, QString *error)
{
    generated = GeneratedPdf{};
    generated.path = path;
    // The extra room takes the last block, which overshoots the target, without moving a string of
    // this size.
    generated.compressed.reserve(compressedTarget + 8 * kMiB);

    // Compressed as it is made, at zlib's default level.
    z_stream stream{};
    if (deflateInit(&stream, Z_DEFAULT_COMPRESSION) != Z_OK) {
        *error = QStringLiteral("zlib cannot compress");
        return false;
    }
    std::vector<unsigned char> out(4 * kMiB);
    // A completely filled output buffer may mean that zlib has more to give, so deflate is
    // repeated until space is left over. By then the input is used up, and with Z_FINISH the
    // stream is complete.
    const auto compress = [&](std::string_view text, int flush) {
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(text.data()));
        stream.avail_in = uInt(text.size());
        do {
            stream.next_out = out.data();
            stream.avail_out = uInt(out.size());
            deflate(&stream, flush);
            generated.compressed.append(reinterpret_cast<const char *>(out.data()), out.size() - stream.avail_out);
        } while (stream.avail_out == 0);
    };
    privateText(fontNames, false, [&] { return generated.compressed.size() >= compressedTarget; },
                [&](std::string_view text) {
                    generated.inflatedSize += text.size();
                    compress(text, Z_NO_FLUSH);
                });
    // Writes out what zlib still holds back and the stream's checksum; without it inflating would
    // not reach Z_STREAM_END.
    compress({}, Z_FINISH);
    deflateEnd(&stream);

    FileWriter file(path);
    if (!file.isOpen()) {
        *error = file.error();
        return false;
    }
    // Object numbers must leave no gap, since the table below lists each slot as in use. Slot 7
    // stays 0 while the pieces are written and is filled afterwards.
    std::vector<std::size_t> offsets; // by object number
    const auto object = [&](int number, std::string_view body) {
        if (offsets.size() <= std::size_t(number))
            offsets.resize(std::size_t(number) + 1, 0);
        // Taken before the object's header is written, because the cross-reference entry has to
        // point at its number.
        offsets[std::size_t(number)] = file.offset();
        file.write(std::to_string(number) + " 0 obj\r");
        file.write(body);
        file.write("\rendobj\r");
    };
    // Length covers the data alone, not the line end before endstream.
    const auto streamBody = [](std::string_view entries, std::string_view data) {
        return "<</Length " + std::to_string(data.size()) + std::string(entries) + ">>stream\r\n" + std::string(data) +
               "\rendstream";
    };

    file.write("%PDF-1.6\r%\xE2\xE3\xCF\xD3\r");
    // The private data is reached from page 3 through PieceInfo to object 6, then to the
    // dictionary in object 7, which lists the pieces from object 8 on.
    object(1, "<</Type/Catalog/Pages 2 0 R/Metadata 5 0 R>>");
    object(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>");
    object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents 4 0 R/PieceInfo<</Illustrator 6 0 R>>"
              "/LastModified(D:20260101120000Z)>>");
    object(4, streamBody("/Filter/FlateDecode", test::zlibCompress("q 0 0 612 792 re W n 0 g f Q\r")));
    object(5, streamBody("/Type/Metadata/Subtype/XML", xmpWithoutCreatorTool()));
    object(6, "<</LastModified(D:20260101120000Z)/Private 7 0 R>>");

    const std::string stored = "%AI12_CompressedData";
    const int firstPiece = 8;
    int piece = firstPiece;
    std::string dictionary = "<<";
    // The offset runs over the 20-byte marker plus the zlib stream. Piece 8 holds the marker and
    // 65516 compressed bytes, so piece 9 continues at compressed offset 65516. The last piece may
    // be shorter.
    for (std::size_t at = 0; at < stored.size() + generated.compressed.size(); at += kPieceSize, ++piece) {
        std::string data;
        if (at == 0) {
            data = stored + generated.compressed.substr(0, kPieceSize - stored.size());
        } else {
            data = generated.compressed.substr(at - stored.size(), kPieceSize);
        }
        object(piece, streamBody("", data));
        dictionary += "/AIPrivateData" + std::to_string(piece - firstPiece + 1) + " " + std::to_string(piece) + " 0 R";
    }
    // piece is now one past the last object used, so the difference is the number of pieces.
    dictionary += "/ContainerVersion 11/CreatorVersion 17/NumBlock " + std::to_string(piece - firstPiece) +
                  "/RoundtripStreamType 1/RoundtripVersion 17>>";
    // Written after the pieces because it names each of them; the cross-reference table makes the
    // order in the file irrelevant.
    object(7, dictionary);

    const std::size_t xref = file.offset();
    file.write("xref\r0 " + std::to_string(offsets.size()) + "\r0000000000 65535 f\r\n");
    for (std::size_t k = 1; k < offsets.size(); ++k) {
        char entry[32];
        // Entries must be exactly 20 bytes, line end included, because readers find an entry by
        // multiplying its number.
        std::snprintf(entry, sizeof entry, "%010zu 00000 n\r\n", offsets[k]);
        file.write(entry);
    }
    file.write("trailer\r<</Size " + std::to_string(offsets.size()) + "/Root 1 0 R>>\rstartxref\r" +
               std::to_string(xref) + "\r%%EOF\r");
    if (!file.finish()) {
        *error = file.error();
        return false;
    }
    return true;
}

bool writeLegacyIllustrator(const QString &path, const QStringList &fontNames, std::size_t size, QString *error)
{
    FileWriter file(path);
    if (!file.isOpen()) {
        *error = file.error();
        return false;
    }
    file.write("%!PS-Adobe-3.0\r%%Creator: Adobe Illustrator(R) 8.0\r%%Title: (Legacy.ai)\r%%EndComments\r");
    // size is a lower limit: it is tested between blocks, and the item quotas must be met as well.
    privateText(fontNames, true, [&] { return file.offset() >= size; }, [&](std::string_view text) { file.write(text); });
    file.write("%%Trailer\r%%EOF\r");
    if (!file.finish()) {
        *error = file.error();
        return false;
    }
    return true;
}

bool writeEpsWithPreview(const QString &path, const QStringList &fontNames, std::size_t previewSize, QString *error)
{
    test::EpsFixture eps(test::LineEnd::CRLF);
    std::vector<std::string> fonts;
    for (const QString &name : fontNames)
        fonts.push_back(name.toStdString());
    eps.addDocumentFonts(fonts);
    std::vector<std::string> files;
    for (int k = 0; k < 50; ++k)
        files.push_back(placedPath(k).toStdString());
    eps.addDocumentFiles(files);
    eps.addBodyLine("%%BeginProlog");
    eps.addBodyLine("%%EndProlog");
    // The PostScript part gets filler turned into digits, while the preview below takes the mixed
    // bytes unchanged.
    eps.addRawBody(filler(4 * kMiB, 99, true));
    if (!test::writeBytes(path, test::dosEpsBytes(eps.bytes(), test::mixedContent(previewSize, 7)))) {
        *error = QStringLiteral("cannot write %1").arg(path);
        return false;
    }
    return true;
}

} // namespace kestora::bench
