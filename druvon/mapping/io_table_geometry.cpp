/*
 * Turns bit runs of the I/O table into screen rectangles. BitWidth shares the width right of the
 * label column among a row's bits, and RunRects cuts a run at each row end, measuring from the
 * right edge because bit 0 sits there.
 */
#include "io_table_geometry.h"

#include <algorithm>

double IoTableGeometry::BitWidth() const
{
    // A bytesPerRow below 1 counts as 1, which avoids a division by zero.
    const int bits = std::max(bytesPerRow, 1) * 8;
    return double(clientWidth - kLabelWidth) / bits;
}

std::vector<IoTableRect> IoTableGeometry::RunRects(int64_t firstBit, int64_t bitCount, double minLeft) const
{
    std::vector<IoTableRect> rects;
    const int64_t rowBits = int64_t(std::max(bytesPerRow, 1)) * 8;
    const int64_t tableBits = rowBits * std::max(rows, 0);
    const int64_t from = std::max<int64_t>(firstBit, 0);
    const int64_t to = std::min<int64_t>(firstBit + std::max<int64_t>(bitCount, 0), tableBits);
    const double g = BitWidth();
    for (int64_t lo = from; lo < to;) {
        const int64_t row = lo / rowBits;
        const int64_t rowBase = row * rowBits;
        const int64_t hi = std::min(to, rowBase + rowBits);  // one past the run's last bit in this row
        IoTableRect r;
        // Width 400 with 2 bytes per row gives 20 px per bit, so bits 3..9 of row 0 span x 200 to
        // 340.
        r.right = clientWidth - g * double(lo - rowBase);
        r.left = std::max(clientWidth - g * double(hi - rowBase), minLeft);
        r.top = RowTop(int(row));
        r.bottom = r.top + kRowHeight;
        rects.push_back(r);
        lo = hi;
    }
    return rects;
}
