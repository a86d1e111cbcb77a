// Draws Kestora's bundle images: the status icons of the entry lists, the info table's two action
// pictures, the pictures of a missing file, the cover-flow pictures of the Images and Fonts
// groups, the collection window's and the preferences window's toolbar pictures, the application
// icon and the about window's picture. Every shape is drawn here from scratch, so the pictures
// can be changed and redrawn at will.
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

// A picture height pixels high (0: square) keeps the 100-unit width; its canvas is then
// 100 x 100 * height / pixels units.
QImage render(int pixels, const Drawing &draw, int height = 0)
{
    // With a height of 0 the picture is square. The splash picture passes 520 and 340, which gives
    // a canvas of 100 x 65.4 units.
    QImage image(pixels, height > 0 ? height : pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it has to be cleared before anything is blended onto
    // it.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Both axes are scaled by the width, so a circle stays round in a picture that isn't square.
    // At 16 pixels one unit is 0.16 of a pixel, which is why the small icons use such thick lines.
    painter.scale(pixels / 100.0, pixels / 100.0);
    draw(painter);
    // The painter has to let go of the image before it is returned, as an image should not be
    // handed on while it is being painted.
    painter.end();
    return image;
}

// One scale for both directions, with 100 meaning unchanged: 135 becomes lighter(135), while 80
// becomes darker(120) and 65 becomes darker(135). At 100 or below the argument of darker is at
// least 100, so it can't brighten by accident.
QColor shade(const QColor &colour, int factor) { return factor > 100 ? colour.lighter(factor) : colour.darker(200 - factor); }

// A glossy disc: the base of the OK, no-scan and scan icons.
void disc(QPainter &p, const QColor &colour)
{
    // The light comes from the upper left. The far side of the rim is about 68 units from this
    // point, so a radius of 70 lets the dark end of the gradient arrive just at the edge.
    QRadialGradient fill(QPointF(38, 30), 70);
    fill.setColorAt(0, shade(colour, 135));
    fill.setColorAt(1, shade(colour, 80));
    // Half of this line lies outside the ellipse, so the disc reaches 47 units from the centre and
    // keeps 3 units free on each side.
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
    // The disc's gradient is still the current brush. Without this the open tick would be filled
    // as a triangle.
    p.setBrush(Qt::NoBrush);
    // 13 units are about 2 pixels in the 16-pixel icon, which keeps the tick readable there.
    p.setPen(QPen(Qt::white, 13, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(tick);
}

void noScanDisc(QPainter &p)
{
    disc(p, QColor(0x8E, 0x93, 0x99));
    // A bar through the disc: this file cannot be scanned.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // The bar is centred on (50, 50), and a corner radius of half its height makes its ends fully
    // round.
    p.drawRoundedRect(QRectF(22, 42, 56, 16), 8, 8);
}

void scanDisc(QPainter &p)
{
    disc(p, QColor(0x2F, 0x7B, 0xD9));
    // Two arrows chasing each other round: scan again.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, 9, Qt::SolidLine, Qt::FlatCap));
    const QRectF ring(25, 25, 50, 50);
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock. The
    // two arcs cover 30 to 160 and 210 to 340 degrees, leaving gaps of 50 degrees for the heads.
    p.drawArc(ring, 30 * 16, 130 * 16);
    p.drawArc(ring, 210 * 16, 130 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    for (int half = 0; half < 2; ++half) {
        p.save();
        // The origin moves to the middle of the disc, so the half turn of the second pass carries
        // the first head to the end of the other arc, at 340 degrees.
        p.translate(50, 50);
        p.rotate(half * 180);
        // The head at the arc's end (30 degrees, counter-clockwise travel is towards 160).
        const double angle = qDegreesToRadians(160.0);
        // The sine is negated because y grows downwards on the canvas. This gives about (-23.5,
        // -8.6), on the ring's radius of 25.
        const QPointF tip(25 * std::cos(angle), -25 * std::sin(angle));
        QPolygonF head;
        head << tip + QPointF(-10, -1) << tip + QPointF(10, -1) << tip + QPointF(0, 13);
        // Moving to the tip, rotating and moving back turns the head about the tip itself. A plain
        // rotation would swing it round the middle of the disc and off the arc.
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
    // Gradient points are canvas coordinates, not fractions of the shape, so 6 and 90 have to
    // follow the triangle's top and bottom if those change.
    QLinearGradient fill(0, 6, 0, 90);
    fill.setColorAt(0, QColor(0xFF, 0xD1, 0x4D));
    fill.setColorAt(1, QColor(0xF0, 0xA0, 0x10));
    p.setPen(QPen(QColor(0xB0, 0x70, 0x00), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(fill);
    p.drawPath(triangle);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x33, 0x26, 0x00));
    // The bar ends at 66 and the dot begins at 70.5. That gap of 4.5 units is under one pixel at
    // 16 pixels, so a smaller one would make the two run together.
    p.drawRoundedRect(QRectF(44, 32, 12, 34), 5, 5);
    p.drawEllipse(QPointF(50, 77), 6.5, 6.5);
}

void stopOctagon(QPainter &p)
{
    QPolygonF octagon;
    for (int i = 0; i < 8; ++i) {
        // Starting at 22.5 degrees puts corners on both sides of each axis, so the sign stands on
        // a flat edge. Starting at 0 would stand it on a corner.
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
    // The outline leaves out the top right corner, cutting across from fold units before it to
    // fold units below it. The flap is not part of this path; drawSheet adds it.
    QPainterPath path;
    path.moveTo(r.topLeft());
    path.lineTo(r.right() - fold, r.top());
    path.lineTo(r.right(), r.top() + fold);
    path.lineTo(r.bottomRight());
    path.lineTo(r.bottomLeft());
    path.closeSubpath();
    return path;
}

// Paints the sheet first and the flap over it with the same edge line. It leaves its own pen and
// the darker flap brush set on the painter, so callers choose theirs again before drawing on.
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
    // Divides the brightness by 1.18, to about 85 percent, so the flap stands out from paper of
    // any colour passed in.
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
        // Gives six lines, at 38, 47, 56, 65, 74 and 83.
        for (int y = 38; y <= 84; y += 9)
            p.drawLine(QPointF(28, y), QPointF(72, y));
    }
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(small ? 70 : 58);
    // The mark is made a path so that it can be measured, outlined and filled. addText places it
    // by its baseline, so its real bounds are needed to centre it, and this also holds if another
    // font is substituted.
    QPainterPath mark;
    mark.addText(0, 0, font, QStringLiteral("?"));
    const QRectF bounds = mark.boundingRect();
    const QPointF centre(50, small ? 56 : 58);
    mark.translate(centre - bounds.center());
    // The white outline goes first and the red fill covers its inner half. What remains is a white
    // rim of 4 units, or 3 in the large form, that separates the mark from the sheet.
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
    // Keeps the sky, sun and hills inside the white border. The clip would also affect whatever is
    // drawn next, so it is undone by the restore at the end.
    p.setClipRect(inner);
    QLinearGradient fill(inner.topLeft(), inner.bottomLeft());
    fill.setColorAt(0, sky.lighter(130));
    fill.setColorAt(1, sky);
    p.fillRect(inner, fill);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xFF, 0xD2, 0x4A));
    // Both radii come from the width, so the sun stays round in a frame that isn't square. In a 64
    // x 48 frame the inner area is 56 x 40 and the radius 5.6.
    p.drawEllipse(QPointF(inner.left() + inner.width() * 0.72, inner.top() + inner.height() * 0.3),
                  inner.width() * 0.1, inner.width() * 0.1);
    QPainterPath hills;
    hills.moveTo(inner.left(), inner.bottom());
    hills.lineTo(inner.left(), inner.top() + inner.height() * 0.7);
    // The first point of each quadTo is a control point that the curve bends towards without
    // reaching, so the hilltops lie lower than 0.35 and 0.5 suggest.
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
    // Each photograph is placed relative to one shared pivot and painted over the one before, so
    // the last is in front. The save and restore round each matter: without them the angles would
    // add up, and the second would lean by -15 degrees instead of -3.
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
    // This height is used again where the letters are placed; the two have to change together.
    p.drawLine(QPointF(16, 71), QPointF(84, 71));
    p.drawLine(QPointF(16, 46), QPointF(84, 46));
    QFont serif(QStringLiteral("DejaVu Serif"));
    serif.setPixelSize(58);
    QPainterPath letters;
    letters.addText(0, 0, serif, QStringLiteral("Aa"));
    const QRectF bounds = letters.boundingRect();
    // Across, the letters are centred by their real bounds. Down, they are shifted by the baseline
    // alone, because centring the bounds would lift them off the guide.
    letters.translate(50 - bounds.center().x(), 71);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x22, 0x28, 0x30));
    p.drawPath(letters);
}

