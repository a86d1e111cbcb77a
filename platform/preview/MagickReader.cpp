#include "platform/preview/MagickReader.h"

#include "platform/preview/PreviewFormat.h"

#include <Magick++.h>

#include <cmath>
#include <mutex>
#include <algorithm>
#include <climits>

namespace kestora::platform {

namespace {

using MagickSize = MagickCore::MagickSizeType;

void lowerTo(MagickSize (*get)(), void (*set)(MagickSize), MagickSize ceiling)
{
    set(std::min(get(), ceiling));
}

void initializeMagickOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Magick::InitializeMagick(nullptr);
        // Tighter than the system policy at most, never looser: a hostile header must not make
        // ImageMagick allocate or spill to disk without bound.
        lowerTo(&Magick::ResourceLimits::width, &Magick::ResourceLimits::width, 32768);
        lowerTo(&Magick::ResourceLimits::height, &Magick::ResourceLimits::height, 32768);
        lowerTo(&Magick::ResourceLimits::area, &Magick::ResourceLimits::area, MagickSize{256} << 20);
        lowerTo(&Magick::ResourceLimits::memory, &Magick::ResourceLimits::memory, MagickSize{512} << 20);
        lowerTo(&Magick::ResourceLimits::disk, &Magick::ResourceLimits::disk, MagickSize{1} << 30);
    });
}

// ImageMagick's lazily built coder and delegate tables are guarded by its own semaphores, which
// thread checkers cannot see and which have let two first reads race; one call at a time costs
// little next to the decoding itself, and the coders' own threads (OpenMP) still run.
std::mutex &magickMutex()
{
    static std::mutex mutex;
    return mutex;
}

bool usable(const QByteArray &bytes, const QByteArray &coder)
{
    return !bytes.isEmpty() && bytes.size() <= MagickReader::kMaxInputSize && !coder.isEmpty();
}

enum class Load { Pixels, HeaderOnly };

// The first image of bytes as coder reads it: decoded, or only its header pinged. read() and
// ping() must limit ImageMagick the same way, so both come through here. Errors throw (as
// Magick++ does); warnings do not, since they still leave a picture behind and the caller's
// size check tells whether it is usable.
Magick::Image loadFirstImage(const QByteArray &bytes, const QByteArray &coder, Load load)
{
    Magick::Image image;
    image.quiet(true);
    // One image only: for a Photoshop file that is the flattened composite, and its layers
    // are never decoded.
    image.subImage(0);
    image.subRange(1);
    image.magick(coder.toStdString());
    const Magick::Blob blob(bytes.constData(), static_cast<size_t>(bytes.size()));
    try {
        if (load == Load::Pixels)
            image.read(blob);
        else
            image.ping(blob);
    } catch (const Magick::Warning &) {
    }
    return image;
}

std::optional<double> toDpi(double value, Magick::ResolutionType units)
{
    if (!std::isfinite(value) || value <= 0)
        return std::nullopt;
    double dpi = 0;
    if (units == Magick::PixelsPerInchResolution)
        dpi = value;
    else if (units == Magick::PixelsPerCentimeterResolution)
        dpi = value * 2.54;
    else
        return std::nullopt;
    // Resolutions stored per metre or centimetre come back a hair off the round figure.
    return std::round(dpi * 100.0) / 100.0;
}

} // namespace

QImage MagickReader::read(const QByteArray &bytes, const QByteArray &coder, const QSize &box)
{
    if (!usable(bytes, coder))
        return {};
    initializeMagickOnce();
    const std::lock_guard lock(magickMutex());
    try {
        Magick::Image image = loadFirstImage(bytes, coder, Load::Pixels);
        const size_t width = image.columns();
        const size_t height = image.rows();
        if (width == 0 || height == 0 || width > 32768 || height > 32768)
            return {};
        const QSize natural(static_cast<int>(width), static_cast<int>(height));
        QSize target = fittedSize(natural, box);
        // A raster image is made smaller to fit, never larger.
        if (target.width() > natural.width() || target.height() > natural.height())
            target = natural;
        if (target.isEmpty())
            return {};
        if (image.colorSpace() != Magick::sRGBColorspace && image.colorSpace() != Magick::RGBColorspace
            && image.colorSpace() != Magick::GRAYColorspace)
            image.colorSpace(Magick::sRGBColorspace);
        if (target != QSize(static_cast<int>(width), static_cast<int>(height))) {
            Magick::Geometry geometry(static_cast<size_t>(target.width()), static_cast<size_t>(target.height()));
            geometry.aspect(true);
            image.resize(geometry);
        }
        QImage out(static_cast<int>(image.columns()), static_cast<int>(image.rows()), QImage::Format_RGBA8888);
        if (out.isNull())
            return {};
        // Rows of a 32-bit format carry no padding, so the pixels can be written in one go.
        image.write(0, 0, image.columns(), image.rows(), "RGBA", Magick::CharPixel, out.bits());
        return out.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    } catch (const std::exception &) {
        return {};
    }
}

std::optional<MagickPing> MagickReader::ping(const QByteArray &bytes, const QByteArray &coder)
{
    if (!usable(bytes, coder))
        return std::nullopt;
    initializeMagickOnce();
    const std::lock_guard lock(magickMutex());
    try {
        const Magick::Image image = loadFirstImage(bytes, coder, Load::HeaderOnly);
        if (image.columns() == 0 || image.rows() == 0 || image.columns() > INT_MAX || image.rows() > INT_MAX)
            return std::nullopt;
        MagickPing facts;
        facts.pixelSize = QSize(static_cast<int>(image.columns()), static_cast<int>(image.rows()));
        const Magick::ResolutionType units = image.resolutionUnits();
        facts.dpiWidth = toDpi(image.xResolution(), units);
        facts.dpiHeight = toDpi(image.yResolution(), units);
        return facts;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

} // namespace kestora::platform
