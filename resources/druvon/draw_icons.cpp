// Draws Druvon's pictures into resources/druvon/images: the 36 device icons (48 and 16 pixels), the
// unknown device, the online marks, the library tree's ten images, the output bar's four kinds,
// the tool bar buttons and the drop cursor. Run by hand after a change of a drawing:
//   cmake --build build --target druvon_draw_icons && QT_QPA_PLATFORM=offscreen build/bin/druvon_draw_icons resources/druvon/images
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <functional>

namespace {

// Outline colour shared by box, most pen calls and the tree and tool bar drawings, so every
// picture gets the same dark edge.
const QColor kInk(38, 52, 74);

// The three colours a device glyph is drawn with: body fills the main shape, light the inner
// panels and keys, accent the LEDs and marks. leds also uses accent for its even-numbered dots.
struct Palette {
    QColor body;
    QColor light;
    QColor accent;
};

// Three colour schemes; device icon i uses glyph i % 12 in scheme i / 12.
const Palette kPalettes[3] = {
    {QColor(96, 130, 182), QColor(196, 214, 240), QColor(236, 160, 40)},
    {QColor(70, 140, 96), QColor(196, 232, 206), QColor(230, 200, 60)},
    {QColor(150, 96, 150), QColor(232, 206, 232), QColor(70, 170, 220)},
};

using Drawing = std::function<void(QPainter&)>;

// Draws a picture made for a canvas × canvas unit square into a size × size image. For example,
// render(16, 48, d) scales by 16 / 48 = 1/3, so a 48-unit glyph fills 16 pixels, and render(48,
// 48, d) draws it at scale 1.
QImage render(int size, int canvas, const Drawing& draw)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so it is cleared first; anything the drawing leaves
    // untouched stays transparent.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The scale is set before draw runs, so drawing functions work in canvas units only. Pen
    // widths and font pixel sizes shrink with it too.
    p.scale(double(size) / canvas, double(size) / canvas);
    draw(p);
    return image;
}

