#pragma once

// Fixtures of the entry-model tests: image providers and preview renderers that record what they
// were asked and answer distinct images, Mac metadata written beside temporary files, and entry
// trees built by hand.

#include "model/KSDocFile.h"
#include "model/KSDocFileServices.h"
#include "platform/files/AppleDouble.h"
#include "platform/files/ExtendedAttributes.h"
#include "platform/files/FinderInfo.h"
#include "platform/files/HFSCode.h"
#include "tests/support/TestSupport.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QStringList>

namespace kestora::test {

// A temporary folder whose files the test writes by name.
class ModelFilesTest : public TempDirTest {
protected:
    QString file(const QString &name, const QByteArray &bytes = "data")
    {
        const QString p = path(name);
        EXPECT_TRUE(writeFile(p, bytes));
        return p;
    }
};

// A small image whose colour says which request made it.
inline QImage markerImage(QRgb colour, QSize size = QSize(16, 16))
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

inline QRgb colourOf(const QImage &image)
{
    return image.isNull() ? 0 : image.pixel(0, 0);
}

class RecordingImageProvider : public KSImageProvider {
public:
    QImage iconForFile(const QString &path) override
    {
        iconRequests.append(path);
        return markerImage(qRgb(10, 20, 30), QSize(128, 128));
    }
    QImage namedImage(const QString &name) override
    {
        namedRequests.append(name);
        // One colour per name, so a test can tell the images apart.
        const uint h = qHash(name);
        return markerImage(qRgb(int(h & 0xFF), int((h >> 8) & 0xFF), int((h >> 16) & 0xFF) | 1));
    }
    QStringList iconRequests;
    QStringList namedRequests;
};

class RecordingPreviewRenderer : public KSPreviewRenderer {
public:
    QImage previewOfFile(const QString &path) override
    {
        calls.append(QStringLiteral("preview:") + path);
        return previewAnswer;
    }
    QImage thumbnail(const QString &path, const QSize &size) override
    {
        calls.append(QStringLiteral("thumb:") + path);
        if (path.endsWith(QStringLiteral(".none")))
            return {};
        return markerImage(qRgb(0, 0, 0xFF), size / 2);
    }
    QImage previewAnswer;
    QStringList calls;
};

// Installs the services for one test and removes them afterwards.
class ServicesScope {
public:
    ServicesScope(KSImageProvider *images, KSPreviewRenderer *previews = nullptr)
    {
        KSDocFileServices::setImageProvider(images);
        KSDocFileServices::setPreviewRenderer(previews);
    }
    ~ServicesScope()
    {
        KSDocFileServices::setImageProvider(nullptr);
        KSDocFileServices::setPreviewRenderer(nullptr);
    }
};

inline void putBE16(QByteArray &out, quint32 v)
{
    out.append(char((v >> 8) & 0xFF)).append(char(v & 0xFF));
}

inline void putBE32(QByteArray &out, quint32 v)
{
    putBE16(out, v >> 16);
    putBE16(out, v & 0xFFFF);
}

// A resource fork holding 'PICT' resources with the given ids and bytes.
inline QByteArray pictResourceFork(const QList<QPair<qint16, QByteArray>> &pictures)
{
    QByteArray data;
    QList<quint32> offsets;
    for (const auto &[id, bytes] : pictures) {
        offsets.append(quint32(data.size()));
        putBE32(data, quint32(bytes.size()));
        data.append(bytes);
    }
    const quint32 dataOffset = 256;
    const quint32 mapOffset = dataOffset + quint32(data.size());
    QByteArray map(24, '\0');
    putBE16(map, 28);                                       // type list offset
    putBE16(map, quint32(28 + 10 + 12 * pictures.size())); // name list offset
    putBE16(map, 0);                                        // one type
    putBE32(map, platform::hfscode::code("PICT"));
    putBE16(map, quint32(pictures.size() - 1));
    putBE16(map, 10); // its references, from the type list
    for (int i = 0; i < pictures.size(); ++i) {
        putBE16(map, quint16(pictures[i].first));
        putBE16(map, 0xFFFF);
        map.append('\0');
        map.append(char((offsets[i] >> 16) & 0xFF)).append(char((offsets[i] >> 8) & 0xFF)).append(char(offsets[i] & 0xFF));
        putBE32(map, 0);
    }
    QByteArray fork;
    putBE32(fork, dataOffset);
    putBE32(fork, mapOffset);
    putBE32(fork, quint32(data.size()));
    putBE32(fork, quint32(map.size()));
    fork.append(QByteArray(int(dataOffset) - fork.size(), '\0'));
    fork.append(data);
    fork.append(map);
    return fork;
}

// Writes an AppleDouble sidecar `._name` beside the file with the given codes and fork.
inline bool writeSidecar(const QString &filePath, const char (&type)[5], const char (&creator)[5],
                         const QByteArray &fork = QByteArray())
{
    const int slash = int(filePath.lastIndexOf(u'/'));
    const QString sidecar = filePath.left(slash + 1) + QStringLiteral("._") + filePath.mid(slash + 1);
    const auto info = platform::FinderInfo::withCodes(platform::hfscode::code(type), platform::hfscode::code(creator));
    return writeFile(sidecar, platform::writeAppleDouble(info, fork));
}

// Sets the Finder-info attribute of a file; false when the file system keeps no user attributes.
inline bool writeFinderInfoAttribute(const QString &filePath, const char (&type)[5], const char (&creator)[5])
{
    const auto info = platform::FinderInfo::withCodes(platform::hfscode::code(type), platform::hfscode::code(creator));
    return platform::ExtendedAttributes::system().setValue(filePath, "user.com.apple.FinderInfo", info.bytes) == 0;
}

} // namespace kestora::test
