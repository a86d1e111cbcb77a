#pragma once

// The information of a document or image file for the info pane: its pixel size and resolution
// (read from the file's header, never decoding its pixels) and the XMP fields that tell what
// made it and when.
//
// Keys in the order they are filled: "Pixel Dimensions" ("2,480 width × 3,508 height"),
// "Resolution (DPI)" (the number itself when both directions agree, else "300 width × 150
// height", "300 width" or "150 height"), then from the XMP information "format", "CreatorTool",
// "MetadataDate", "CreateDate", "ModifyDate" (values as read) and "MaxPageSize" ("612 width ×
// 792 height (Points)"; a part the file leaves out is left out of the text).
//
// PDF and PostScript documents have no pixel properties here: their page is no image.

#include "inspection/KSInfoDictionary.h"
#include "platform/preview/ImageProperties.h"

#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <optional>

inline const QString VDImageInfoPixelDimensionsKey = QStringLiteral("Pixel Dimensions");
inline const QString VDImageInfoResolutionKey = QStringLiteral("Resolution (DPI)");

class VDImageInfo {
public:
    // The information of the file at path, reading its XMP through the shared reader. A file
    // that cannot be opened logs "failed source!" and gives its XMP fields alone (an empty
    // dictionary when it has none); a file with neither image properties nor XMP gives none.
    static std::optional<KSInfoDictionary> infoWithPath(const QString &path);

    // The same from facts already read: properties nullopt stands for a file that could not be
    // opened.
    static std::optional<KSInfoDictionary> infoFrom(const std::optional<kestora::platform::ImageProperties> &properties,
                                                    const std::optional<QVariantMap> &xmp);

    // The display title of a key: its words spread out ("CreatorTool" is "Creator Tool"); the
    // pixel and resolution keys are titles as they stand.
    static QString localizedTitleForKey(const QString &key);

    // "2,480": groups of three digits joined by ",", whatever the locale says.
    static QString groupedNumber(qint64 value);

    const QUrl &url() const { return m_url; }
    void setUrl(const QUrl &url) { m_url = url; }

private:
    QUrl m_url;
};