// Images of one size side by side, as an image list's bitmap holds them.
QImage strip(const QList<QImage>& images)
{
    // The list must not be empty, and every image is taken to be a square of the first one's
    // height. Two 16-pixel marks give a 32 × 16 strip.
    const int size = images.first().height();
    QImage image(size * int(images.size()), size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    // Image i goes at x = i * size, so with 16-pixel images the third starts at x = 32. The
    // strip's index therefore matches the list's index.
    for (int i = 0; i < images.size(); ++i)
        p.drawImage(i * size, 0, images[i]);
    return image;
}

// Renders each 16-unit drawing at 16 pixels, keeping the list's order so positions in the later
// strip match positions here.
QList<QImage> small(const QList<Drawing>& drawings)
{
    QList<QImage> out;
    for (const Drawing& d : drawings)
        out.append(render(16, 16, d));
    return out;
}

// A failed write is only reported on stderr; the remaining images are still written, and main
// still returns 0.
void save(const QImage& image, const QString& path)
{
    if (!image.save(path))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

// Round caps and joins, with a width in canvas units that is scaled along with the painter; 1.5 is
// the default.
void pen(QPainter& p, const QColor& c, double w = 1.5)
{
    p.setPen(QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}

// A rounded rectangle outlined in kInk at the default 1.5 width and filled with fill. The radius
// is in canvas units.
void box(QPainter& p, const QRectF& r, const QColor& fill, double radius = 3)
{
    pen(p, kInk);
    p.setBrush(fill);
    p.drawRoundedRect(r, radius, radius);
}

// Draws n dots of radius 2, spaced 6 units apart to the right of (x, y). Even indices use on and
// odd ones a fixed green, so n = 4 from x = 15 gives centres 15, 21, 27, 33 coloured on, green,
// on, green.
void leds(QPainter& p, double x, double y, int n, const QColor& on)
{
    for (int i = 0; i < n; ++i) {
        // The dots have no outline, and the painter is left with no pen afterwards, so any stroke
        // after leds must set its own pen.
        p.setPen(Qt::NoPen);
        p.setBrush(i % 2 ? QColor(90, 200, 90) : on);
        p.drawEllipse(QPointF(x + i * 6, y), 2, 2);
    }
}

// The twelve device glyphs on a 48-unit canvas.
void glyph(QPainter& p, int kind, const Palette& c)
{
    // Kinds 0 to 10 each have their own case, and every other value falls to the encoder. main
    // passes i % 12, so kind 11 is the encoder.
    switch (kind) {
    case 0:  // gateway / scanner: a module with two network ports
        box(p, {8, 6, 32, 36}, c.body);
        box(p, {12, 10, 24, 10}, c.light, 1.5);
        leds(p, 15, 15, 4, c.accent);
        box(p, {13, 26, 9, 8}, QColor(60, 60, 60), 1);
        box(p, {26, 26, 9, 8}, QColor(60, 60, 60), 1);
        pen(p, kInk, 2);
        p.drawLine(QPointF(24, 42), QPointF(24, 46));
        p.drawLine(QPointF(12, 46), QPointF(36, 46));
        break;
    case 1:  // AC drive: a cabinet with a display and a fan
        box(p, {10, 4, 28, 40}, c.body);
        box(p, {14, 8, 20, 9}, QColor(30, 60, 40), 1);
        pen(p, QColor(120, 240, 140), 1);
        {
            // A default font at pixel size 7 in canvas units; on the 16-pixel render it shrinks to
            // a third.
            QFont f;
            f.setPixelSize(7);
            p.setFont(f);
        }
        p.drawText(QRectF(14, 8, 20, 9), Qt::AlignCenter, QStringLiteral("50.0"));
        p.setBrush(c.light);
        pen(p, kInk);
        p.drawEllipse(QPointF(24, 31), 8, 8);
        // Four blades at 20, 110, 200 and 290 degrees. save and restore around each blade keep the
        // rotations from adding up.
        for (int a = 0; a < 4; ++a) {
            p.save();
            p.translate(24, 31);
            p.rotate(a * 90 + 20);
            p.drawLine(QPointF(0, 0), QPointF(0, -7));
            p.restore();
        }
        break;
    case 2:  // discrete I/O: a block with terminals and LEDs
        box(p, {6, 10, 36, 28}, c.body);
        // Six terminals along the top and bottom edges, at 5.5-unit steps from x = 8.5; the last
        // spans 36 to 40, just inside the body's 6 to 42.
        for (int i = 0; i < 6; ++i) {
            box(p, {8.5 + i * 5.5, 5, 4, 5}, c.light, 0.5);
            box(p, {8.5 + i * 5.5, 38, 4, 5}, c.light, 0.5);
        }
        leds(p, 12, 18, 5, c.accent);
        leds(p, 12, 28, 5, c.accent);
        break;
    case 3:  // HMI: a screen with keys
        box(p, {4, 8, 40, 32}, c.body);
        box(p, {8, 12, 24, 18}, QColor(220, 236, 250), 1);
        pen(p, c.accent, 2);
        p.drawPolyline(QPolygonF({{10, 26}, {15, 20}, {20, 24}, {25, 16}, {30, 19}}));
        // Three keys beside the screen, at y = 12, 18 and 24.
        for (int i = 0; i < 3; ++i)
            box(p, {35, 12.0 + i * 6, 6, 4}, c.light, 1);
        leds(p, 11, 35, 4, c.accent);
        break;
    case 4:  // photoelectric sensor: a body sending a beam
        box(p, {4, 16, 22, 16}, c.body);
        p.setBrush(c.light);
        pen(p, kInk);
        p.drawEllipse(QPointF(26, 24), 4, 6);
        pen(p, c.accent, 2);
        // Three short dashes at x 33–35, 37–39 and 41–43, forming the beam, between the two spread
        // lines drawn next.
        for (int i = 0; i < 3; ++i)
            p.drawLine(QPointF(33 + i * 4, 24), QPointF(35 + i * 4, 24));
        pen(p, c.accent, 1.5);
        p.drawLine(QPointF(33, 20), QPointF(45, 14));
        p.drawLine(QPointF(33, 28), QPointF(45, 34));
        break;
    case 5:  // inductive proximity switch: a threaded barrel and its field
        box(p, {4, 17, 26, 14}, c.body, 1);
        pen(p, kInk, 1);
        for (int i = 0; i < 7; ++i)
            p.drawLine(QPointF(7 + i * 3.5, 17), QPointF(5 + i * 3.5, 31));
        box(p, {30, 19, 6, 10}, c.accent, 1);
        pen(p, c.accent, 1.5);
        p.setBrush(Qt::NoBrush);
        // Qt arc angles are in sixteenths of a degree: starting at −60° and sweeping 120° gives an
        // arc from −60° to +60°, opening to the right of the barrel.
        p.drawArc(QRectF(34, 16, 8, 16), -60 * 16, 120 * 16);
        p.drawArc(QRectF(36, 12, 10, 24), -60 * 16, 120 * 16);
        break;
    case 6:  // limit switch: a box with a lever and roller
        box(p, {8, 20, 26, 24}, c.body);
        pen(p, kInk, 3);
        p.drawLine(QPointF(21, 20), QPointF(36, 8));
        p.setBrush(c.accent);
        pen(p, kInk, 1.5);
        p.drawEllipse(QPointF(37, 7), 4, 4);
        leds(p, 14, 36, 3, c.accent);
        break;
    case 7:  // motor starter: a contactor with its coil symbol
        box(p, {8, 4, 32, 40}, c.body);
        box(p, {13, 10, 22, 14}, c.light, 1.5);
        pen(p, kInk, 1.5);
        p.drawLine(QPointF(18, 17), QPointF(30, 17));
        p.drawLine(QPointF(24, 13), QPointF(24, 21));
        box(p, {14, 29, 20, 8}, c.accent, 1.5);
        break;
    case 8:  // motor: a body with cooling fins and a shaft
        box(p, {6, 14, 28, 22}, c.body, 5);
        pen(p, kInk, 1);
        for (int i = 0; i < 5; ++i)
            p.drawLine(QPointF(10 + i * 5, 16), QPointF(10 + i * 5, 34));
        box(p, {34, 22, 9, 6}, c.light, 1);
        box(p, {12, 36, 16, 5}, c.accent, 1);
        break;
    case 9:  // valve: a body with a hand wheel
        pen(p, kInk);
        p.setBrush(c.body);
        // Two triangles meeting at (24, 34) form the valve body; the stem then rises from that
        // same point to the wheel.
        p.drawPolygon(QPolygonF({{4, 26}, {24, 34}, {44, 26}, {44, 42}, {24, 34}, {4, 42}}));
        pen(p, kInk, 2);
        p.drawLine(QPointF(24, 34), QPointF(24, 14));
        p.setBrush(c.accent);
        pen(p, kInk);
        p.drawRoundedRect(QRectF(14, 8, 20, 6), 3, 3);
        break;
    case 10:  // barcode scanner: a hand scanner reading bars
        pen(p, kInk);
        p.setBrush(c.body);
        p.drawPolygon(QPolygonF({{18, 6}, {44, 6}, {44, 18}, {30, 20}, {26, 42}, {18, 42}, {20, 20}}));
        // A red line leaves the scanner's nose at (18, 10) and runs left toward the bars.
        pen(p, QColor(230, 50, 50), 1.5);
        p.drawLine(QPointF(18, 10), QPointF(4, 10));
        pen(p, kInk, 1);
        // Seven bars 2 units apart from x = 3. Bars 0, 3 and 6 are drawn 2 wide and the rest 1
        // wide.
        for (int i = 0; i < 7; ++i) {
            pen(p, kInk, i % 3 == 0 ? 2 : 1);
            p.drawLine(QPointF(3 + i * 2, 24), QPointF(3 + i * 2, 38));
        }
        break;
    default:  // encoder: a coded disc on a shaft
        p.setBrush(c.body);
        pen(p, kInk);
        p.drawEllipse(QPointF(24, 24), 18, 18);
        p.setBrush(c.light);
        p.drawEllipse(QPointF(24, 24), 12, 12);
        pen(p, kInk, 2);
        // Twelve ticks 30° apart, running from radius 13 to 17, in the ring between the inner disc
        // (12) and the outer disc (18).
        for (int a = 0; a < 12; ++a) {
            p.save();
            p.translate(24, 24);
            p.rotate(a * 30);
            p.drawLine(QPointF(0, -13), QPointF(0, -17));
            p.restore();
        }
        p.setBrush(c.accent);
        pen(p, kInk);
        // The hub is drawn last so it sits on top of the inner disc.
        p.drawEllipse(QPointF(24, 24), 3, 3);
        break;
    }
}

// The same 32 × 36 box as glyph 0's body on the 48-unit canvas, in grey, with a bold question mark
// centred inside it.
void unknownDevice(QPainter& p)
{
    box(p, {8, 6, 32, 36}, QColor(200, 200, 200));
    QFont f;
    f.setPixelSize(26);
    f.setBold(true);
    p.setFont(f);
    pen(p, QColor(110, 110, 110));
    p.drawText(QRectF(8, 6, 32, 36), Qt::AlignCenter, QStringLiteral("?"));
}

// A filled round mark with a symbol, on a 16-unit canvas.
Drawing mark(const QColor& fill, const std::function<void(QPainter&)>& symbol)
{
    // fill and symbol are captured by value, so the returned Drawing keeps working after the
    // caller's temporaries are gone. The white, round-capped 2-unit pen is set here, so a symbol
    // function only needs to draw.
    return [fill, symbol](QPainter& p) {
        p.setPen(QPen(Qt::white, 1));
        p.setBrush(fill);
        // A 14-unit circle inset by 1, so its white outline stays inside the 16-unit canvas.
        p.drawEllipse(QRectF(1, 1, 14, 14));
        p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
        symbol(p);
    };
}

// Two diagonals from 5 to 11, drawn with the pen mark sets.
void cross(QPainter& p)
{
    p.drawLine(QPointF(5, 5), QPointF(11, 11));
    p.drawLine(QPointF(11, 5), QPointF(5, 11));
}

// A stem from y = 4 to 9 and a point at y = 12. The point becomes a round dot because mark's pen
// is 2 wide with a round cap.
void bang(QPainter& p)
{
    p.drawLine(QPointF(8, 4), QPointF(8, 9));
    p.drawPoint(QPointF(8, 12));
}

// A folder outline with a tab at the top left. When open is true, a front flap 30% lighter
// (lighter(130)) is drawn over the lower half.
void folder(QPainter& p, const QColor& c, bool open)
{
    pen(p, kInk, 1);
    p.setBrush(c);
    p.drawPolygon(QPolygonF({{1.5, 3.5}, {6, 3.5}, {7.5, 5}, {14.5, 5}, {14.5, 13.5}, {1.5, 13.5}}));
    if (open) {
        p.setBrush(c.lighter(130));
        p.drawPolygon(QPolygonF({{1.5, 13.5}, {4, 7.5}, {15.5, 7.5}, {13.5, 13.5}}));
    }
}

// Three boxes joined by a bus, drawn in the same blue as the first palette's body colour.
void network(QPainter& p)
{
    pen(p, kInk, 1);
    p.setBrush(QColor(96, 130, 182));
    p.drawRect(QRectF(5.5, 1.5, 5, 4));
    p.drawRect(QRectF(1.5, 10.5, 4, 4));
    p.drawRect(QRectF(10.5, 10.5, 4, 4));
    p.drawLine(QPointF(8, 5.5), QPointF(8, 8));
    p.drawLine(QPointF(3.5, 8), QPointF(12.5, 8));
    p.drawLine(QPointF(3.5, 8), QPointF(3.5, 10.5));
    p.drawLine(QPointF(12.5, 8), QPointF(12.5, 10.5));
}

// A sawtooth roof rising to a chimney, with two windows.
void factory(QPainter& p)
{
    pen(p, kInk, 1);
    p.setBrush(QColor(200, 150, 90));
    p.drawPolygon(QPolygonF({{1.5, 14.5}, {1.5, 7}, {5, 9}, {5, 7}, {8.5, 9}, {8.5, 3}, {12, 3}, {12, 14.5}}));
    p.setBrush(QColor(250, 240, 200));
    p.drawRect(QRectF(3, 11, 2, 2));
    p.drawRect(QRectF(7, 11, 2, 2));
}

// The tool bar's pictures on a 16-unit canvas.
void page(QPainter& p)
{
    // A sheet with its top right corner cut; the polyline draws the folded corner over it.
    pen(p, kInk, 1);
    p.setBrush(QColor(252, 252, 246));
    p.drawPolygon(QPolygonF({{3.5, 1.5}, {10, 1.5}, {13.5, 5}, {13.5, 14.5}, {3.5, 14.5}}));
    p.drawPolyline(QPolygonF({{10, 1.5}, {10, 5}, {13.5, 5}}));
}

void diskette(QPainter& p)
{
    // A blue body with a white label at the top and a grey shutter at the bottom.
    pen(p, kInk, 1);
    p.setBrush(QColor(60, 100, 170));
    p.drawPolygon(QPolygonF({{1.5, 1.5}, {12.5, 1.5}, {14.5, 3.5}, {14.5, 14.5}, {1.5, 14.5}}));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4, 1.5, 8, 5));
    p.setBrush(QColor(200, 200, 200));
    p.drawRect(QRectF(4, 9.5, 8, 5));
}

void magnifier(QPainter& p, bool next)
{
    // A lens and handle. When next is true, a green chevron is added at the top right.
    pen(p, kInk, 1.5);
    p.setBrush(QColor(220, 236, 250));
    p.drawEllipse(QPointF(6.5, 6.5), 4.5, 4.5);
    pen(p, kInk, 2.5);
    p.drawLine(QPointF(10, 10), QPointF(14, 14));
    if (next) {
        pen(p, QColor(30, 140, 60), 1.5);
        p.drawPolyline(QPolygonF({{11, 1.5}, {14, 4}, {11, 6.5}}));
    }
}

// Each pair's number is used only to name the output file, tool_<number>.png, and the list order
// is the order the files are written.
const QList<std::pair<int, Drawing>> kToolbar = {
    {57600, [](QPainter& p) { page(p); }},
    {57601, [](QPainter& p) { folder(p, QColor(236, 196, 90), true); }},
    {57603, [](QPainter& p) { diskette(p); }},
    {57607, [](QPainter& p) {
         // A white sheet above a grey rounded body, with a second sheet in front of the body's
         // lower edge.
         pen(p, kInk, 1);
         p.setBrush(Qt::white);
         p.drawRect(QRectF(4.5, 1.5, 7, 5));
         p.setBrush(QColor(170, 170, 170));
         p.drawRoundedRect(QRectF(1.5, 6.5, 13, 6), 1, 1);
         p.setBrush(Qt::white);
         p.drawRect(QRectF(4.5, 10.5, 7, 4));
     }},
    {57635, [](QPainter& p) {
         // Two rings at the bottom and two lines crossing above them, with no fill.
         pen(p, kInk, 1.2);
         p.setBrush(Qt::NoBrush);
         p.drawEllipse(QPointF(4.5, 12), 2.5, 2.5);
         p.drawEllipse(QPointF(11.5, 12), 2.5, 2.5);
         p.drawLine(QPointF(6, 10), QPointF(11, 1.5));
         p.drawLine(QPointF(10, 10), QPointF(5, 1.5));
     }},
    {57634, [](QPainter& p) {
         // The page is drawn twice, offset by (−2, −1) and then (2, 1). Each save and restore
         // undoes its own offset so they do not add up, and the second page covers the first.
         p.save();
         p.translate(-2, -1);
         page(p);
         p.restore();
         p.save();
         p.translate(2, 1);
         page(p);
         p.restore();
     }},
    {57637, [](QPainter& p) {
         pen(p, kInk, 1);
         p.setBrush(QColor(190, 140, 80));
         p.drawRoundedRect(QRectF(1.5, 2.5, 10, 12), 1, 1);
         p.setBrush(QColor(200, 200, 200));
         p.drawRect(QRectF(4, 1.5, 5, 3));
         // The page is shrunk to 70% × 75% and moved to (5, 4), so it sits on the board below its
         // clip.
         p.save();
         p.translate(5, 4);
         p.scale(0.7, 0.75);
         page(p);
         p.restore();
     }},
    {32796, [](QPainter& p) {
         pen(p, QColor(30, 140, 60), 2);
         p.setBrush(Qt::NoBrush);
         // The arc starts at 30° and sweeps 280°, leaving a gap at the top right where the filled
         // triangle forms the arrowhead.
         p.drawArc(QRectF(2.5, 2.5, 11, 11), 30 * 16, 280 * 16);
         p.setPen(Qt::NoPen);
         p.setBrush(QColor(30, 140, 60));
         p.drawPolygon(QPolygonF({{10, 1}, {15, 3}, {11, 7}}));
     }},
    {32786, [](QPainter& p) {
         pen(p, QColor(120, 80, 30), 2);
         p.drawLine(QPointF(2, 14), QPointF(10, 6));
         p.setPen(Qt::NoPen);
         p.setBrush(QColor(240, 190, 30));
         QPainterPath star;
         // Ten points alternate between radius 5 and radius 2, 36° apart, starting straight up.
         // For i = 1: r = 2 at −54°, giving about (12.68, 2.88).
         for (int i = 0; i < 10; ++i) {
             const double r = i % 2 ? 2 : 5;
             const double a = i * M_PI / 5 - M_PI / 2;
             const QPointF pt(11.5 + r * std::cos(a), 4.5 + r * std::sin(a));
             // The first point starts the path and each later one extends it; closeSubpath then
             // joins the last point back to the first.
             i ? star.lineTo(pt) : star.moveTo(pt);
         }
         star.closeSubpath();
         p.drawPath(star);
     }},
    {32788, [](QPainter& p) { magnifier(p, false); }},
    {32807, [](QPainter& p) { magnifier(p, true); }},
    {32782, [](QPainter& p) { network(p); }},
    {32823, [](QPainter& p) {
         diskette(p);
         p.setPen(Qt::NoPen);
         p.setBrush(QColor(240, 190, 30));
         // A yellow dot over the disk's lower right corner.
         p.drawEllipse(QPointF(12, 12), 3.5, 3.5);
     }},
    {32811, [](QPainter& p) {
         network(p);
         pen(p, QColor(200, 40, 40), 2);
         // A red slash drawn across the network picture.
         p.drawLine(QPointF(2, 2), QPointF(14, 14));
     }},
    {32825, [](QPainter& p) {
         pen(p, kInk, 1);
         p.setBrush(QColor(150, 150, 160));
         // A disc of radius 6 with a hole of 2.5. The eight teeth, 45° apart, stick out from
         // radius 6 to 7.5.
         p.drawEllipse(QPointF(8, 8), 6, 6);
         p.setBrush(Qt::white);
         p.drawEllipse(QPointF(8, 8), 2.5, 2.5);
         pen(p, kInk, 2.5);
         for (int a = 0; a < 8; ++a) {
             p.save();
             p.translate(8, 8);
             p.rotate(a * 45);
             p.drawLine(QPointF(0, -6), QPointF(0, -7.5));
             p.restore();
         }
     }},
    {32810, [](QPainter& p) {
         pen(p, kInk, 1);
         p.setBrush(QColor(250, 240, 200));
         // An envelope: the polyline draws the flap's V from the top corners down to the middle.
         p.drawRect(QRectF(1.5, 3.5, 13, 9));
         p.drawPolyline(QPolygonF({{1.5, 3.5}, {8, 9}, {14.5, 3.5}}));
     }},
    {32800, [](QPainter& p) {
         pen(p, kInk, 1);
         p.setBrush(QColor(252, 252, 246));
         p.drawRect(QRectF(2.5, 1.5, 11, 13));
         pen(p, QColor(60, 100, 170), 1.5);
         // Four text lines at y = 4.5, 7.5, 10.5 and 13.5.
         for (int i = 0; i < 4; ++i)
             p.drawLine(QPointF(5, 4.5 + i * 3), QPointF(11, 4.5 + i * 3));
     }},
    {32771, [](QPainter& p) {
         pen(p, kInk, 1);
         p.setBrush(Qt::white);
         p.drawRect(QRectF(1.5, 1.5, 13, 13));
         p.setBrush(QColor(96, 130, 182));
         // A white square with a blue band 5 units wide along the left side.
         p.drawRect(QRectF(1.5, 1.5, 5, 13));
     }},
    {32772, [](QPainter& p) {
         pen(p, kInk, 1);
         p.setBrush(Qt::white);
         p.drawRect(QRectF(1.5, 1.5, 13, 13));
         p.setBrush(QColor(96, 130, 182));
         // The same square with a 5-unit band along the bottom instead.
         p.drawRect(QRectF(1.5, 9.5, 13, 5));
     }},
};

}  // namespace

