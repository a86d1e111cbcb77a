// Name tables through FreeType: the sfnt 'name' table for TrueType and OpenType fonts, the font
// info dictionary for Type 1 (and bare CFF) fonts.

#include "platform/fonts/FontRegistry.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include FT_TYPE1_TABLES_H

#include <array>

namespace kestora::platform {
namespace {

// FreeType library objects are not safe to share between threads without a lock; one per read
// keeps readers independent, and a read is rare (an info pane, a catalogue row).
class FreeTypeLibrary {
public:
    FreeTypeLibrary()
    {
        // A failed start leaves a null handle, which FreeTypeFace accepts and turns into a null
        // face, so callers need to test only the face.
        if (FT_Init_FreeType(&m_library) != 0)
            m_library = nullptr;
    }
    ~FreeTypeLibrary()
    {
        if (m_library)
            FT_Done_FreeType(m_library);
    }
    FreeTypeLibrary(const FreeTypeLibrary &) = delete;
    FreeTypeLibrary &operator=(const FreeTypeLibrary &) = delete;
    FT_Library get() const { return m_library; }

private:
    FT_Library m_library = nullptr;
};

// Owns one open face. It must be destroyed before its library, because FT_Done_FreeType also frees
// the faces still open in it; callers therefore declare the library first.
class FreeTypeFace {
public:
    FreeTypeFace(FT_Library library, const QByteArray &path, int index)
    {
        if (!library || FT_New_Face(library, path.constData(), index, &m_face) != 0)
            m_face = nullptr;
    }
    ~FreeTypeFace()
    {
        if (m_face)
            FT_Done_Face(m_face);
    }
    FreeTypeFace(const FreeTypeFace &) = delete;
    FreeTypeFace &operator=(const FreeTypeFace &) = delete;
    FT_Face get() const { return m_face; }

private:
    FT_Face m_face = nullptr;
};

// Indexed by byte value minus 0x80, so the 128 entries cover each byte from 0x80 to 0xFF and the
// lookup needs no range check.
constexpr std::array<char16_t, 128> kMacRomanHigh = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5,
    0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, 0x00F2, 0x00F4,
    0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6,
    0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265,
    0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF,
    0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5,
    0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044,
    0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9,
    0x0131, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

QString fromMacRoman(const FT_Byte *bytes, FT_UInt length)
{
    QString text;
    text.reserve(static_cast<qsizetype>(length));
    for (FT_UInt i = 0; i < length; ++i) {
        const unsigned char c = bytes[i];
        text.append(c < 0x80 ? QChar(c) : QChar(kMacRomanHigh[c - 0x80]));
    }
    return text;
}

// Joins each pair of bytes, high byte first: 0x00 0x41 becomes 0x0041. An odd last byte is
// dropped. Surrogate pairs need no special care, as QString holds UTF-16 too.
QString fromUtf16BigEndian(const FT_Byte *bytes, FT_UInt length)
{
    QString text;
    text.reserve(static_cast<qsizetype>(length / 2));
    for (FT_UInt i = 0; i + 1 < length; i += 2)
        text.append(QChar(static_cast<char16_t>((bytes[i] << 8) | bytes[i + 1])));
    return text;
}

// Type 1 dictionaries carry 8-bit text of no declared encoding: UTF-8 when it is valid UTF-8,
// else Latin-1 (the usual encoding of a "(c)" notice).
QString fromType1Text(const char *text)
{
    if (!text || !*text)
        return {};
    const QByteArray bytes(text);
    // Stateless makes a sequence cut off at the end count as an error; otherwise the decoder would
    // hold it back for a next call that never comes.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() does its work only when its result is converted to a QString, so hasError() means
    // something only after this line. A lone byte 0xA9 fails here and is read again as Latin-1.
    QString decoded = utf8.decode(bytes);
    if (utf8.hasError())
        decoded = QString::fromLatin1(bytes);
    return decoded;
}

// Lower is better; negative: a record we cannot decode.
int recordRank(const FT_SfntName &name)
{
    // US English from a Microsoft record ranks 0 and English from a Macintosh one 1. Apple Unicode
    // records rank 2 whatever their language, ahead of other languages at 3 (Microsoft) and 4
    // (Macintosh). English in either form thus beats a translated name.
    switch (name.platform_id) {
    case TT_PLATFORM_MICROSOFT:
        if (name.encoding_id != TT_MS_ID_UNICODE_CS && name.encoding_id != TT_MS_ID_UCS_4 &&
            name.encoding_id != TT_MS_ID_SYMBOL_CS)
            return -1;
        return name.language_id == TT_MS_LANGID_ENGLISH_UNITED_STATES ? 0 : 3;
    case TT_PLATFORM_MACINTOSH:
        if (name.encoding_id != TT_MAC_ID_ROMAN)
            return -1;
        return name.language_id == TT_MAC_LANGID_ENGLISH ? 1 : 4;
    case TT_PLATFORM_APPLE_UNICODE:
        return 2;
    default:
        return -1;
    }
}

// Relies on recordRank() having turned the record down if it can't be read: a Macintosh record is
// then Roman, and what remains is big-endian UTF-16. The string has a length and no terminating
// zero.
QString decodeRecord(const FT_SfntName &name)
{
    if (name.platform_id == TT_PLATFORM_MACINTOSH)
        return fromMacRoman(name.string, name.string_len);
    return fromUtf16BigEndian(name.string, name.string_len);
}

// The best readable string of each name id that the names below need.
QMap<FT_UShort, QString> sfntStrings(FT_Face face)
{
    QMap<FT_UShort, QString> best;
    QMap<FT_UShort, int> bestRank;
    const FT_UInt count = FT_Get_Sfnt_Name_Count(face);
    for (FT_UInt i = 0; i < count; ++i) {
        FT_SfntName name;
        if (FT_Get_Sfnt_Name(face, i, &name) != 0)
            continue;
        const int rank = recordRank(name);
        if (rank < 0)
            continue;
        const auto known = bestRank.constFind(name.name_id);
        // Only a strictly better rank replaces a string, so the first of equals stays. Ranks 3, 1,
        // 1 for one id end with the second record.
        if (known != bestRank.constEnd() && *known <= rank)
            continue;
        // The text is copied out of memory that belongs to the face, so the map may outlive it. A
        // blank string is skipped without noting its rank, which lets a later record of lower
        // standing still fill the id.
        const QString text = decodeRecord(name).trimmed();
        if (text.isEmpty())
            continue;
        best.insert(name.name_id, text);
        bestRank.insert(name.name_id, rank);
    }
    return best;
}

FontNameTable sfntNameTable(FT_Face face)
{
    const QMap<FT_UShort, QString> strings = sfntStrings(face);
    // The typographic names are used where present, since the older family and subfamily pair may
    // split a large family into groups. With subfamily "Regular" and typographic subfamily
    // "Light", SubFamily below stays "Regular" while Style becomes "Light".
    const auto pick = [&](FT_UShort preferred, FT_UShort fallback) {
        const QString text = strings.value(preferred);
        return text.isEmpty() ? strings.value(fallback) : text;
    };
    FontNameTable table;
    // Missing names get no entry at all, so an empty table means that nothing was readable;
    // readFontNameTable() depends on that for its fallback.
    const auto put = [&](FontNameKey key, const QString &text) {
        if (!text.isEmpty())
            table.insert(key, text);
    };
    put(FontNameKey::Family, pick(TT_NAME_ID_TYPOGRAPHIC_FAMILY, TT_NAME_ID_FONT_FAMILY));
    put(FontNameKey::SubFamily, strings.value(TT_NAME_ID_FONT_SUBFAMILY));
    put(FontNameKey::Style, pick(TT_NAME_ID_TYPOGRAPHIC_SUBFAMILY, TT_NAME_ID_FONT_SUBFAMILY));
    put(FontNameKey::FullName, strings.value(TT_NAME_ID_FULL_NAME));
    put(FontNameKey::Version, strings.value(TT_NAME_ID_VERSION_STRING));
    put(FontNameKey::PostScriptName, strings.value(TT_NAME_ID_PS_NAME));
    put(FontNameKey::Trademark, strings.value(TT_NAME_ID_TRADEMARK));
    put(FontNameKey::Copyright, strings.value(TT_NAME_ID_COPYRIGHT));
    put(FontNameKey::Manufacturer, strings.value(TT_NAME_ID_MANUFACTURER));
    put(FontNameKey::Designer, strings.value(TT_NAME_ID_DESIGNER));
    put(FontNameKey::Description, strings.value(TT_NAME_ID_DESCRIPTION));
    put(FontNameKey::VendorURL, strings.value(TT_NAME_ID_VENDOR_URL));
    put(FontNameKey::DesignerURL, strings.value(TT_NAME_ID_DESIGNER_URL));
    put(FontNameKey::SampleText, strings.value(TT_NAME_ID_SAMPLE_TEXT));
    return table;
}

// Type 1, bare CFF and bitmap fonts: the font info dictionary where there is one, FreeType's
// family and style names otherwise.
FontNameTable dictionaryNameTable(FT_Face face)
{
    FontNameTable table;
    const auto put = [&](FontNameKey key, const QString &text) {
        const QString trimmed = text.trimmed();
        if (!trimmed.isEmpty())
            table.insert(key, trimmed);
    };
    PS_FontInfoRec info;
    // info is filled in only on success and is uninitialised otherwise, so its fields may be read
    // only behind hasInfo. They point into the face and may be null, which fromType1Text() turns
    // into an empty string.
    const bool hasInfo = FT_Get_PS_Font_Info(face, &info) == 0;
    if (hasInfo) {
        put(FontNameKey::Family, fromType1Text(info.family_name));
        put(FontNameKey::FullName, fromType1Text(info.full_name));
        put(FontNameKey::Version, fromType1Text(info.version));
        put(FontNameKey::Copyright, fromType1Text(info.notice));
    }
    // Reached both without a dictionary and with one whose family is missing or blank, because
    // put() stores neither.
    if (!table.contains(FontNameKey::Family))
        put(FontNameKey::Family, fromType1Text(face->family_name));
    // FreeType offers a single style name here, so both keys get the same text.
    const QString style = fromType1Text(face->style_name);
    put(FontNameKey::SubFamily, style);
    put(FontNameKey::Style, style);
    put(FontNameKey::PostScriptName, fromType1Text(FT_Get_Postscript_Name(face)));
    return table;
}

} // namespace

FontNameTable readFontNameTable(const QString &path, int faceIndex, bool *isFont)
{
    // Cleared before the first return, so each failure reports false. A font that opens but has no
    // names gives true with an empty table.
    if (isFont)
        *isFont = false;
    // FreeType takes a negative index as a request to probe the file, not to load a face, so it is
    // refused here.
    if (path.isEmpty() || faceIndex < 0)
        return {};
    // The order of declaration matters: locals are destroyed in reverse, so the face goes before
    // the library.
    FreeTypeLibrary library;
    const FreeTypeFace face(library.get(), QFile::encodeName(path), faceIndex);
    if (!face.get())
        return {};
    if (isFont)
        *isFont = true;
    // An sfnt font without one decodable name falls through to the names FreeType itself reports.
    if (FT_IS_SFNT(face.get())) {
        FontNameTable table = sfntNameTable(face.get());
        if (!table.isEmpty())
            return table;
    }
    return dictionaryNameTable(face.get());
}

// No value means that the file can't be opened as a font; an empty list means a font whose faces
// have no PostScript name.
std::optional<QStringList> readPostScriptNames(const QString &path)
{
    if (path.isEmpty())
        return std::nullopt;
    // One library serves all the faces. The first stays open for its face count while the others
    // are opened and closed in turn, so at most two are open at once.
    FreeTypeLibrary library;
    const QByteArray encoded = QFile::encodeName(path);
    const FreeTypeFace first(library.get(), encoded, 0);
    if (!first.get())
        return std::nullopt;
    QStringList names;
    const auto take = [&](FT_Face face) {
        const QString name = fromType1Text(FT_Get_Postscript_Name(face));
        if (!name.isEmpty())
            names.append(name);
    };
    take(first.get());
    // A collection says how many faces it holds in each of them; the count is the file's word,
    // so a face that does not open ends the list rather than being retried.
    for (FT_Long index = 1; index < first.get()->num_faces; ++index) {
        const FreeTypeFace face(library.get(), encoded, int(index));
        if (!face.get())
            break;
        take(face.get());
    }
    return names;
}

QString metricsFileBeside(const QString &fontFilePath)
{
    const QFileInfo font(fontFilePath);
    // completeBaseName() cuts only the last suffix: "a.b.pfb" is looked up as "a.b.afm" in the
    // same folder. Both cases are tried for file systems that tell them apart, and AFM wins over
    // PFM.
    const QString stem = font.dir().filePath(font.completeBaseName());
    for (const char *extension : {".afm", ".AFM", ".pfm", ".PFM"}) {
        const QFileInfo metrics(stem + QLatin1String(extension));
        if (metrics.isFile())
            return metrics.filePath();
    }
    return {};
}

} // namespace kestora::platform
