// Geometry of the network diagram at 96 dpi: nodes per row, the cells of the nodes, the five bus
// lines that snake between the rows, and how the view maps it to device pixels (scale factor,
// drawing area). Plain code, so that the geometry is tested without painting.
#pragma once

#include "node_records.h"

#include <QPoint>
#include <QRect>

#include <array>
#include <cstdint>
#include <vector>

// How the view shows the document: the display scale factor and its scroll positions (device
// pixels). Document points are client points plus the scroll positions.
struct ViewMapping {
    double scale = 1.0;
    QPoint scroll;
};

// 1.0 at 96 dpi plus 0.25 per full 24 dpi above, never below 1 (the mean of both axes, rounded
// down).
double DisplayScaleFactor(int dpiX, int dpiY);

// What the view hands to the diagram's drawing for a client area of the given size in device
// pixels: the area at 96 dpi (right and bottom divided by the scale, at least 141 wide) and the
// number of bus runs.
struct DiagramDrawArea {
    DiagramRect rect;
    int busRuns = 1;
};
DiagramDrawArea ViewDrawArea(int clientWidth, int clientHeight, double scale);

// Nodes per row for a drawing area: (right - left - 60) / 100, at least 1.
int NodesPerRow(const DiagramRect& area);
// Rows that 64 nodes take at that many per row.
int DiagramRows(int perRow);

// The cell of the node at this position of the drawing order, and the side of its row
// (0 above its bus run, 1 below).
DiagramRect NodeCell(int position, int perRow);
inline int RowSide(int row)
{
    return row % 2;
}

// The five bus lines, outermost first, each a polyline from (left + 30, 168 + k).
inline constexpr int kBusLineCount = 5;
inline constexpr uint32_t kBusLineColours[kBusLineCount] = {0x799CDC, 0xA8C1EF, 0xD2DFFA, 0xB1C1E6, 0x7B93C7};
std::array<std::vector<QPoint>, kBusLineCount> BusLines(const DiagramRect& area, int busRuns);

// The area to repaint around a node's cell when its highlight changes: the highlight reaches 6
// pixels left and right and 4 up and down. All four edges scaled, then moved by the scroll.
QRect HighlightArea(const DiagramRect& cell, int grow, const ViewMapping& view);