int main(int argc, char* argv[])
{
    // The QGuiApplication is created before any painting so text and fonts can be drawn.
    QGuiApplication app(argc, argv);
    // Files go to the first argument's directory, or to the current one when there is none.
    // mkpath(".") creates the directory if it is missing.
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
    out.mkpath(QStringLiteral("."));

    // Icon i uses glyph i % 12 in palette i / 12; for example i = 25 gives glyph 1 in the third
    // palette. arg(i, 2, 10, '0') pads the number, so i = 5 is written as device_05.
    for (int i = 0; i < 36; ++i) {
        const Drawing d = [i](QPainter& p) { glyph(p, i % 12, kPalettes[i / 12]); };
        save(render(48, 48, d), out.filePath(QStringLiteral("device_%1.png").arg(i, 2, 10, QLatin1Char('0'))));
        // The 16-pixel icon is the same 48-unit drawing scaled to a third, not a separate design.
        save(render(16, 48, d), out.filePath(QStringLiteral("device_%1_16.png").arg(i, 2, 10, QLatin1Char('0'))));
    }
    // The unknown device is written only at 48 pixels.
    save(render(48, 48, unknownDevice), out.filePath(QStringLiteral("unknown_device.png")));
    // Online marks: 0 not connected, 1 identity mismatch.
    save(strip(small({mark(QColor(200, 40, 40), cross), mark(QColor(230, 150, 20), bang)})),
         out.filePath(QStringLiteral("online_marks.png")));
    // The library tree: 0 network, 1 group/vendor folder, 2 manufacturer, 3 and 4 spare folders,
    // 5 device type, 6 device type selected, 7 to 9 spare.
    save(strip(small(
               {network, [](QPainter& p) { folder(p, QColor(236, 196, 90), false); }, factory,
                [](QPainter& p) { folder(p, QColor(180, 200, 230), false); },
                [](QPainter& p) { folder(p, QColor(180, 200, 230), true); },
                [](QPainter& p) { folder(p, QColor(140, 190, 140), false); },
                [](QPainter& p) { folder(p, QColor(140, 190, 140), true); },
                [](QPainter& p) { page(p); }, [](QPainter& p) { diskette(p); }, [](QPainter& p) { magnifier(p, false); }})),
         out.filePath(QStringLiteral("tree_images.png")));
    // The output bar's kinds: 0 information, 1 warning, 2 device event, 3 scan summary.
    QList<QImage> kinds = small({mark(QColor(60, 110, 200),
                                      [](QPainter& p) {
                                          // A dot above a stem, the bang symbol turned upside
                                          // down.
                                          p.drawPoint(QPointF(8, 4.5));
                                          p.drawLine(QPointF(8, 7.5), QPointF(8, 12));
                                      }),
                                 mark(QColor(230, 150, 20), bang)});
    // Slot 2 is glyph 2 in the first palette, shrunk from 48 units; it looks the same as
    // device_02_16.png.
    kinds.append(render(16, 48, [](QPainter& p) { glyph(p, 2, kPalettes[0]); }));
    // The network picture is drawn as is, at 16 pixels.
    kinds.append(render(16, 16, network));
    save(strip(kinds), out.filePath(QStringLiteral("output_kinds.png")));
    for (const auto& [id, d] : kToolbar)
        save(render(16, 16, d), out.filePath(QStringLiteral("tool_%1.png").arg(id)));
    // The cursor while a library device is dragged over the network: an arrow with a device.
    save(render(32, 32,
                [](QPainter& p) {
                    // The arrow's tip is at (1, 1): a black fill with a white outline.
                    pen(p, Qt::white, 1);
                    p.setBrush(Qt::black);
                    p.drawPolygon(QPolygonF({{1, 1}, {1, 17}, {5, 13}, {8, 19}, {10, 18}, {7, 12}, {12, 12}}));
                    p.save();
                    // Glyph 2 is scaled by 20/48 into a 20-unit square from (12, 12) to (32, 32),
                    // filling the cursor's lower right corner.
                    p.translate(12, 12);
                    p.scale(20.0 / 48, 20.0 / 48);
                    glyph(p, 2, kPalettes[0]);
                    p.restore();
                }),
         out.filePath(QStringLiteral("drop_cursor.png")));
    // Returns 0 even when a write failed; save has already reported any failure on stderr.
    return 0;
}
