/*
 * Builds the info pane's dictionary for a file from two independent sources, the image header and
 * the XMP packet, either of which may be missing. infoWithPath does the reading and infoFrom does
 * the combining, so the combining also works on facts obtained elsewhere. Sizes and resolutions
 * become display text through small helpers that drop absent parts, and the remaining XMP values
 * pass through as read.
 */
#include "inspection/VDImageInfo.h"

#include "inspection/VDXMPReader.h"
#include "inspection/XmpInfoKeys.h"
#include "platform/core/DisplayTitles.h"

#include <QStringList>

#include <cstdio>

using kestora::platform::ImageProperties;

namespace {

const QString kTimes = QStringLiteral(" \u00D7 ");

QString widthText(const QString &value) { return value + QStringLiteral(" width"); }
QString heightText(const QString &value) { return value + QStringLiteral(" height"); }

// "%@ width × %@ height (%@)" with the parts the dictionary has; nullopt when it has none.
std::optional<QString> pageSizeText(const QVariantMap &pageSize)
{
    QStringList sizes;
    if (pageSize.contains(VDXMPMaxPageSizeWidthKey))
        sizes.append(widthText(plainText(pageSize.value(VDXMPMaxPageSizeWidthKey))));
    if (pageSize.contains(VDXMPMaxPageSizeHeightKey))
        sizes.append(heightText(plainText(pageSize.value(VDXMPMaxPageSizeHeightKey))));
    // join() puts the sign only between two parts, so a width alone gives "612 width" without a
    // trailing sign.
    QString text = sizes.join(kTimes);
    if (pageSize.contains(VDXMPMaxPageSizeUnitKey)) {
        const QString unit = QStringLiteral("(") + plainText(pageSize.value(VDXMPMaxPageSizeUnitKey)) + QStringLiteral(")");
        // With neither width nor height the unit stands alone, as "(Points)", without a leading
        // space.
        text = text.isEmpty() ? unit : text + u' ' + unit;
    }
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

void addResolution(KSInfoDictionary &info, const ImageProperties &properties)
{
    const std::optional<double> &x = properties.dpiWidth;
    const std::optional<double> &y = properties.dpiHeight;
    // The comparison is exact: 300 and 300 insert the number 300, while 300 and 300.5 insert a
    // text naming both. Readers of this key must therefore accept a number or a string.
    if (x && y && *x == *y)
        info.insert(VDImageInfoResolutionKey, *x);
    else if (x && y)
        info.insert(VDImageInfoResolutionKey, widthText(plainText(*x)) + kTimes + heightText(plainText(*y)));
    else if (x)
        info.insert(VDImageInfoResolutionKey, widthText(plainText(*x)));
    else if (y)
        info.insert(VDImageInfoResolutionKey, heightText(plainText(*y)));
}

void addXmp(KSInfoDictionary &info, const QVariantMap &xmp)
{
    for (const QString *key : {&VDXMPFormatKey, &VDXMPCreatorToolKey, &VDXMPMetadataDateKey, &VDXMPCreateDateKey,
                               &VDXMPModifyDateKey}) {
        const auto found = xmp.constFind(*key);
        if (found != xmp.constEnd())
            info.insert(*key, *found);
    }
    if (xmp.contains(VDXMPMaxPageSizeKey)) {
        // toMap() turns a value that is not a map into an empty one, for which pageSizeText
        // answers nullopt, so a malformed page size leaves the key out.
        if (const std::optional<QString> text = pageSizeText(xmp.value(VDXMPMaxPageSizeKey).toMap()))
            info.insert(VDXMPMaxPageSizeKey, *text);
    }
}

} // namespace

std::optional<KSInfoDictionary> VDImageInfo::infoWithPath(const QString &path)
{
    std::optional<QVariantMap> xmp;
    // Holding the shared_ptr keeps the reader object alive through the call even if the shared
    // reader is invalidated meanwhile. Without a reader xmp stays nullopt and the image properties
    // are still used.
    if (const std::shared_ptr<VDXMPReader> reader = VDXMPReader::sharedReader())
        xmp = reader->infoAtPath(path);
    const std::optional<ImageProperties> properties = ImageProperties::ofFile(path);
    if (!properties)
        std::fputs("failed source!\n", stdout);
    return infoFrom(properties, xmp);
}

std::optional<KSInfoDictionary> VDImageInfo::infoFrom(const std::optional<ImageProperties> &properties,
                                                      const std::optional<QVariantMap> &xmp)
{
    KSInfoDictionary info;
    if (properties) {
        if (properties->pixelSize) {
            info.insert(VDImageInfoPixelDimensionsKey, widthText(groupedNumber(properties->pixelSize->width())) + kTimes
                                                           + heightText(groupedNumber(properties->pixelSize->height())));
        }
        addResolution(info, *properties);
    }
    // Kept also when the file could not be opened as an image: what made a document and when
    // still tells the user something.
    if (xmp && !xmp->isEmpty())
        addXmp(info, *xmp);
    if (!properties)
        return info;
    // Tested only for a file that did open; the failed case above returns its dictionary even when
    // that is empty, which lets callers tell the two apart.
    if (info.isEmpty())
        return std::nullopt;
    return info;
}

QString VDImageInfo::localizedTitleForKey(const QString &key)
{
    // The two keys of our own are display texts already; spreading them out again would show
    // "Pixel  Dimensions" and "Resolution ( DPI)".
    if (key == VDImageInfoPixelDimensionsKey || key == VDImageInfoResolutionKey)
        return key;
    return kestora::platform::titleStringFromMixedCase(key);
}

QString VDImageInfo::groupedNumber(qint64 value)
{
    const bool negative = value < 0;
    // The magnitude as unsigned, so the smallest value does not overflow.
    const quint64 magnitude = negative ? quint64(0) - quint64(value) : quint64(value);
    QString digits = QString::number(magnitude);
    // Works from the right, so an inserted comma never shifts a position still to come: 1234567
    // becomes 1234,567 at position 4 and 1,234,567 at position 1. Position 0 is excluded, so 123
    // gets no leading comma.
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, u',');
    return negative ? QStringLiteral("-") + digits : digits;
}
