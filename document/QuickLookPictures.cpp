#include "document/QuickLookPictures.h"

#include "model/KSDocFileServices.h"
#include "platform/core/MainThread.h"

#include <QFileInfo>
#include <QGlyphRun>
#include <QPainter>
#include <QPointer>
#include <QRawFont>

using kestora::platform::PreviewRenderer;

QuickLookPictures::QuickLookPictures(QThreadPool *pool)
    : m_pool(pool)
{
    if (!m_pool) {
        m_ownPool = std::make_unique<QThreadPool>();
        m_ownPool->setMaxThreadCount(2);
        m_pool = m_ownPool.get();
    }
}

QuickLookPictures::~QuickLookPictures()
{
    waitForDone();
}

void QuickLookPictures::waitForDone()
{
    if (m_ownPool)
        m_ownPool->waitForDone();
}

bool QuickLookPictures::isFontFile(const QString &path)
{
    static const QStringList extensions = {QStringLiteral("ttf"), QStringLiteral("otf"), QStringLiteral("ttc"),
                                           QStringLiteral("otc"), QStringLiteral("pfb"), QStringLiteral("pfa"),
                                           QStringLiteral("dfont")};
    return extensions.contains(QFileInfo(path).suffix().toLower());
}

namespace {

// One line of text in the font, its baseline at y; answers the line's height.
double drawLine(QPainter &p, const QRawFont &font, const QString &text, double x, double y, double maxWidth)
{
    QList<quint32> glyphs = font.glyphIndexesForString(text);
    QList<QPointF> advances = font.advancesForGlyphIndexes(glyphs);
    QList<QPointF> positions;
    double at = 0;
    qsizetype kept = 0;
    for (qsizetype k = 0; k < glyphs.size(); ++k) {
        if (at + advances[k].x() > maxWidth)
            break;
        positions.append(QPointF(at, 0));
        at += advances[k].x();
        ++kept;
    }
    glyphs.resize(kept);
    QGlyphRun run;
    run.setRawFont(font);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    p.drawGlyphRun(QPointF(x, y), run);
    return font.ascent() + font.descent() + font.leading();
}

} // namespace

QImage QuickLookPictures::fontSample(const QString &path, const QSize &size, QString *fontName)
{
    if (size.isEmpty())
        return {};
    const double unit = std::clamp(size.width() / 16.0, 10.0, 48.0);
    const QRawFont probe(path, unit);
    if (!probe.isValid())
        return {};
    if (fontName)
        *fontName = QStringLiteral("%1 %2").arg(probe.familyName(), probe.styleName()).trimmed();
    QImage card(size, QImage::Format_ARGB32_Premultiplied);
    card.fill(Qt::white);
    QPainter p(&card);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::black);
    const double margin = unit;
    const double width = size.width() - 2 * margin;
    double y = margin;
    struct Line {
        double scale;
        QString text;
    };
    const Line lines[] = {
        {1.6, QStringLiteral("Aa Bb Cc Dd Ee Ff")},
        {1.0, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ")},
        {1.0, QStringLiteral("abcdefghijklmnopqrstuvwxyz")},
        {1.0, QStringLiteral("0123456789 .,;:!?&@()")},
        {0.7, QStringLiteral("The quick brown fox jumps over the lazy dog.")},
        {0.5, QStringLiteral("The quick brown fox jumps over the lazy dog.")},
    };
    for (const Line &line : lines) {
        const QRawFont font(path, unit * line.scale);
        if (!font.isValid())
            continue;
        y += font.ascent();
        if (y > size.height() - margin)
            break;
        y += drawLine(p, font, line.text, margin, y, width) - font.ascent() + unit * 0.4;
    }
    return card;
}

KSPreviewPicture QuickLookPictures::pictureOfFile(const PreviewRenderer &renderer, const QString &path,
                                                  const QSize &size)
{
    KSPreviewPicture picture;
    picture.caption = QFileInfo(path).fileName();
    if (isFontFile(path)) {
        QString name;
        picture.image = fontSample(path, size, &name);
        if (!name.isEmpty())
            picture.caption = QStringLiteral("%1 — %2").arg(picture.caption, name);
        return picture;
    }
    picture.image = renderer.imageOfFile(path, size);
    if (picture.image.isNull())
        picture.image = fontSample(path, size); // a font without a telling name
    return picture;
}

void QuickLookPictures::previewPanelWantsPicture(KSPreviewPanel &panel, quint64 request, const QUrl &item,
                                                 const QSize &size)
{
    QPointer<KSPreviewPanel> target(&panel);
    const QString path = item.toLocalFile();
    m_pool->start([renderer = m_renderer, target, request, path, size]() mutable {
        const KSPreviewPicture picture = pictureOfFile(*renderer, path, size);
        kestora::platform::MainThread::later([target = std::move(target), request, path, shown = picture]() mutable {
            if (!target)
                return;
            if (shown.image.isNull()) {
                // Nothing to show of the file itself: its icon, as the desktop draws it.
                if (KSImageProvider *icons = KSDocFileServices::imageProvider())
                    shown.image = icons->iconForFile(path);
            }
            target->setPicture(request, shown);
        });
    });
}
