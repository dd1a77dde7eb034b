#include "block_table_ops.h"

#include "platform/core/texts.h"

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

ProfinetBlockTable::Added AddBlock(ProfinetBlockTable& t, int kind, int size, QByteArray& inputTotal,
                                   QByteArray& outputTotal, int limit)
{
    using Table = ProfinetBlockTable;
    constexpr int kEntries = Table::kEntries;
    Table::Added out;
    const bool in = Table::KindUsesInput(kind);
    const bool outDir = Table::KindUsesOutput(kind);
    if ((!in && !outDir) || size < 1) {
        out.result = Table::AddResult::InvalidBlock;
        return out;
    }
    // Test the room first: a table from a file can be full up to the last entry.
    if (t.nSlotCount < 1 || t.nSlotCount >= kEntries ||
        (in && (t.nInputBlockCount < 0 || t.nInputBlockCount >= kEntries)) ||
        (outDir && (t.nOutputBlockCount < 0 || t.nOutputBlockCount >= kEntries))) {
        out.result = Table::AddResult::TableFull;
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
    int32_t inBase = in ? nextBase(t.InputBlockBase, t.InputBlockBytes, t.nInputBlockCount) : 0;
    int32_t outBase = outDir ? nextBase(t.OutputBlockBase, t.OutputBlockBytes, t.nOutputBlockCount) : 0;
    // The base lands in the first free entry even when the add is then refused; a free entry
    // carries no meaning, so this is harmless and keeps saved files as they always were.
    if (in)
        t.InputBlockBase[size_t(t.nInputBlockCount)] = inBase;
    if (outDir)
        t.OutputBlockBase[size_t(t.nOutputBlockCount)] = outBase;
    t.bHasBlocks = 1;

    const long long inTotal = plat::NumberOfText(inputTotal);
    const long long outTotal = plat::NumberOfText(outputTotal);
    if (in && inTotal + size > limit) {
        out.result = Table::AddResult::InputLimit;
        return out;
    }
    if (outDir && outTotal + size > limit) {
        out.result = Table::AddResult::OutputLimit;
        return out;
    }
    if (in)
        inputTotal = decimal(inTotal + size);
    if (outDir)
        outputTotal = decimal(outTotal + size);

    const int row = t.nSlotCount;
    t.SlotModuleType[size_t(row)] = kind;
    t.nSlotCount = row + 1;
    if (in) {
        t.InputBlockBytes[size_t(t.nInputBlockCount)] = size;
        ++t.nInputBlockCount;
    }
    if (outDir) {
        t.OutputBlockBytes[size_t(t.nOutputBlockCount)] = size;
        ++t.nOutputBlockCount;
    }
    out.row = row;
    out.inputBase = in ? inBase : -1;
    out.outputBase = outDir ? outBase : -1;
    return out;
}

void RemoveBlockRow(ProfinetBlockTable& t, int row, QByteArray& inputTotal, QByteArray& outputTotal)
{
    using Table = ProfinetBlockTable;
    constexpr int kEntries = Table::kEntries;
    if (row < 1)
        return;
    const int kind = row < kEntries ? t.SlotModuleType[size_t(row)] : 0;
    if (row >= t.nSlotCount || (!Table::KindUsesInput(kind) && !Table::KindUsesOutput(kind))) {
        // No slot is removed, but a table without slots has no blocks: a refused add may have
        // marked it.
        if (t.nSlotCount <= 1)
            t.bHasBlocks = 0;
        return;
    }
    const int i = t.BlockIndexOfRow(row, BlockDirection::Input);
    const int o = t.BlockIndexOfRow(row, BlockDirection::Output);
    if (Table::KindUsesInput(kind) && i < t.nInputBlockCount) {
        inputTotal = decimal((long long)plat::NumberOfText(inputTotal) - t.InputBlockBytes[size_t(i)]);
        removeEntry(t.InputBlockBytes, i, t.nInputBlockCount);
        removeEntry(t.InputBlockBase, i, t.nInputBlockCount);
        --t.nInputBlockCount;
    }
    if (Table::KindUsesOutput(kind) && o < t.nOutputBlockCount) {
        outputTotal = decimal((long long)plat::NumberOfText(outputTotal) - t.OutputBlockBytes[size_t(o)]);
        removeEntry(t.OutputBlockBytes, o, t.nOutputBlockCount);
        removeEntry(t.OutputBlockBase, o, t.nOutputBlockCount);
        --t.nOutputBlockCount;
    }
    --t.nSlotCount;
    // The kinds of the later rows move up one row; the entry freed at the end becomes 0.
    std::copy(t.SlotModuleType.begin() + row + 1, t.SlotModuleType.end(), t.SlotModuleType.begin() + row);
    t.SlotModuleType[kEntries - 1] = 0;
    if (t.nSlotCount <= 1)
        t.bHasBlocks = 0;
}

QByteArray BlockKindName(int kind)
{
    switch (kind) {
    case kSlotInputOutput: return QByteArrayLiteral("input+output");
    case kSlotInput: return QByteArrayLiteral("input");
    case kSlotOutput: return QByteArrayLiteral("output");
    default: return {};
    }
}

int BlockKindOfName(const QByteArray& name)
{
    for (int kind : {kSlotInputOutput, kSlotInput, kSlotOutput})
        if (name == BlockKindName(kind))
            return kind;
    return 0;
}

QByteArray BlockModuleText(int kind, int size)
{
    return BlockKindName(kind) + '-' + QByteArray::number(size) + "byte";
}
