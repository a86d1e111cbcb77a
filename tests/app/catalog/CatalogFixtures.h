#pragma once

// Fixtures for the font catalogue: 'FOND' resources laid out from their parts, font collections
// made from single fonts, suitcase files with their fork in an AppleDouble sidecar, and a
// catalogue in a temporary Application Support folder whose saved folders the test chooses.

#include "app/catalog/AssetsDatabase.h"
#include "app/catalog/FontSuitcase.h"
#include "tests/platform/files/MacFixtures.h"
#include "tests/support/TestSupport.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <functional>
#include <utility>

namespace kestora::test::catalog {

// A family resource: the association table, the style indexes and the string table (string 1
// the base name), everything else zero.
struct FondFixture {
    QList<kestora::catalog::FondFontEntry> entries;
    QMap<int, qint8> styleIndexes; // style code (0 to 47) → index into the strings
    QList<QByteArray> strings;

    quint32 styleTableOffset() const { return 54 + 6 * quint32(entries.size()); }
    // Where the string count lies.
    quint32 stringCountOffset() const { return styleTableOffset() + 58; }

    QByteArray bytes() const
    {
        QByteArray out(24, '\0');
        put32(out, styleTableOffset());
        out.append(QByteArray(52 - out.size(), '\0'));
        put16(out, quint32(entries.size() - 1) & 0xFFFF);
        for (const auto &e : entries) {
            put16(out, quint16(e.fontSize));
            put16(out, quint16(e.styleCode));
            put16(out, quint16(e.resourceId));
        }
        out.append(QByteArray(10, '\0')); // font class, glyph-encoding offset, reserved
        for (int style = 0; style < 48; ++style)
            out.append(char(styleIndexes.value(style, 0)));
        put16(out, quint32(strings.size()));
        for (const QByteArray &s : strings)
            out.append(char(s.size())).append(s);
        return out;
    }
};

// Helvetica in plain (index 1: the base name alone), bold (2: "-" "Bold") and bold oblique
// (5: "-" "Bold" "Oblique"); the bold style is listed twice, at two sizes.
inline FondFixture helveticaFamily()
{
    FondFixture f;
    f.entries = {{12, 0, 128}, {12, 1, 129}, {0, 3, 130}, {10, 1, 131}};
    f.styleIndexes = {{0, 1}, {1, 2}, {3, 5}};
    f.strings = {"Helvetica", QByteArray("\x03\x04", 2), "-", "Bold", QByteArray("\x03\x04\x06", 3), "Oblique"};
    return f;
}

inline void set16(QByteArray &bytes, quint32 at, quint16 value)
{
    bytes[at] = char(value >> 8);
    bytes[at + 1] = char(value & 0xFF);
}

inline void set32(QByteArray &bytes, quint32 at, quint32 value)
{
    set16(bytes, at, quint16(value >> 16));
    set16(bytes, at + 2, quint16(value & 0xFFFF));
}

struct NamedBytes {
    QString name;
    QByteArray bytes;
};

// The Helvetica family with one count or offset made to point outside the resource: each must
// give no names.
inline QList<NamedBytes> hostileFamilies()
{
    const FondFixture family = helveticaFamily();
    const quint32 count = family.stringCountOffset();
    const auto changed = [&](const char *name, const std::function<void(QByteArray &)> &change) {
        QByteArray bytes = family.bytes();
        change(bytes);
        return NamedBytes{QString::fromLatin1(name), bytes};
    };
    return {
        changed("style-table-past-the-end", [](QByteArray &b) { set32(b, 24, 0xFFFFFFFF); }),
        changed("style-table-overlapping-the-end", [](QByteArray &b) { set32(b, 24, quint32(b.size() - 20)); }),
        changed("style-table-over-the-family-record", [](QByteArray &b) { set32(b, 24, 0); }),
        changed("association-entries-past-the-end", [](QByteArray &b) { set16(b, 52, 0x7FFE); }),
        changed("string-count-32767", [count](QByteArray &b) { set16(b, count, 0x7FFF); }),
        changed("string-count-negative", [count](QByteArray &b) { set16(b, count, 0x8000); }),
        changed("string-length-past-the-end", [](QByteArray &b) { b[b.size() - 8] = char(0xFF); }),
        {QStringLiteral("truncated-in-the-strings"), family.bytes().left(family.bytes().size() - 3)},
        {QStringLiteral("truncated-in-the-association-table"), family.bytes().left(57)},
    };
}

inline QByteArray suitcaseFork(const QList<QByteArray> &fonds)
{
    QList<FixtureResource> resources{{fourCC("vers"), 1, {}, QByteArray("\x01\x00", 2)}};
    qint16 id = 256;
    for (const QByteArray &fond : fonds)
        resources.append({fourCC("FOND"), id++, {}, fond});
    return buildResourceFork(resources);
}

// A fork whose second family reference (257) points into the bytes of the first (256): the Times
// family hidden after Helvetica's, with its own length word. Each resource lies inside the fork,
// but they overlap, as no Resource Manager writes them.
inline QByteArray overlappingSuitcaseFork()
{
    FondFixture times;
    times.strings = {"Times"};
    const QByteArray helvetica = helveticaFamily().bytes();
    QByteArray outer = helvetica;
    put32(outer, quint32(times.bytes().size()));
    outer.append(times.bytes());
    QByteArray fork = suitcaseFork({outer, QByteArray(4, '\0')});
    // The reference of 257: its id, no name, no attributes, then its 3-byte offset, counted from
    // the start of the data area, where the 'vers' resource takes the first 6 bytes.
    const qsizetype reference = fork.lastIndexOf(QByteArray("\x01\x01\xFF\xFF\x00", 5));
    const quint32 lengthWordOf256 = 6;
    const quint32 inside = lengthWordOf256 + 4 + quint32(helvetica.size());
    fork[reference + 5] = char(inside >> 16);
    fork[reference + 6] = char((inside >> 8) & 0xFF);
    fork[reference + 7] = char(inside & 0xFF);
    return fork;
}

// A suitcase as it arrives from a Mac on a Linux volume: an empty data fork, with its type code
// and its resource fork in the "._" sidecar beside it.
inline bool writeSuitcase(const QString &path, const QByteArray &fork, const char (&type)[5] = "FFIL")
{
    return writeFile(path, {}) &&
           writeFile(QFileInfo(path).dir().filePath(QStringLiteral("._") + QFileInfo(path).fileName()),
                     buildAppleDouble(finderInfoBytes(type, "DMOV"), fork));
}

// A file whose sidecar gives it only a type code.
inline bool writeTypeCode(const QString &path, const char (&type)[5])
{
    return writeFile(QFileInfo(path).dir().filePath(QStringLiteral("._") + QFileInfo(path).fileName()),
                     buildAppleDouble(finderInfoBytes(type, "????"), {}));
}

// A font collection ('ttcf') holding the given single-font files in order: each font's table
// directory rewritten to the tables' new places.
inline QByteArray fontCollection(const QList<QByteArray> &fonts)
{
    const auto read16 = [](const QByteArray &b, int at) { return (quint8(b[at]) << 8) | quint8(b[at + 1]); };
    const auto read32 = [](const QByteArray &b, int at) {
        return (quint32(quint8(b[at])) << 24) | (quint32(quint8(b[at + 1])) << 16) | (quint32(quint8(b[at + 2])) << 8)
            | quint32(quint8(b[at + 3]));
    };
    QByteArray out("ttcf");
    put32(out, 0x00010000);
    put32(out, quint32(fonts.size()));
    const int offsetsAt = int(out.size());
    out.append(QByteArray(4 * int(fonts.size()), '\0'));
    for (int f = 0; f < fonts.size(); ++f) {
        const QByteArray &font = fonts[f];
        const int tables = read16(font, 4);
        const quint32 directoryAt = quint32(out.size());
        QByteArray offset;
        put32(offset, directoryAt);
        out.replace(offsetsAt + 4 * f, 4, offset);
        QByteArray directory = font.left(12 + 16 * tables);
        QByteArray data;
        const quint32 dataAt = directoryAt + quint32(directory.size());
        for (int t = 0; t < tables; ++t) {
            const int record = 12 + 16 * t;
            const quint32 from = read32(font, record + 8);
            const quint32 length = read32(font, record + 12);
            QByteArray place;
            put32(place, dataAt + quint32(data.size()));
            directory.replace(record + 8, 4, place);
            data.append(font.mid(from, length));
            while (data.size() % 4)
                data.append('\0');
        }
        out.append(directory).append(data);
    }
    return out;
}

// A catalogue in its own temporary Application Support and home folders.
class CatalogTest : public TempDirTest {
protected:
    QString supportFolder() const { return path(QStringLiteral("support")); }
    QString homeFolder() const { return path(QStringLiteral("home")); }
    kestora::catalog::AssetsDatabase &catalogue() { return m_catalogue; }
    platform::Database &db()
    {
        platform::Database *d = m_catalogue.database();
        EXPECT_NE(d, nullptr);
        return *d;
    }

