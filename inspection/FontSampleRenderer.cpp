/*
 * Draws a square picture of a font's characters, or a grey notice when the font can't be had.
 * render() asks fontNamed() for a font, which goes from the registry's face to the families Qt
 * registers for its file, and then paints through sampleImage() or noPreviewImage(). Both start
 * from the same clear picture. The notice font doubles as a switch: without it nothing is drawn at
 * all. Families are remembered per file for the whole process, behind a mutex.
 */
#include "inspection/FontSampleRenderer.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>

#include <mutex>

using kestora::platform::FontFace;
using kestora::platform::FontNameKey;
using kestora::platform::FontRegistry;

namespace {

// 72 dots per inch: a point of the design is a pixel of the picture.
constexpr int kDotsPerMeterAt72Dpi = 2835;

QImage clearPicture()
{
    QImage image(FontSampleRenderer::kSide, FontSampleRenderer::kSide, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it has to be cleared before anything is painted over
    // it.
    image.fill(Qt::transparent);
    // 72 / 0.0254 is 2834.6, rounded to 2835. Set before a painter or font metrics use the image,
    // since point sizes are turned into pixels by its resolution.
    image.setDotsPerMeterX(kDotsPerMeterAt72Dpi);
    image.setDotsPerMeterY(kDotsPerMeterAt72Dpi);
    return image;
}

// The font families Qt registered for each font file handed to it, so a file is added once.
QStringList applicationFamiliesOf(const QString &path)
{
    static std::mutex mutex;
    static QHash<QString, QStringList> families;
    // Held while the font is added too, so two threads asking for one file can't both register it.
    const std::lock_guard lock(mutex);
    const auto found = families.constFind(path);
    if (found != families.constEnd())
        return *found;
    const int id = QFontDatabase::addApplicationFont(path);
    const QStringList added = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    // A failure is stored as an empty list, so a file Qt refused isn't tried again while the
    // process runs.
    families.insert(path, added);
    return added;
}

} // namespace

std::optional<QFont> FontSampleRenderer::boldApplicationFont()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return std::nullopt;
    QFont font = QGuiApplication::font();
    font.setBold(true);
    // Qt gives -1 as the point size of a font that was set in pixels; such a font is tripled by
    // its pixel size instead.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * 3);
    else
        font.setPixelSize(font.pixelSize() * 3);
    font.setKerning(false);
    return font;
}

QString FontSampleRenderer::sampleText()
{
    return QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz1234567890!@#$%^&*()");
}

QString FontSampleRenderer::noPreviewText()
{
    return QStringLiteral("No Preview Found");
}

FontSampleRenderer::FontSampleRenderer() : FontSampleRenderer(FontRegistry::shared(), boldApplicationFont()) {}

FontSampleRenderer::FontSampleRenderer(std::shared_ptr<const FontRegistry> registry, std::optional<QFont> noPreviewFont)
    : m_registry(std::move(registry)), m_noPreviewFont(std::move(noPreviewFont))
{
}

QImage FontSampleRenderer::render(const QString &postScriptName) const
{
    // Comes before the look-up, so even an installed font gives a null image here.
    // boldApplicationFont() leaves the font out when there is no GUI application.
    if (!m_noPreviewFont)
        return {};
    if (const std::optional<QFont> font = fontNamed(postScriptName))
        return sampleImage(*font);
    return noPreviewImage();
}

std::optional<QFont> FontSampleRenderer::fontNamed(const QString &postScriptName) const
{
    if (!m_registry || !m_noPreviewFont || postScriptName.isEmpty())
        return std::nullopt;
    const std::optional<FontFace> face = m_registry->preferredFace(postScriptName);
    if (!face)
        return std::nullopt;
    const QStringList families = applicationFamiliesOf(face->path);
    if (families.isEmpty())
        return std::nullopt;
    const kestora::platform::FontNameTable names = m_registry->nameTable(*face);
    const QString family = names.value(FontNameKey::Family);
    // One file can hold several families. The registry's name is preferred, but only if Qt knows
    // it; otherwise Qt would substitute another font, so the file's first family is used.
    QFont font(families.contains(family) ? family : families.first());
    // The family alone doesn't tell its faces apart; the style name asks for the bold or italic
    // one, say.
    if (const QString style = names.value(FontNameKey::SubFamily); !style.isEmpty())
        font.setStyleName(style);
    font.setPointSize(kSamplePointSize);
    return font;
}

QImage FontSampleRenderer::sampleImage(const QFont &font) const
{
    QImage image = clearPicture();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // The text has no blanks: only wrapping anywhere breaks it into lines.
    const QRectF box(kInset, kInset, kSide - 2 * kInset, kSide - 2 * kInset);
    // Keeps the border of kInset pixels clear when the lines need more room than the box has.
    painter.setClipRect(box);
    painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextWrapAnywhere, sampleText());
    painter.end();
    return image;
}

QImage FontSampleRenderer::noPreviewImage() const
{
    if (!m_noPreviewFont)
        return {};
    QImage image = clearPicture();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(*m_noPreviewFont);
    painter.setPen(QColor::fromRgbF(0.5, 0.5, 0.5));
    // Measured for the image, so the width and height are in its pixels and not those of a screen.
    const QFontMetricsF metrics(*m_noPreviewFont, &image);
    const float width = float(metrics.horizontalAdvance(noPreviewText()));
    const float height = float(metrics.height());
    const float x = (float(kSide) - width) * 0.5f;
    const float y = (float(kSide) - height) * 0.5f;
    // drawText() takes the baseline at a point, while y is the top of the line, hence the ascent.
    // In a square of 200, a height of 40 and an ascent of 30 would give y 80 and a baseline at
    // 110.
    painter.drawText(QPointF(x, y + metrics.ascent()), noPreviewText());
    painter.end();
    return image;
}
