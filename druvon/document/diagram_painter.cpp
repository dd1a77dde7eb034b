// Drawing of the diagram with QPainter: the bus lines and each node in its cell. Coordinates are
// pixels at 96 dpi; the view scales the painter for other screens.
#include "druvon/model/config_manager.h"
#include "diagram_images.h"

#include <QFont>
#include <QPainter>

namespace {

QColor Rgb(int r, int g, int b)
{
    return QColor(r, g, b);
}

const QColor kDropLight = Rgb(198, 217, 255);
const QColor kDropMedium = Rgb(112, 152, 224);
const QColor kDropDark = Rgb(32, 72, 160);
const QColor kSlaveFill = Rgb(198, 214, 239);
const QColor kSlaveFrame = Rgb(48, 106, 197);
const QColor kMasterFill = Rgb(245, 247, 193);
const QColor kMasterFrame = Rgb(203, 192, 192);
const QColor kSelectedText = Rgb(60, 60, 60);

constexpr int kIconSize = 48;
constexpr int kMarkSize = 16;

QRect ToQRect(int l, int t, int r, int b)
{
    // Turns edge coordinates into a QRect of width r - l and height b - t; for example, (10, 20,
    // 58, 68) gives a 48 x 48 rectangle at (10, 20).
    return QRect(l, t, r - l, b - t);
}

// A vertical line from y0 toward y1, the end point itself not drawn (as a line drawn to a point
// on the screen leaves that point).
void VerticalLine(QPainter& p, const QColor& colour, int x, int y0, int y1)
{
    // Equal ends draw nothing.
    if (y0 == y1)
        return;
    p.setPen(QPen(colour, 0));
    // The end is pulled one pixel toward the start: from 100 to 200 the line reaches 199, and from
    // 200 to 100 it reaches 101.
    p.drawLine(x, y0, x, y1 > y0 ? y1 - 1 : y1 + 1);
}

void DrawTextIn(QPainter& p, const QRect& box, int flags, const QString& text)
{
    p.save();
    // The clip keeps long or wrapped text inside its box, and restore removes the clip again for
    // the next drawing.
    p.setClipRect(box, Qt::IntersectClip);
    p.drawText(box, flags, text);
    p.restore();
}

const QPixmap* ImageAt(const std::vector<QPixmap>& list, int index)
{
    // An empty list or a negative index gives no image; an index past the end takes the last
    // image, so index 7 in a list of 5 gives image 4.
    if (list.empty() || index < 0)
        return nullptr;
    return &list[size_t(std::min(index, int(list.size()) - 1))];
}

}  // namespace

void CConfigNode::Draw(QPainter& p, const DiagramRect& cellRect, int drawSide, bool showOnlineMarks,
                       const DiagramImages& images)
{
    // The node keeps the cell and side it was last drawn with.
    cell = cellRect;
    side = int16_t(drawSide);
    const int l = cell.left, t = cell.top, r = cell.right, b = cell.bottom;

    if (selected == 1) {
        // The highlight band is 6 px wider on each side and shifted 4 px toward the name: up for
        // side 0, down for the other side.
        const QRect band = side == 0 ? ToQRect(l - 6, t - 4, r + 6, b - 4) : ToQRect(l - 6, t + 4, r + 6, b + 4);
        p.fillRect(band, IsMaster() ? kMasterFill : kSlaveFill);
        p.setPen(QPen(IsMaster() ? kMasterFrame : kSlaveFrame, 0));
        p.setBrush(Qt::NoBrush);
        // Shrinking by one pixel keeps the frame's right and bottom lines inside the filled band.
        p.drawRect(band.adjusted(0, 0, -1, -1));
    }
    p.setBackgroundMode(Qt::TransparentMode);
    const QColor textColour = selected == 1 ? kSelectedText : QColor(Qt::black);

    // The name takes 30 percent of the cell height; a cell 200 px tall gives a name box 60 px
    // high.
    const int nameHeight = (b - t) * 3 / 10;
    const int mid = l + (r - l) / 2;
    QRect nameBox, macBox;
    QPoint iconAt;
    // On side 0 the name, icon and MAC id run from the top and the drop lines run down to the
    // bottom; the other side mirrors this from the bottom up.
    if (side == 0) {
        nameBox = ToQRect(l, t, r, t + nameHeight);
        iconAt = QPoint(l + 16, t + 52);
        // The drop is three lines: the light centre line runs the full length, and the darker
        // lines beside it stop 2 px short.
        VerticalLine(p, kDropLight, mid, t + 100, b);
        VerticalLine(p, kDropMedium, mid - 1, t + 100, b - 2);
        VerticalLine(p, kDropDark, mid + 1, t + 100, b - 2);
        macBox = ToQRect(l + 16, t + 106, r - 16, t + 126);
    } else {
        nameBox = ToQRect(l, b - nameHeight, r, b);
        iconAt = QPoint(l + 16, b - 100);
        VerticalLine(p, kDropLight, mid, b - 100, t);
        VerticalLine(p, kDropMedium, mid - 1, b - 100, t + 1);
        VerticalLine(p, kDropDark, mid + 1, b - 100, t + 1);
        macBox = ToQRect(l + 16, b - 126, r - 16, b - 106);
    }

    p.setPen(textColour);
    DrawTextIn(p, nameBox, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, ShownText(name));

    const QPixmap* icon = libraryDevice != nullptr ? ImageAt(images.deviceIcons, libraryDevice->iconIndex)
                                                   : ImageAt(images.unknownDevice, 0);
    if (icon != nullptr)
        p.drawPixmap(QRect(iconAt, QSize(kIconSize, kIconSize)), *icon);

    p.setPen(textColour);
    // The MAC id is padded to two digits, so 5 shows as 05.
    DrawTextIn(p, macBox, Qt::AlignLeft | Qt::AlignTop, QStringLiteral("%1").arg(macId, 2, 10, QLatin1Char('0')));

    // Marks over the icon's corner: 0 not seen online, 1 seen with another identity.
    const size_t mark = seenOnline ? 1 : 0;
    // No mark is drawn for a node seen online with a matching identity, or when the mark's image
    // is missing.
    if (showOnlineMarks && !(seenOnline && identityMatches) && mark < images.onlineMarks.size())
        p.drawPixmap(QRect(iconAt, QSize(kMarkSize, kMarkSize)), images.onlineMarks[mark]);
}

void CConfigManager::Draw(QPainter& p, const DiagramRect& area, int busRuns, const DiagramImages& images)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    // BusLines gives one polyline for each of the kBusLineCount lines, and each is drawn in its
    // own colour with a cosmetic pen.
    const auto lines = BusLines(area, busRuns);
    for (int k = 0; k < kBusLineCount; ++k) {
        p.setPen(QPen(QColor::fromRgb(QRgb(kBusLineColours[k])), 0));
        const std::vector<QPoint>& line = lines[size_t(k)];
        p.drawPolyline(line.data(), int(line.size()));
    }

    // The diagram font: 12 pixels high, a swiss face (SimSun where it is installed).
    QFont font;
    // The families are tried in order, with the sans-serif hint as a last resort.
    font.setFamilies({QStringLiteral("SimSun"), QStringLiteral("NSimSun"), QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(12);
    font.setWeight(QFont::Normal);
    p.setFont(font);

    // LayOut sets every node's cell and side before any node is drawn; nodes then draw in display
    // order, so later nodes paint over earlier ones.
    LayOut(area);
    for (CConfigNode* n : DisplayOrderNodes())
        n->Draw(p, n->cell, n->side, onlineView != 0, images);
    p.restore();
}
