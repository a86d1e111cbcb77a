/*
 * Holds the desktop integration files against the application's own document types. One test takes
 * the types from the bundle's property list and looks each one up in the desktop entry and in the
 * MIME declarations; the other checks the magic bytes declared for the collection type. Both read
 * the XML through the same small parser, which returns globs and magic keyed by MIME type.
 */
#include "tests/support/TestSupport.h"

#include "platform/core/Bundle.h"
#include "platform/ui/DocumentTypes.h"

#include <QDir>
#include <QXmlStreamReader>

#include <map>
#include <vector>

using namespace kestora;

namespace {

// Without KESTORA_SOURCE_DIR the path starts at the current directory, so the tests must then be
// run from the source root.
QString desktopFile(const QString &name)
{
    return QDir(qEnvironmentVariable("KESTORA_SOURCE_DIR", QDir::currentPath())).filePath(QStringLiteral("resources/desktop/") + name);
}

// The magic values of shared-mime-info, with their \xNN escapes turned into bytes.
QByteArray unescapeMagic(const QString &value)
{
    QByteArray bytes;
    const QByteArray text = value.toLatin1();
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The bound makes sure both hex digits exist. For the eight characters \x04\x0b, i = 0
        // yields byte 04 and moves to 4, where 4 + 3 = 7 is still inside, so two bytes come out. A
        // backslash without this form is copied as it stands.
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
            bytes += static_cast<char>(text.mid(i + 2, 2).toInt(nullptr, 16));
            i += 3;
        } else {
            bytes += text[i];
        }
    }
    return bytes;
}

struct MimeDeclaration {
    QStringList globs;
    std::vector<QByteArray> magic;
};

// An entry is created by the first glob or match of a type, so a type with neither is absent from
// the map.
std::map<QString, MimeDeclaration> readMimeXml(const QString &path)
{
    std::map<QString, MimeDeclaration> types;
    const QByteArray xml = test::readFile(path);
    QXmlStreamReader reader(xml);
    QString current;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto attributes = reader.attributes();
        if (reader.name() == QLatin1String("mime-type"))
            current = attributes.value(QLatin1String("type")).toString();
        else if (reader.name() == QLatin1String("glob"))
            types[current].globs << attributes.value(QLatin1String("pattern")).toString();
        else if (reader.name() == QLatin1String("match"))
            types[current].magic.push_back(unescapeMagic(attributes.value(QLatin1String("value")).toString()));
    }
    // atEnd() is also true after a parse error, so this tells a broken file from one read to its
    // end.
    EXPECT_FALSE(reader.hasError()) << qPrintable(reader.errorString());
    return types;
}

// The desktop is told about exactly the files the application opens.
TEST(DesktopFiles, DeclareTheApplicationsDocumentTypes)
{
    const platform::DocumentTypes types = platform::DocumentTypes::fromPropertyList(
        platform::Bundle::main().objectForInfoDictionaryKey(QStringLiteral("CFBundleDocumentTypes")));
    // An empty list would let the loops below pass without checking anything.
    ASSERT_FALSE(types.isEmpty());

    // Desktop entries are not INI files (";" separates list items there), so read by hand.
    std::map<QString, QString> entry;
    for (const QByteArray &line : test::readFile(desktopFile(QStringLiteral("kestora.desktop"))).split('\n')) {
        const qsizetype equals = line.indexOf('=');
        // Splits at the first equals sign, so a value may contain more of them. Group headers and
        // blank lines have none and are skipped.
        if (equals > 0)
            entry[QString::fromUtf8(line.left(equals))] = QString::fromUtf8(line.mid(equals + 1));
    }
    EXPECT_EQ(entry[QStringLiteral("Type")], QStringLiteral("Application"));
    EXPECT_EQ(entry[QStringLiteral("Exec")], QStringLiteral("kestora %F"));
    // A list closed by a semicolon, such as "a;b;", would otherwise end in an empty item.
    const QStringList desktopMimeTypes = entry[QStringLiteral("MimeType")].split(QLatin1Char(';'), Qt::SkipEmptyParts);

    const std::map<QString, MimeDeclaration> declared = readMimeXml(desktopFile(QStringLiteral("kestora-mime.xml")));
    for (const platform::DocumentType &type : types.all()) {
        for (const QString &mime : type.mimeTypes) {
            EXPECT_TRUE(desktopMimeTypes.contains(mime)) << qPrintable(mime);
            const auto found = declared.find(mime);
            // Fatal, because found is dereferenced for the extensions below.
            ASSERT_NE(found, declared.end()) << qPrintable(mime);
            for (const QString &extension : type.extensions) {
                // shared-mime-info globs match without regard to case.
                EXPECT_TRUE(found->second.globs.contains(QStringLiteral("*.") + extension.toLower()))
                    << qPrintable(extension);
            }
        }
    }
}

TEST(DesktopFiles, TheCollectionMagicIsTheTypedStreamHeader)
{
    const std::map<QString, MimeDeclaration> declared = readMimeXml(desktopFile(QStringLiteral("kestora-mime.xml")));
    const auto collection = declared.find(QStringLiteral("application/x-kestora-collection"));
    ASSERT_NE(collection, declared.end());
    // Fatal, because both entries are indexed at the end.
    ASSERT_EQ(collection->second.magic.size(), 2u);
    for (const QByteArray &magic : collection->second.magic) {
        // Counts bytes after unescaping; an escape left as text would count four instead of one.
        EXPECT_EQ(magic.size(), 13);
        EXPECT_TRUE(platform::hasTypedStreamHeader(magic)) << magic.toHex().constData();
    }
    // Two equal entries would pass the loop, so the difference is checked separately.
    EXPECT_NE(collection->second.magic[0], collection->second.magic[1]);
}

} // namespace
