/*
 * Diagram geometry at 96 dpi: the view's client size is divided by the dpi scale, the width fixes
 * nodes per row, rows and bus runs, cells and bus lines follow one 340-pixel pitch per row pair,
 * and HighlightArea maps a cell back to viewport pixels.
 */
#include "diagram_layout.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kCellWidth = 80;
constexpr int kCellPitch = 100;
constexpr int kCellHeight = 160;
constexpr int kFirstCellLeft = 40;
constexpr int kFirstCellTop = 10;
constexpr int kRowPairGap = 20;   // between a row below one bus run and the row above the next
constexpr int kRunPitch = 340;    // from one bus run to the next
constexpr int kMinDrawWidth = 141;

}  // namespace

double DisplayScaleFactor(int dpiX, int dpiY)
{
    const int mean = (dpiX + dpiY) / 2;
    // The division is on ints and truncates toward zero: a mean of 144 gives 2 steps and 1.5,
    // while a mean of 60 gives -1 and 0.75, which the next line lifts to 1.
    const double factor = 1.0 + 0.25 * ((mean - 96) / 24);
    return std::max(factor, 1.0);
}

DiagramDrawArea ViewDrawArea(int clientWidth, int clientHeight, double scale)
{
    DiagramDrawArea out;
    out.rect = {0, 0, int(clientWidth / scale), int(clientHeight / scale)};
    const int perRow = NodesPerRow(out.rect);
    // One bus run serves two rows, one above and one below: a width of 800 gives 7 per row, 10
    // rows and 6 runs.
    out.busRuns = DiagramRows(perRow) / 2 + 1;
    if (out.rect.right - out.rect.left < kMinDrawWidth)
        out.rect.right = out.rect.left + kMinDrawWidth;
    return out;
}

int NodesPerRow(const DiagramRect& area)
{
    return std::max((area.right - area.left - 60) / kCellPitch, 1);
}

int DiagramRows(int perRow)
{
    perRow = std::max(perRow, 1);
    return (kMacSlots + perRow - 1) / perRow;
}

DiagramRect NodeCell(int position, int perRow)
{
    perRow = std::max(perRow, 1);
    const int row = position / perRow;
    const int column = position % perRow;
    const int left = kFirstCellLeft + kCellPitch * column;
    // Every row pair gets 20 pixels more, so it is 340 tall like kRunPitch: position 15 at 7 per
    // row is row 2, column 1, left 140, top 350.
    const int top = kFirstCellTop + kCellHeight * row + kRowPairGap * (row / 2);
    return {left, top, left + kCellWidth, top + kCellHeight};
}

std::array<std::vector<QPoint>, kBusLineCount> BusLines(const DiagramRect& area, int busRuns)
{
    std::array<std::vector<QPoint>, kBusLineCount> lines;
    for (int k = 0; k < kBusLineCount; ++k) {
        const int b = k - 2;
        // Line k sits at 168 + k on even runs and at 172 - k on odd ones, and its turn x shifts by
        // k - 2 mirrored on each side, so the five lines nest at each turn without crossing.
        const auto runY = [k](int j) { return j % 2 == 0 ? 168 + k + kRunPitch * j : 172 - k + kRunPitch * j; };
        std::vector<QPoint>& line = lines[size_t(k)];
        line.reserve(size_t(2 * busRuns + 3));
        line.emplace_back(area.left + 30, 168 + k);
        for (int j = 0; j <= busRuns; ++j) {
            const int x = j % 2 == 0 ? area.right - b - 30 : area.left - b + 30;
            line.emplace_back(x, runY(j));
            line.emplace_back(x, runY(j + 1));
        }
    }
    return lines;
}

QRect HighlightArea(const DiagramRect& cell, int grow, const ViewMapping& view)
{
    const double s = view.scale;
    // Left and top round down, right and bottom round up, so scaling never clips the highlight.
    const int left = int(std::floor((cell.left - 6) * s)) - view.scroll.x();
    const int top = int(std::floor((cell.top - 4) * s)) - view.scroll.y();
    const int right = int(std::ceil((cell.right + grow + 6) * s)) - view.scroll.x();
    const int bottom = int(std::ceil((cell.bottom + grow + 4) * s)) - view.scroll.y();
    return QRect(left, top, right - left, bottom - top);
}
