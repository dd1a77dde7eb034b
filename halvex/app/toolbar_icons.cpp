/*
 * Paints each tool-bar picture at run time onto a transparent 23 by 23 pixmap. ToolbarIcon picks
 * one or two of the drawing helpers by command id. The helpers share the colour constants and draw
 * in the pixel coordinates of that pixmap. The node and mapping pictures get a green plus or red
 * minus badge drawn over their top right corner.
 */
#include "toolbar_icons.h"

#include "commands.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// Shared palette: kInk outlines the shapes and kPaper fills pages and boxes.
const QColor kInk(40, 60, 90);
const QColor kBlue(30, 100, 180);
const QColor kGreen(30, 140, 60);
const QColor kRed(190, 40, 40);
const QColor kPaper(250, 250, 245);

// A closed outline through the points.
QPainterPath outline(const QPolygonF& points)
{
    // closeSubpath joins the last point back to the first, so callers list each corner only once.
    QPainterPath path;
    path.addPolygon(points);
    path.closeSubpath();
    return path;
}

void page(QPainter& p)
{
    p.setBrush(kPaper);
    p.setPen(QPen(kInk, 1));
    // The outline cuts the top right corner from (14, 2) to (18, 6), and the two lines below draw
    // the folded edge of that corner.
    p.drawPath(outline({{5, 2}, {14, 2}, {18, 6}, {18, 21}, {5, 21}}));
    p.drawLine(14, 2, 14, 6);
    p.drawLine(14, 6, 18, 6);
}

void node(QPainter& p, const QColor& fill)
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(fill);
    // Half-pixel coordinates centre the 1-pixel pen on whole pixels, so the antialiased edges stay
    // one pixel wide.
    p.drawRoundedRect(QRectF(2.5, 5.5, 12, 12), 2, 2);
    p.drawLine(8, 17, 8, 21);
    p.drawLine(1, 21, 16, 21);
}

void badge(QPainter& p, bool plus, const QColor& color)
{
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    // The 10 by 10 circle spans x 12 to 22 and y 1 to 11 around the centre (17, 6). The bar runs
    // 2.5 to each side of that centre, and a plus adds the matching vertical stroke.
    p.drawEllipse(QRectF(12, 1, 10, 10));
    p.setPen(QPen(Qt::white, 2));
    p.drawLine(QPointF(14.5, 6), QPointF(19.5, 6));
    if (plus)
        p.drawLine(QPointF(17, 3.5), QPointF(17, 8.5));
}

void mapping(QPainter& p)
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(kPaper);
    p.drawRect(QRectF(1.5, 8.5, 8, 12));
    p.drawRect(QRectF(13.5, 8.5, 8, 12));
    p.setPen(QPen(kBlue, 2));
    // The shaft runs from the left box into the right one; the two short strokes meet at its end
    // (17, 14) and form the head.
    p.drawLine(6, 14, 17, 14);
    p.drawLine(14, 11, 17, 14);
    p.drawLine(14, 17, 17, 14);
}

void arrow(QPainter& p, bool up)
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(QColor(220, 225, 235));
    p.drawRect(QRectF(2.5, up ? 16.5 : 2.5, 18, 4));
    // The upward arrow; the downward one is its mirror image across the icon's middle.
    QPolygonF a{{11.5, 1}, {19, 9}, {14.5, 9}, {14.5, 15}, {8.5, 15}, {8.5, 9}, {4, 9}};
    // Mirroring with 23 - y moves the tip from y 1 to y 22 and the shaft's base from y 15 to y 8.
    // The base thus sits just below the bar, which is at the top (y 2.5 to 6.5) for the downward
    // arrow.
    if (!up)
        for (QPointF& pt : a)
            pt.setY(23 - pt.y());
    p.setBrush(up ? kGreen : kBlue);
    p.drawPath(outline(a));
}

void recalculate(QPainter& p)
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(kPaper);
    p.drawRect(QRectF(3.5, 1.5, 16, 20));
    p.setBrush(QColor(180, 210, 180));
    p.drawRect(QRectF(5.5, 3.5, 12, 4));
    p.setBrush(kInk);
    // A 3 by 3 grid of keys: columns at x 6, 10 and 14, rows at y 10, 13.7 and 17.4, each key 2.5
    // by 2.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            p.drawRect(QRectF(6 + c * 4, 10 + r * 3.7, 2.5, 2));
}

void sheet(QPainter& p)
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(kPaper);
    p.drawRect(QRectF(2.5, 2.5, 18, 18));
    p.setBrush(QColor(40, 130, 70));
    p.drawRect(QRectF(2.5, 2.5, 18, 4));
    p.setPen(QPen(QColor(120, 140, 120), 1));
    // Rows at y 10, 14 and 18 and columns at x 8 and 14 divide the sheet below its green header
    // band (y 2.5 to 6.5).
    for (int y = 10; y < 20; y += 4)
        p.drawLine(3, y, 20, y);
    for (int x = 8; x < 20; x += 6)
        p.drawLine(x, 7, x, 20);
}

void monitor(QPainter& p)
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(QColor(60, 70, 90));
    p.drawRoundedRect(QRectF(1.5, 2.5, 20, 14), 2, 2);
    p.setBrush(QColor(150, 200, 240));
    p.drawRect(QRectF(3.5, 4.5, 16, 10));
    p.setPen(QPen(kGreen, 1.5));
    p.drawPolyline(QPolygonF({QPointF(4, 12), QPointF(8, 8), QPointF(11, 11), QPointF(15, 6), QPointF(19, 9)}));
    p.setPen(QPen(kInk, 2));
    p.drawLine(11, 17, 11, 20);
    p.drawLine(6, 21, 16, 21);
}

void folder(QPainter& p)
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(QColor(230, 190, 90));
    p.drawPath(outline({{1.5, 5.5}, {8.5, 5.5}, {10.5, 7.5}, {20.5, 7.5}, {20.5, 19.5}, {1.5, 19.5}}));
}

void disk(QPainter& p)
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(kBlue);
    p.drawRect(QRectF(2.5, 2.5, 18, 18));
    p.setBrush(kPaper);
    p.drawRect(QRectF(5.5, 2.5, 12, 7));
    p.setBrush(QColor(200, 200, 200));
    p.drawRect(QRectF(6.5, 13.5, 10, 7));
}

}  // namespace

QIcon ToolbarIcon(int id)
{
    // A new QPixmap's pixels are undefined, so it is filled transparent before anything is
    // painted.
    QPixmap pm(23, 23);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    switch (id) {
    case cmd::FileNew: page(p); break;
    case cmd::FileOpen: folder(p); break;
    case cmd::FileSave: disk(p); break;
    case cmd::AddNode: node(p, QColor(200, 225, 250)); badge(p, true, kGreen); break;
    case cmd::DeleteNode: node(p, QColor(200, 225, 250)); badge(p, false, kRed); break;
    case cmd::IncreaseMapping: mapping(p); badge(p, true, kGreen); break;
    case cmd::DeleteMapping: mapping(p); badge(p, false, kRed); break;
    case cmd::UploadConfiguration: arrow(p, true); break;
    case cmd::DownloadConfiguration: arrow(p, false); break;
    case cmd::RecalculateMappedAddress: recalculate(p); break;
    case cmd::DocumentOutput: sheet(p); break;
    case cmd::Monitor: monitor(p); break;
    // An id without a picture gives an empty transparent icon.
    default: break;
    }
    // The painter is ended before the icon is built, so the icon gets the finished picture.
    p.end();
    return QIcon(pm);
}
