/*
 * Query and reset helpers of the raw PROFINET block table. Row numbers and stored block counts are
 * clamped to 0..kEntries before they bound a loop over the arrays.
 */
#include "profinet_block_table.h"

#include <algorithm>

int ProfinetBlockTable::BlockIndexOfRow(int row, BlockDirection direction) const
{
    // Kinds 1, 3, 2 at rows 0 to 2 give, for row 2, output index 2 and input index 1.
    const int end = std::clamp(row, 0, kEntries);
    int n = 0;
    for (int r = 0; r < end; ++r) {
        const int k = SlotModuleType[size_t(r)];
        if (direction == BlockDirection::Input ? KindUsesInput(k) : KindUsesOutput(k))
            ++n;
    }
    return n;
}

long long ProfinetBlockTable::SumOfBlockBytes(BlockDirection direction) const
{
    const bool in = direction == BlockDirection::Input;
    const auto& bytes = in ? InputBlockBytes : OutputBlockBytes;
    // A stored count outside 0..512 is clamped rather than trusted.
    const int count = std::clamp(in ? nInputBlockCount : nOutputBlockCount, 0, kEntries);
    long long sum = 0;
    for (int i = 0; i < count; ++i)
        sum += bytes[size_t(i)];
    return sum;
}

void ProfinetBlockTable::Reset()
{
    InputBlockBase.fill(0);
    InputBlockBytes.fill(0);
    OutputBlockBase.fill(0);
    OutputBlockBytes.fill(0);
    SlotModuleType.fill(0);
    nInputBlockCount = 0;
    nOutputBlockCount = 0;
    // One row for the slot grid's header, with no blocks.
    nSlotCount = 1;
}
