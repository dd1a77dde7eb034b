// Geometry of the I/O table display: a header band, rows of bits below it, a label column on the
// left, the highest bit of a row at the left edge and bit 0 at the right. Plain arithmetic, so the
// drawing and the hit test share it and tests can check it without a window.
#pragma once

#include <cstdint>
#include <vector>

struct IoTableRect {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;

    bool Contains(double x, double y) const { return x >= left && x < right && y >= top && y < bottom; }
};

struct IoTableGeometry {
    static constexpr int kHeaderHeight = 22;
    static constexpr int kRowHeight = 20;
    static constexpr int kLabelWidth = 80;

    int clientWidth = 0;
    int rows = 200;
    int bytesPerRow = 2;

    // Pixels per bit.
    double BitWidth() const;
    int ContentHeight() const { return rows * kRowHeight + kHeaderHeight; }
    int RowTop(int row) const { return kHeaderHeight + kRowHeight * row; }

    // The rectangles, one per row, of a run of bitCount bits from bit firstBit of the table (bit 0
    // of byte 0 on). Bits outside the table are left out; no rectangle reaches left of minLeft.
    std::vector<IoTableRect> RunRects(int64_t firstBit, int64_t bitCount, double minLeft) const;
};
