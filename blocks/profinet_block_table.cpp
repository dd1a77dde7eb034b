#include "profinet_block_table.h"

#include "platform/texts.h"

#include <algorithm>

namespace {

QByteArray decimal(long long v)
{
    return QByteArray::number(v);
}

// Removes entry i of the first count entries; the freed last entry becomes 0.
void removeEntry(std::array<int32_t, ProfinetBlockTable::kEntries>& a, int i, int count)
{
    if (i < 0 || i >= count || count > ProfinetBlockTable::kEntries)
        return;
    std::copy(a.begin() + i + 1, a.begin() + count, a.begin() + i);
    a[size_t(count - 1)] = 0;
}

}  // namespace

ProfinetBlockTable::Added ProfinetBlockTable::AddBlock(int kind, int size, QByteArray& inputTotal,
                                                       QByteArray& outputTotal, int limit)
{
    Added out;
    const bool in = KindUsesInput(kind);
    const bool outDir = KindUsesOutput(kind);
    if ((!in && !outDir) || size < 1) {
        out.result = AddResult::InvalidBlock;
        return out;
    }
    // Test the room first: a table from a file can be full up to the last entry.
    if (nSlotCount < 1 || nSlotCount >= kEntries || (in && (nInputBlockCount < 0 || nInputBlockCount >= kEntries))
        || (outDir && (nOutputBlockCount < 0 || nOutputBlockCount >= kEntries))) {
        out.result = AddResult::TableFull;
        return out;
    }

    const auto nextBase = [](const std::array<int32_t, kEntries>& base, const std::array<int32_t, kEntries>& bytes,
                             int count) -> int32_t {
        if (count == 0)
            return 256;
        // The base-address editor takes any value, so the sum may pass the int range; it wraps
        // as the gateway's 32-bit fields do instead of overflowing.
        return int32_t(uint32_t(base[size_t(count - 1)]) + uint32_t(bytes[size_t(count - 1)]));
    };
    int32_t inBase = in ? nextBase(InputBlockBase, InputBlockBytes, nInputBlockCount) : 0;
    int32_t outBase = outDir ? nextBase(OutputBlockBase, OutputBlockBytes, nOutputBlockCount) : 0;
    // The base lands in the first free entry even when the add is then refused; a free entry
    // carries no meaning, so this is harmless and keeps saved files as they always were.
    if (in)
        InputBlockBase[size_t(nInputBlockCount)] = inBase;
    if (outDir)
        OutputBlockBase[size_t(nOutputBlockCount)] = outBase;
    bHasBlocks = 1;

    const long long inTotal = plat::NumberOfText(inputTotal);
    const long long outTotal = plat::NumberOfText(outputTotal);
    if (in && inTotal + size > limit) {
        out.result = AddResult::InputLimit;
        return out;
    }
    if (outDir && outTotal + size > limit) {
        out.result = AddResult::OutputLimit;
        return out;
    }
    if (in)
        inputTotal = decimal(inTotal + size);
    if (outDir)
        outputTotal = decimal(outTotal + size);

    const int row = nSlotCount;
    SlotModuleType[size_t(row)] = kind;
    nSlotCount = row + 1;
    if (in) {
        InputBlockBytes[size_t(nInputBlockCount)] = size;
        ++nInputBlockCount;
    }
    if (outDir) {
        OutputBlockBytes[size_t(nOutputBlockCount)] = size;
        ++nOutputBlockCount;
    }
    out.row = row;
    out.inputBase = in ? inBase : -1;
    out.outputBase = outDir ? outBase : -1;
    return out;
}

int ProfinetBlockTable::BlockIndexOfRow(int row, BlockDirection direction) const
{
    const int end = std::clamp(row, 0, kEntries);
    int n = 0;
    for (int r = 0; r < end; ++r) {
        const int k = SlotModuleType[size_t(r)];
        if (direction == BlockDirection::Input ? KindUsesInput(k) : KindUsesOutput(k))
            ++n;
    }
    return n;
}

void ProfinetBlockTable::RemoveRow(int row, QByteArray& inputTotal, QByteArray& outputTotal)
{
    if (row < 1)
        return;
    const int kind = row < kEntries ? SlotModuleType[size_t(row)] : 0;
    if (row >= nSlotCount || (!KindUsesInput(kind) && !KindUsesOutput(kind))) {
        // No slot is removed, but a table without slots has no blocks: a refused add may have
        // marked it.
        if (nSlotCount <= 1)
            bHasBlocks = 0;
        return;
    }
    const int i = BlockIndexOfRow(row, BlockDirection::Input);
    const int o = BlockIndexOfRow(row, BlockDirection::Output);
    if (KindUsesInput(kind) && i < nInputBlockCount) {
        inputTotal = decimal((long long)plat::NumberOfText(inputTotal) - InputBlockBytes[size_t(i)]);
        removeEntry(InputBlockBytes, i, nInputBlockCount);
        removeEntry(InputBlockBase, i, nInputBlockCount);
        --nInputBlockCount;
    }
    if (KindUsesOutput(kind) && o < nOutputBlockCount) {
        outputTotal = decimal((long long)plat::NumberOfText(outputTotal) - OutputBlockBytes[size_t(o)]);
        removeEntry(OutputBlockBytes, o, nOutputBlockCount);
        removeEntry(OutputBlockBase, o, nOutputBlockCount);
        --nOutputBlockCount;
    }
    --nSlotCount;
    // The kinds of the later rows move up one row; the entry freed at the end becomes 0.
    std::copy(SlotModuleType.begin() + row + 1, SlotModuleType.end(), SlotModuleType.begin() + row);
    SlotModuleType[kEntries - 1] = 0;
    if (nSlotCount <= 1)
        bHasBlocks = 0;
}

long long ProfinetBlockTable::SumOfBlockBytes(BlockDirection direction) const
{
    const bool in = direction == BlockDirection::Input;
    const auto& bytes = in ? InputBlockBytes : OutputBlockBytes;
    const int count = std::clamp(in ? nInputBlockCount : nOutputBlockCount, 0, kEntries);
    long long sum = 0;
    for (int i = 0; i < count; ++i)
        sum += bytes[size_t(i)];
    return sum;
}

QByteArray ProfinetBlockTable::KindName(int kind)
{
    switch (kind) {
    case kSlotInputOutput: return QByteArrayLiteral("input+output");
    case kSlotInput: return QByteArrayLiteral("input");
    case kSlotOutput: return QByteArrayLiteral("output");
    default: return {};
    }
}

int ProfinetBlockTable::KindOfName(const QByteArray& name)
{
    for (int kind : {kSlotInputOutput, kSlotInput, kSlotOutput})
        if (name == KindName(kind))
            return kind;
    return 0;
}

QByteArray ProfinetBlockTable::ModuleText(int kind, int size)
{
    return KindName(kind) + '-' + QByteArray::number(size) + "byte";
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
    nSlotCount = 1;
}
