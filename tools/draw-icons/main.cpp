// Draws Kestora's bundle images: the status icons of the entry lists, the pictures of a missing
// file, the cover-flow pictures of the Images and Fonts groups, and the application icon. Every
// shape is drawn here from scratch, so the pictures can be changed and redrawn at will.
//
// Usage: draw-icons OUTPUT_FOLDER   (run with QT_QPA_PLATFORM=offscreen on a headless machine)

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextStream>
#include <QtMath>

#include <functional>

namespace {

// Every picture is drawn on a 100 x 100 canvas and scaled to its pixel size.
using Drawing = std::function<void(QPainter &)>;

QImage render(int pixels, const Drawing &draw)
{
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.scale(pixels / 100.0, pixels / 100.0);
    draw(painter);
    painter.end();
    return image;
}

QColor shade(const QColor &colour, int factor) { return factor > 100 ? colour.lighter(factor) : colour.darker(200 - factor); }

// A glossy disc: the base of the OK, no-scan and scan icons.
void disc(QPainter &p, const QColor &colour)
{
    QRadialGradient fill(QPointF(38, 30), 70);
    fill.setColorAt(0, shade(colour, 135));
    fill.setColorAt(1, shade(colour, 80));
    p.setPen(QPen(shade(colour, 65), 4));
    p.setBrush(fill);
    p.drawEllipse(QPointF(50, 50), 45, 45);
}

void checkDisc(QPainter &p)
{
    disc(p, QColor(0x2E, 0xA0, 0x43));
    QPainterPath tick;
    tick.moveTo(27, 52);
    tick.lineTo(43, 68);
    tick.lineTo(73, 34);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, 13, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(tick);
}

void noScanDisc(QPainter &p)
{
    disc(p, QColor(0x8E, 0x93, 0x99));
    // A bar through the disc: this file cannot be scanned.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(22, 42, 56, 16), 8, 8);
}

void scanDisc(QPainter &p)
{
    disc(p, QColor(0x2F, 0x7B, 0xD9));
    // Two arrows chasing each other round: scan again.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, 9, Qt::SolidLine, Qt::FlatCap));
    const QRectF ring(25, 25, 50, 50);
    p.drawArc(ring, 30 * 16, 130 * 16);
    p.drawArc(ring, 210 * 16, 130 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    for (int half = 0; half < 2; ++half) {
        p.save();
        p.translate(50, 50);
        p.rotate(half * 180);
        // The head at the arc's end (30 degrees, counter-clockwise travel is towards 160).
        const double angle = qDegreesToRadians(160.0);
        const QPointF tip(25 * std::cos(angle), -25 * std::sin(angle));
        QPolygonF head;
        head << tip + QPointF(-10, -1) << tip + QPointF(10, -1) << tip + QPointF(0, 13);
        p.translate(tip);
        p.rotate(-20);
        p.translate(-tip);
        p.drawPolygon(head);
        p.restore();
    }
}

void cautionTriangle(QPainter &p)
{
    QPainterPath triangle;
    triangle.moveTo(50, 6);
    triangle.lineTo(96, 90);
    triangle.lineTo(4, 90);
    triangle.closeSubpath();
    QLinearGradient fill(0, 6, 0, 90);
    fill.setColorAt(0, QColor(0xFF, 0xD1, 0x4D));
    fill.setColorAt(1, QColor(0xF0, 0xA0, 0x10));
    p.setPen(QPen(QColor(0xB0, 0x70, 0x00), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(fill);
    p.drawPath(triangle);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x33, 0x26, 0x00));
    p.drawRoundedRect(QRectF(44, 32, 12, 34), 5, 5);
    p.drawEllipse(QPointF(50, 77), 6.5, 6.5);
}

void stopOctagon(QPainter &p)
{
    QPolygonF octagon;
    for (int i = 0; i < 8; ++i) {
        const double angle = qDegreesToRadians(22.5 + 45.0 * i);
        octagon << QPointF(50 + 46 * std::cos(angle), 50 + 46 * std::sin(angle));
    }
    QLinearGradient fill(0, 4, 0, 96);
    fill.setColorAt(0, QColor(0xF0, 0x4A, 0x3E));
    fill.setColorAt(1, QColor(0xC0, 0x1C, 0x12));
    p.setPen(QPen(QColor(0x8A, 0x10, 0x08), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(fill);
    p.drawPolygon(octagon);
    // A white cross: this entry is in error.
    p.setPen(QPen(Qt::white, 13, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(33, 33), QPointF(67, 67));
    p.drawLine(QPointF(67, 33), QPointF(33, 67));
}

// A sheet of paper with its corner folded over.
QPainterPath sheet(const QRectF &r, double fold)
{
    QPainterPath path;
    path.moveTo(r.topLeft());
    path.lineTo(r.right() - fold, r.top());
    path.lineTo(r.right(), r.top() + fold);
    path.lineTo(r.bottomRight());
    path.lineTo(r.bottomLeft());
    path.closeSubpath();
    return path;
}

void drawSheet(QPainter &p, const QRectF &r, double fold, const QColor &paper, const QColor &edge, double line)
{
    p.setPen(QPen(edge, line, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(paper);
    p.drawPath(sheet(r, fold));
    QPainterPath corner;
    corner.moveTo(r.right() - fold, r.top());
    corner.lineTo(r.right() - fold, r.top() + fold);
    corner.lineTo(r.right(), r.top() + fold);
    corner.closeSubpath();
    p.setBrush(paper.darker(118));
    p.drawPath(corner);
}

void notFoundDocument(QPainter &p, bool small)
{
    const QRectF page = small ? QRectF(16, 5, 68, 90) : QRectF(18, 6, 64, 88);
    drawSheet(p, page, small ? 22 : 20, QColor(0xF4, 0xF5, 0xF7), QColor(0x7A, 0x80, 0x88), small ? 5 : 3);
    if (!small) {
        // Faint text lines behind the mark.
        p.setPen(QPen(QColor(0xC8, 0xCC, 0xD2), 3, Qt::SolidLine, Qt::RoundCap));
        for (int y = 38; y <= 84; y += 9)
            p.drawLine(QPointF(28, y), QPointF(72, y));
    }
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(small ? 70 : 58);
    QPainterPath mark;
    mark.addText(0, 0, font, QStringLiteral("?"));
    const QRectF bounds = mark.boundingRect();
    const QPointF centre(50, small ? 56 : 58);
    mark.translate(centre - bounds.center());
    p.setPen(QPen(Qt::white, small ? 8 : 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(mark);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xD9, 0x3A, 0x2E));
    p.drawPath(mark);
}

// A framed photograph: sky, sun and two hills.
void picture(QPainter &p, const QRectF &r, const QColor &sky, const QColor &hill)
{
    p.setPen(QPen(QColor(0x55, 0x5B, 0x63), 1.6));
    p.setBrush(Qt::white);
    p.drawRect(r);
    const QRectF inner = r.adjusted(4, 4, -4, -4);
    p.save();
    p.setClipRect(inner);
    QLinearGradient fill(inner.topLeft(), inner.bottomLeft());
    fill.setColorAt(0, sky.lighter(130));
    fill.setColorAt(1, sky);
    p.fillRect(inner, fill);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xFF, 0xD2, 0x4A));
    p.drawEllipse(QPointF(inner.left() + inner.width() * 0.72, inner.top() + inner.height() * 0.3),
                  inner.width() * 0.1, inner.width() * 0.1);
    QPainterPath hills;
    hills.moveTo(inner.left(), inner.bottom());
    hills.lineTo(inner.left(), inner.top() + inner.height() * 0.7);
    hills.quadTo(inner.left() + inner.width() * 0.3, inner.top() + inner.height() * 0.35,
                 inner.left() + inner.width() * 0.55, inner.top() + inner.height() * 0.72);
    hills.quadTo(inner.left() + inner.width() * 0.8, inner.top() + inner.height() * 0.5,
                 inner.right(), inner.top() + inner.height() * 0.68);
    hills.lineTo(inner.bottomRight());
    hills.closeSubpath();
    p.setBrush(hill);
    p.drawPath(hills);
    p.restore();
}

void imagesGroup(QPainter &p)
{
    p.save();
    p.translate(50, 52);
    p.rotate(-12);
    picture(p, QRectF(-38, -30, 64, 48), QColor(0x9A, 0x6B, 0xC9), QColor(0x4B, 0x3A, 0x7A));
    p.restore();
    p.save();
    p.translate(50, 52);
    p.rotate(-3);
    picture(p, QRectF(-33, -26, 64, 48), QColor(0xE0, 0x8A, 0x4E), QColor(0x8A, 0x4B, 0x22));
    p.restore();
    p.save();
    p.translate(50, 52);
    p.rotate(7);
    picture(p, QRectF(-28, -20, 64, 48), QColor(0x5A, 0xA8, 0xE6), QColor(0x3D, 0x8B, 0x3D));
    p.restore();
}

void fontsGroup(QPainter &p)
{
    const QRectF tile(8, 8, 84, 84);
    QLinearGradient fill(tile.topLeft(), tile.bottomLeft());
    fill.setColorAt(0, QColor(0xFF, 0xFF, 0xFF));
    fill.setColorAt(1, QColor(0xE3, 0xE6, 0xEA));
    p.setPen(QPen(QColor(0x6B, 0x72, 0x7B), 2.2));
    p.setBrush(fill);
    p.drawRoundedRect(tile, 12, 12);
    // A baseline and x-height guide, as in a type specimen.
    p.setPen(QPen(QColor(0x9F, 0xC3, 0xEC), 1.2, Qt::DashLine));
    p.drawLine(QPointF(16, 71), QPointF(84, 71));
    p.drawLine(QPointF(16, 46), QPointF(84, 46));
    QFont serif(QStringLiteral("DejaVu Serif"));
    serif.setPixelSize(58);
    QPainterPath letters;
    letters.addText(0, 0, serif, QStringLiteral("Aa"));
    const QRectF bounds = letters.boundingRect();
    letters.translate(50 - bounds.center().x(), 71);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x22, 0x28, 0x30));
    p.drawPath(letters);
}

// The application: a sheet of print artwork with crop marks, on a deep blue tile.
void applicationIcon(QPainter &p)
{
    const QRectF tile(4, 4, 92, 92);
    QLinearGradient fill(tile.topLeft(), tile.bottomRight());
    fill.setColorAt(0, QColor(0x1F, 0x4E, 0x8C));
    fill.setColorAt(1, QColor(0x0E, 0x26, 0x4A));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(tile, 20, 20);

    const QRectF page(27, 20, 46, 60);
    drawSheet(p, page, 12, QColor(0xFA, 0xFA, 0xF7), QColor(0xFA, 0xFA, 0xF7).darker(140), 1.2);

    // Crop marks at the four corners, just outside the sheet.
    p.setPen(QPen(QColor(0xE8, 0xEE, 0xF6), 2.2, Qt::SolidLine, Qt::FlatCap));
    const double gap = 3, length = 9;
    for (const QPointF &corner : {page.topLeft(), page.topRight(), page.bottomLeft(), page.bottomRight()}) {
        const double dx = corner.x() < 50 ? -1 : 1;
        const double dy = corner.y() < 50 ? -1 : 1;
        p.drawLine(corner + QPointF(dx * gap, 0), corner + QPointF(dx * (gap + length), 0));
        p.drawLine(corner + QPointF(0, dy * gap), corner + QPointF(0, dy * (gap + length)));
    }

    // Cyan, magenta and yellow inks overlapping on the sheet.
    p.setCompositionMode(QPainter::CompositionMode_Multiply);
    const QPointF centre(50, 54);
    const double radius = 12.5, spread = 7.5;
    const QColor inks[] = {QColor(0x00, 0xAE, 0xEF), QColor(0xEC, 0x00, 0x8C), QColor(0xFF, 0xE6, 0x00)};
    for (int i = 0; i < 3; ++i) {
        const double angle = qDegreesToRadians(-90.0 + 120.0 * i);
        p.setBrush(inks[i]);
        p.drawEllipse(centre + QPointF(spread * std::cos(angle), spread * std::sin(angle)), radius, radius);
    }
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

struct Picture {
    const char *fileName;
    int pixels;
    const char *format;
    Drawing draw;
};

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    QTextStream err(stderr);
    if (argc != 2) {
        err << "usage: draw-icons OUTPUT_FOLDER\n";
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.exists()) {
        err << "no such folder: " << out.path() << "\n";
        return 1;
    }
    const Picture pictures[] = {
        {"ListStatusIconOK.png", 16, "PNG", checkDisc},
        {"ListStatusIconOK@2x.png", 32, "PNG", checkDisc},
        {"ListStatusIconNoScan.png", 16, "PNG", noScanDisc},
        {"ListStatusIconNoScan@2x.png", 32, "PNG", noScanDisc},
        {"ListStatusIconScan.png", 16, "PNG", scanDisc},
        {"ListStatusIconScan@2x.png", 32, "PNG", scanDisc},
        {"ListStatusIconCaution.png", 16, "PNG", cautionTriangle},
        {"ListStatusIconCaution@2x.png", 32, "PNG", cautionTriangle},
        {"ListStatusIconStop.png", 16, "PNG", stopOctagon},
        {"ListStatusIconStop@2x.png", 32, "PNG", stopOctagon},
        {"NotFoundIcon.tif", 128, "TIFF", [](QPainter &p) { notFoundDocument(p, false); }},
        {"NotFoundSmIcon.tif", 32, "TIFF", [](QPainter &p) { notFoundDocument(p, true); }},
        {"CoverFlowGroup-Images.png", 256, "PNG", imagesGroup},
        {"CoverFlowGroup-Fonts.png", 256, "PNG", fontsGroup},
        {"kestora.png", 256, "PNG", applicationIcon},
    };
    int failures = 0;
    for (const Picture &picture : pictures) {
        const QString path = out.filePath(QString::fromLatin1(picture.fileName));
        if (!render(picture.pixels, picture.draw).save(path, picture.format)) {
            err << "could not write " << path << "\n";
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