    // Replaces the saved folders.
    void saveFolders(const QList<std::pair<QString, QString>> &folders)
    {
        ASSERT_TRUE(db().executeUpdate(QStringLiteral("DELETE FROM font_directories")));
        for (const auto &[folder, recurse] : folders)
            ASSERT_TRUE(db().executeUpdate(
                QStringLiteral("INSERT INTO font_directories (directoryPath, recurse) VALUES (?, ?)"), {folder, recurse}));
    }

    // (postScriptName, filePath) of every font row, in id order.
    QList<std::pair<QString, QString>> fontRows()
    {
        QList<std::pair<QString, QString>> out;
        std::optional<platform::ResultSet> rows =
            db().executeQuery(QStringLiteral("SELECT postScriptName, filePath FROM fonts ORDER BY id"));
        while (rows && rows->next())
            out.append({rows->value(QStringLiteral("postScriptName")).toString(),
                        rows->value(QStringLiteral("filePath")).toString()});
        return out;
    }

    QSet<QString> storedFiles()
    {
        QSet<QString> out;
        for (const auto &row : fontRows())
            out.insert(row.second);
        return out;
    }

    kestora::catalog::AssetsDatabase m_catalogue{supportFolder(), homeFolder()};
};

} // namespace kestora::test::catalog