// The application: a sheet of print artwork with crop marks, on a deep blue tile.
void applicationIcon(QPainter &p)
{
    // Also drawn by splashScreen at a reduced scale, so it works entirely within the current
    // transform and must not reset it.
    const QRectF tile(4, 4, 92, 92);
    QLinearGradient fill(tile.topLeft(), tile.bottomRight());
    fill.setColorAt(0, QColor(0x1F, 0x4E, 0x8C));
    fill.setColorAt(1, QColor(0x0E, 0x26, 0x4A));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(tile, 20, 20);

    // Centred on (50, 50), which the sign tests for the crop marks rely on.
    const QRectF page(27, 20, 46, 60);
    drawSheet(p, page, 12, QColor(0xFA, 0xFA, 0xF7), QColor(0xFA, 0xFA, 0xF7).darker(140), 1.2);

    // Crop marks at the four corners, just outside the sheet.
    p.setPen(QPen(QColor(0xE8, 0xEE, 0xF6), 2.2, Qt::SolidLine, Qt::FlatCap));
    const double gap = 3, length = 9;
    for (const QPointF &corner : {page.topLeft(), page.topRight(), page.bottomLeft(), page.bottomRight()}) {
        // Points each mark away from the middle. For the top left corner (27, 20) both signs are
        // -1, so the marks run from x 24 to 15 and from y 17 to 8, clear of the sheet and still on
        // the tile.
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
        // The first circle is at the top and the others follow at 120 degrees. Their centres are
        // 13 units apart and 7.5 from the middle, both within reach of a radius of 12.5, so each
        // pair overlaps and all three meet in the middle.
        const double angle = qDegreesToRadians(-90.0 + 120.0 * i);
        p.setBrush(inks[i]);
        p.drawEllipse(centre + QPointF(spread * std::cos(angle), spread * std::sin(angle)), radius, radius);
    }
    // The mode belongs to the painter. Left on multiply, it would change what a caller draws
    // afterwards.
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// ---- toolbar pictures: one glyph each, drawn dark on light so they read on any toolbar.

const QColor kInk(0x3A, 0x40, 0x48);

// A round badge with a plus or a minus: adding and removing.
void badge(QPainter &p, const QPointF &centre, double radius, const QColor &colour, bool plus)
{
    // The white ring cuts the badge out of the sheet beneath it.
    p.setPen(QPen(Qt::white, 4));
    p.setBrush(colour);
    p.drawEllipse(centre, radius, radius);
    p.setPen(QPen(Qt::white, radius * 0.36, Qt::SolidLine, Qt::RoundCap));
    const double arm = radius * 0.52;
    p.drawLine(centre - QPointF(arm, 0), centre + QPointF(arm, 0));
    if (plus)
        p.drawLine(centre - QPointF(0, arm), centre + QPointF(0, arm));
}

// A magnifying glass with its lens at centre.
void magnifier(QPainter &p, const QPointF &centre, double radius)
{
    // The handle is drawn before the lens so that the ring covers its blunt start. It begins near
    // the rim, at 0.72 of the radius on both axes, close to the 0.707 of a 45-degree direction.
    p.setPen(QPen(kInk, radius * 0.62, Qt::SolidLine, Qt::RoundCap));
    const QPointF handle = centre + QPointF(radius * 0.72, radius * 0.72);
    p.drawLine(handle, handle + QPointF(radius * 0.95, radius * 0.95));
    p.setPen(QPen(kInk, radius * 0.3));
    // Slightly see-through, so what lies under the lens still shows faintly.
    p.setBrush(QColor(0xD8, 0xEC, 0xFB, 220));
    p.drawEllipse(centre, radius, radius);
}

void textLines(QPainter &p, const QRectF &page, double step)
{
    p.setPen(QPen(QColor(0xA8, 0xAF, 0xB8), 3.2, Qt::SolidLine, Qt::RoundCap));
    // Starts below the folded corner and stops short of the lower edge. For a page from y 6 to 82
    // and a step of 10, this gives lines at 28, 38, 48, 58 and 68.
    for (double y = page.top() + 22; y < page.bottom() - 8; y += step)
        p.drawLine(QPointF(page.left() + 9, y), QPointF(page.right() - 9, y));
}

void documentSheet(QPainter &p, const QRectF &page)
{
    drawSheet(p, page, 16, QColor(0xFC, 0xFC, 0xFD), kInk, 3.5);
    textLines(p, page, 10);
}

void addDocument(QPainter &p)
{
    documentSheet(p, QRectF(14, 6, 56, 76));
    // Drawn after the sheet so it covers the corner. With its white ring it reaches 94 across and
    // 96 down, close to the limit of the canvas.
    badge(p, QPointF(70, 72), 22, QColor(0x2E, 0xA0, 0x43), true);
}

void removeDocument(QPainter &p)
{
    // Sheet and badge have the same place as in addDocument, so the two buttons differ in nothing
    // but colour and sign.
    documentSheet(p, QRectF(14, 6, 56, 76));
    badge(p, QPointF(70, 72), 22, QColor(0xD0, 0x33, 0x2A), false);
}

void scanDocument(QPainter &p)
{
    documentSheet(p, QRectF(12, 6, 56, 76));
    magnifier(p, QPointF(58, 56), 17);
}

void scanAll(QPainter &p)
{
    // Painted from back to front. Each sheet lies 8 units further left and 6 lower than the one
    // behind it and is a little lighter; the front one alone has text, since the lines of the
    // others would be hidden.
    drawSheet(p, QRectF(26, 4, 52, 68), 14, QColor(0xE9, 0xEB, 0xEE), kInk, 3.2);
    drawSheet(p, QRectF(18, 10, 52, 68), 14, QColor(0xF3, 0xF4, 0xF6), kInk, 3.2);
    documentSheet(p, QRectF(10, 16, 52, 70));
    magnifier(p, QPointF(60, 60), 17);
}

void locateImage(QPainter &p)
{
    picture(p, QRectF(6, 14, 66, 52), QColor(0x5A, 0xA8, 0xE6), QColor(0x3D, 0x8B, 0x3D));
    // The handle with its round end reaches about 96 units here, so the glass can hardly move
    // further towards the corner without being cut off.
    magnifier(p, QPointF(62, 62), 17);
}

void showNotes(QPainter &p)
{
    const QRectF pad(14, 10, 62, 80);
    p.setPen(QPen(kInk, 3.5));
    p.setBrush(QColor(0xFF, 0xF4, 0xB8));
    p.drawRoundedRect(pad, 5, 5);
    p.setBrush(QColor(0xE0, 0x5A, 0x3A));
    // The band ends at 22 and the first line is at 36; the lines then follow every 11 units down
    // to 80.
    p.drawRect(QRectF(pad.left(), pad.top(), pad.width(), 12));
    p.setPen(QPen(QColor(0xB5, 0xA4, 0x5C), 3, Qt::SolidLine, Qt::RoundCap));
    for (double y = pad.top() + 26; y < pad.bottom() - 6; y += 11)
        p.drawLine(QPointF(pad.left() + 8, y), QPointF(pad.right() - 8, y));
    // A pencil across the pad's corner.
    p.save();
    // The pencil is drawn lying along the x axis around this point and then turned. Its shaft runs
    // from -30 to 14 and its point from 14 to 26, so its length can be changed without working out
    // slanted coordinates.
    p.translate(74, 66);
    p.rotate(-45);
    p.setPen(QPen(kInk, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(0xF2, 0xB7, 0x2E));
    p.drawRect(QRectF(-30, -6, 44, 12));
    QPolygonF tip;
    tip << QPointF(14, -6) << QPointF(26, 0) << QPointF(14, 6);
    p.setBrush(QColor(0xF1, 0xD9, 0xB0));
    p.drawPolygon(tip);
    p.restore();
}

void collectDocument(QPainter &p)
{
    // A folder with an arrow going into it.
    QPainterPath folder;
    // The outline goes up the left side, along the tab at 26, down a slope to the body's top edge
    // at 34 and round. The gradient starts at the tab, not at the body.
    folder.moveTo(8, 36);
    folder.lineTo(8, 26);
    folder.lineTo(34, 26);
    folder.lineTo(40, 34);
    folder.lineTo(92, 34);
    folder.lineTo(92, 88);
    folder.lineTo(8, 88);
    folder.closeSubpath();
    QLinearGradient fill(0, 26, 0, 88);
    fill.setColorAt(0, QColor(0x7C, 0xB9, 0xF0));
    fill.setColorAt(1, QColor(0x3C, 0x86, 0xD0));
    p.setPen(QPen(QColor(0x22, 0x5A, 0x96), 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(fill);
    p.drawPath(folder);
    // The whole arrow is drawn in white first and then again in ink at half the width, leaving a
    // light edge of 2.25 units on both sides. Finishing the shaft before the head would let the
    // head's white cut through the dark shaft.
    p.setPen(QPen(Qt::white, 9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(50, 6), QPointF(50, 58));
    QPainterPath head;
    head.moveTo(33, 44);
    head.lineTo(50, 62);
    head.lineTo(67, 44);
    // The folder's gradient is still the brush and would fill the open arrowhead.
    p.setBrush(Qt::NoBrush);
    p.drawPath(head);
    p.setPen(QPen(kInk, 4.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(50, 6), QPointF(50, 58));
    p.drawPath(head);
}

void infoButton(QPainter &p)
{
    QRadialGradient fill(QPointF(40, 32), 70);
    fill.setColorAt(0, QColor(0x5E, 0xA2, 0xF0));
    fill.setColorAt(1, QColor(0x1F, 0x5E, 0xB8));
    p.setPen(QPen(QColor(0x17, 0x46, 0x8A), 4));
    p.setBrush(fill);
    p.drawEllipse(QPointF(50, 50), 42, 42);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // The letter is built from an ellipse and a rounded bar instead of text, so it looks the same
    // whichever fonts are installed.
    p.drawEllipse(QPointF(50, 29), 7.5, 7.5);
    p.drawRoundedRect(QRectF(43, 42, 14, 36), 5, 5);
}

void segmentPlus(QPainter &p)
{
    p.setPen(QPen(kInk, 12, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(22, 50), QPointF(78, 50));
    p.drawLine(QPointF(50, 22), QPointF(50, 78));
}

void segmentMinus(QPainter &p)
{
    // The bar repeats the plus's horizontal stroke exactly, so the two segments line up side by
    // side.
    p.setPen(QPen(kInk, 12, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(22, 50), QPointF(78, 50));
}

// A gear: the general settings of the preferences window.
void preferencesGeneral(QPainter &p)
{
    const QPointF centre(50, 50);
    QPainterPath wheel;
    const int teeth = 8;
    for (int i = 0; i < teeth * 2; ++i) {
        // Alternate tooth tops and roots, each a short arc so the teeth have flat faces.
        const double radius = (i % 2 == 0) ? 44 : 34;
        // Sixteen steps of 22.5 degrees alternate between tops and roots. Each takes 80 percent of
        // its step, centred on it: step 0 runs from -9 to 9 degrees and step 1 from 13.5 to 31.5,
        // and the 4.5 degrees between them become the sloping side of a tooth.
        const double from = (360.0 / (teeth * 2)) * i - 360.0 / (teeth * 4) * 0.8;
        const double to = from + 360.0 / (teeth * 2) * 0.8;
        for (const double angle : {from, to}) {
            const QPointF point = centre + QPointF(radius * qCos(qDegreesToRadians(angle)), radius * qSin(qDegreesToRadians(angle)));
            // The first point has to begin the path, since a lineTo on an empty path would start
            // from (0, 0) and add a spike to the wheel.
            if (wheel.elementCount() == 0)
                wheel.moveTo(point);
            else
                wheel.lineTo(point);
        }
    }
    wheel.closeSubpath();
    QPainterPath hole;
    hole.addEllipse(centre, 14, 14);
    QLinearGradient metal(QPointF(0, 10), QPointF(0, 90));
    metal.setColorAt(0, QColor(0xB9, 0xC1, 0xCA));
    metal.setColorAt(1, QColor(0x6E, 0x78, 0x84));
    p.setPen(QPen(kInk, 3.5, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin));
    p.setBrush(metal);
    // Taking the hole out of the path leaves it transparent and gives its edge an outline too.
    // Painting a disc over the wheel would need to know the background colour.
    p.drawPath(wheel.subtracted(hole));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0xE4, 0xE8, 0xEC), 3));
    // The light ring lies midway between the hole at 14 and the tooth roots at 34.
    p.drawEllipse(centre, 24, 24);
}

// A contact card under a note: what every new collection's notes start with.
void preferencesNotes(QPainter &p)
{
    const QRectF card(8, 40, 64, 46);
    p.setPen(QPen(kInk, 3.5));
    p.setBrush(QColor(0xF6, 0xF7, 0xF9));
    p.drawRoundedRect(card, 6, 6);
    p.setBrush(QColor(0x5A, 0x8F, 0xD0));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(card.left() + 16, card.top() + 17), 8, 8);
    // A chord from 0 over 180 degrees, again in sixteenths, is the upper half of a circle: the
    // shoulders. They begin at 66, just below the head, which ends at 65.
    p.drawChord(QRectF(card.left() + 5, card.top() + 26, 22, 22), 0, 180 * 16);
    p.setPen(QPen(QColor(0xA8, 0xAF, 0xB8), 3.2, Qt::SolidLine, Qt::RoundCap));
    for (double y = card.top() + 12; y < card.bottom() - 6; y += 9)
        p.drawLine(QPointF(card.left() + 32, y), QPointF(card.right() - 8, y));
    // Drawn after the card because it overlaps it and hides most of the card's first text line, at
    // 52.
    const QRectF note(44, 8, 48, 52);
    p.setPen(QPen(kInk, 3.5));
    p.setBrush(QColor(0xFF, 0xF4, 0xB8));
    p.drawRoundedRect(note, 4, 4);
    p.setPen(QPen(QColor(0xB5, 0xA4, 0x5C), 3, Qt::SolidLine, Qt::RoundCap));
    for (double y = note.top() + 12; y < note.bottom() - 6; y += 10)
        p.drawLine(QPointF(note.left() + 7, y), QPointF(note.right() - 7, y));
}

void viewLists(QPainter &p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    for (int row = 0; row < 4; ++row) {
        // Rows at 20, 40, 60 and 80; the bar is 10 high and starts 5 above, so bullet and bar
        // share one middle line.
        const double y = 20 + row * 20;
        p.drawEllipse(QPointF(18, y), 6, 6);
        p.drawRoundedRect(QRectF(32, y - 5, 56, 10), 5, 5);
    }
}

void viewCoverFlow(QPainter &p)
{
    // A cover face on, with one leaning away on each side.
    p.setPen(QPen(kInk, 4, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(QColor(0xB9, 0xC3, 0xCF));
    QPolygonF left;
    // The edge next to the middle cover is 52 units high and the outer one 40, which makes the
    // cover seem to turn away. The right one is its mirror image, with each x taken from 100.
    left << QPointF(6, 30) << QPointF(26, 24) << QPointF(26, 76) << QPointF(6, 70);
    QPolygonF right;
    right << QPointF(94, 30) << QPointF(74, 24) << QPointF(74, 76) << QPointF(94, 70);
    p.drawPolygon(left);
    p.drawPolygon(right);
    p.setBrush(QColor(0x6F, 0x9F, 0xD8));
    p.drawRect(QRectF(32, 18, 36, 64));
}

// The about window's picture, 100 x 65 units: a dark card with the application's sheet, its
// name and what it does, crop marks at the corners and a soft shadow in the see-through margin
// around it (the window has no frame or shadow of its own). The version line and the web
// button are laid over its lower edge by the window.
void splashScreen(QPainter &p)
{
    const QRectF card(3, 2.5, 94, 59);
    p.setPen(Qt::NoPen);
    // Six faint layers, largest first, build the soft edge: they overlap near the card, adding up
    // to about 21 percent black, and thin out to one layer. The largest grows 3.3 units down and
    // 1.2 up, as if lit from above, and ends at 64.8, just inside the canvas of about 65.4.
    for (int i = 6; i >= 1; --i) {
        p.setBrush(QColor(0, 0, 0, 10));
        p.drawRoundedRect(card.adjusted(-i * 0.35, -i * 0.2, i * 0.35, i * 0.55), 4 + i * 0.3, 4 + i * 0.3);
    }
    QLinearGradient fill(card.topLeft(), card.bottomRight());
    fill.setColorAt(0, QColor(0x24, 0x58, 0x9A));
    fill.setColorAt(0.55, QColor(0x15, 0x36, 0x66));
    fill.setColorAt(1, QColor(0x0B, 0x1F, 0x3D));
    p.setBrush(fill);
    p.drawRoundedRect(card, 4, 4);

    // Crop marks just inside the card's corners, as on a proof.
    p.setPen(QPen(QColor(0xE8, 0xEE, 0xF6, 150), 0.35, Qt::SolidLine, Qt::FlatCap));
    const QRectF trim = card.adjusted(5, 5, -5, -5);
    for (const QPointF &corner : {trim.topLeft(), trim.topRight(), trim.bottomLeft(), trim.bottomRight()}) {
        const double dx = corner.x() < 50 ? -1 : 1;
        // The marks start at 7.5 and 56.5, so 30 tells top from bottom on this lower canvas. They
        // run outwards to 3.2 units and so stay within the margin of 5.
        const double dy = corner.y() < 30 ? -1 : 1;
        p.drawLine(corner + QPointF(dx * 0.8, 0), corner + QPointF(dx * 3.2, 0));
        p.drawLine(corner + QPointF(0, dy * 0.8), corner + QPointF(0, dy * 3.2));
    }

    // The application's icon, large, on the left.
    p.save();
    p.translate(10, 12);
    // The icon's 100 units shrink to 30, so it fills 10 to 40 across and 12 to 42 down. The
    // restore brings back the scale as well as the pen and brush it changed.
    p.scale(0.3, 0.3);
    applicationIcon(p);
    p.restore();

    QFont title(QStringLiteral("DejaVu Sans"));
    // The font size is in canvas units because the painter is scaled: 11 becomes about 57 pixels
    // at a width of 520.
    title.setPixelSize(11);
    title.setWeight(QFont::Bold);
    QPainterPath name;
    name.addText(0, 0, title, QStringLiteral("Kestora"));
    name.translate(46, 27);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xFA, 0xFA, 0xF7));
    p.drawPath(name);

    QFont line(QStringLiteral("DejaVu Sans"));
    line.setPixelSize(3);
    const struct {
        const char *text;
        // The baseline of the line in canvas units. The two texts are placed one by one, so a
        // longer sentence has to be split by hand.
        double y;
    } lines[] = {{"Print artwork, collected with", 34.5}, {"its images and fonts.", 38.5}};
    for (const auto &l : lines) {
        QPainterPath path;
        path.addText(46.4, l.y, line, QString::fromLatin1(l.text));
        p.setBrush(QColor(0xBF, 0xD4, 0xEE));
        p.drawPath(path);
    }

    // The three inks once more, small, as a rule above the version line.
    p.setCompositionMode(QPainter::CompositionMode_Screen);
    const QColor inks[] = {QColor(0x00, 0xAE, 0xEF), QColor(0xEC, 0x00, 0x8C), QColor(0xFF, 0xE6, 0x00)};
    for (int i = 0; i < 3; ++i) {
        p.setBrush(inks[i]);
        // Bars of 26.4 units at steps of 27 leave gaps of 0.6, as wide as the bars are high. They
        // run from 10 to 90.4.
        p.drawRect(QRectF(10 + i * 27, 46, 26.4, 0.6));
    }
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// Template pictures: one dark ink on transparency, for the small action buttons of the info table.
const QColor kTemplateInk(0x30, 0x30, 0x30);

// An arrow in a ring: go to the file.
void followLink(QPainter &p)
{
    // One colour and an empty middle, so that shape and transparency carry the picture. The ring's
    // outer edge is 44.5 units from the centre.
    p.setPen(QPen(kTemplateInk, 9));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(50, 50), 40, 40);
    p.setPen(QPen(kTemplateInk, 11, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(30, 50), QPointF(66, 50));
    QPainterPath head;
    head.moveTo(52, 34);
    head.lineTo(68, 50);
    head.lineTo(52, 66);
    p.drawPath(head);
}

// A magnifying glass: look for the file.
void revealFile(QPainter &p)
{
    p.setPen(QPen(kTemplateInk, 14, Qt::SolidLine, Qt::RoundCap));
    // The handle starts 22.6 units from the lens's centre, right on its ring, so nothing of it
    // shows inside the open lens.
    p.drawLine(QPointF(54, 54), QPointF(84, 84));
    p.setPen(QPen(kTemplateInk, 10));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(38, 38), 22, 22);
}

// One file to write. The height comes last and has a default, so a square picture can leave it out
// of its entry.
struct Picture {
    const char *fileName;
    int pixels;
    const char *format;
    Drawing draw;
    int height = 0; // 0: square
};

} // namespace

int main(int argc, char **argv)
{
    // Needed before any font is used, and it has to come before the argument check: it takes
    // options it knows, such as -platform, out of argc and argv, so that just the folder is left
    // to count.
    QGuiApplication application(argc, argv);
    QTextStream err(stderr);
    if (argc != 2) {
        err << "usage: draw-icons OUTPUT_FOLDER\n";
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // The folder is not created, so a mistyped path ends here with status 1 before anything is
    // drawn. Wrong usage gives 2 instead.
    if (!out.exists()) {
        err << "no such folder: " << out.path() << "\n";
        return 1;
    }
    // An @2x entry runs the same drawing again at twice the size, so it is sharp and not an
    // enlarged copy. The format is named explicitly and has to agree with the file's ending.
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
        {"NSFollowLinkFreestandingTemplate.png", 16, "PNG", followLink},
        {"NSFollowLinkFreestandingTemplate@2x.png", 32, "PNG", followLink},
        {"NSRevealFreestandingTemplate.png", 16, "PNG", revealFile},
        {"NSRevealFreestandingTemplate@2x.png", 32, "PNG", revealFile},
        {"ToolbarAddDocument.png", 32, "PNG", addDocument},
        {"ToolbarAddDocument@2x.png", 64, "PNG", addDocument},
        {"ToolbarRemoveDocument.png", 32, "PNG", removeDocument},
        {"ToolbarRemoveDocument@2x.png", 64, "PNG", removeDocument},
        {"ToolbarScanDocument.png", 32, "PNG", scanDocument},
        {"ToolbarScanDocument@2x.png", 64, "PNG", scanDocument},
        {"ToolbarScanAll.png", 32, "PNG", scanAll},
        {"ToolbarScanAll@2x.png", 64, "PNG", scanAll},
        {"ToolbarLocateImage.png", 32, "PNG", locateImage},
        {"ToolbarLocateImage@2x.png", 64, "PNG", locateImage},
        {"ToolbarShowNotes.png", 32, "PNG", showNotes},
        {"ToolbarShowNotes@2x.png", 64, "PNG", showNotes},
        {"ToolbarCollectDocument.png", 32, "PNG", collectDocument},
        {"ToolbarCollectDocument@2x.png", 64, "PNG", collectDocument},
        {"ToolbarInfo.png", 32, "PNG", infoButton},
        {"ToolbarInfo@2x.png", 64, "PNG", infoButton},
        {"ToolbarSegmentAdd.png", 32, "PNG", segmentPlus},
        {"ToolbarSegmentAdd@2x.png", 64, "PNG", segmentPlus},
        {"ToolbarSegmentRemove.png", 32, "PNG", segmentMinus},
        {"ToolbarSegmentRemove@2x.png", 64, "PNG", segmentMinus},
        {"ToolbarViewLists.png", 32, "PNG", viewLists},
        {"ToolbarViewLists@2x.png", 64, "PNG", viewLists},
        {"ToolbarViewCoverFlow.png", 32, "PNG", viewCoverFlow},
        {"ToolbarViewCoverFlow@2x.png", 64, "PNG", viewCoverFlow},
        {"TBPrefGeneral.tif", 64, "TIFF", preferencesGeneral},
        {"tbScanDoc.tif", 64, "TIFF", scanDocument},
        {"tbNotes.tif", 64, "TIFF", preferencesNotes},
        {"Splash Screen.png", 520, "PNG", splashScreen, 340},
    };
    int failures = 0;
    for (const Picture &picture : pictures) {
        const QString path = out.filePath(QString::fromLatin1(picture.fileName));
        // A failed save, for instance where Qt has no writer for TIFF, is reported and counted,
        // and the remaining pictures are still written.
        if (!render(picture.pixels, picture.draw, picture.height).save(path, picture.format)) {
            err << "could not write " << path << "\n";
            ++failures;
        }
    }
    // The count is reduced to 0 or 1 because systems may keep just the low byte of an exit status,
    // where 256 failures would look like success.
    return failures == 0 ? 0 : 1;
}
