// The PROFINET data blocks of one gateway: each block lies in a numbered slot and is an input
// block, an output block, or both with one size. Shared by both programs: Halvex keeps one table
// for the process, Druvon one per gateway node inside its PROFINET record. The byte totals are
// decimal texts kept beside the table by its owner; the operations that change the table and the
// totals together are the data-block code's (blocks/block_table_ops.h). The layout is stored raw
// and copied to the wire, so it must not change.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

// Kinds of a slot.
enum SlotKind : int32_t {
    kSlotInputOutput = 1,
    kSlotInput = 2,
    kSlotOutput = 3,
};

enum class BlockDirection { Input, Output };

struct ProfinetBlockTable {
    static constexpr int kEntries = 512;
    // The dialogs add at most this many blocks (the slot grid has a header row and 32 slots).
    static constexpr int kMaxDialogBlocks = 32;
    static constexpr int kByteLimit = 384;

    std::array<int32_t, kEntries> InputBlockBase{};
    std::array<int32_t, kEntries> InputBlockBytes{};
    std::array<int32_t, kEntries> OutputBlockBase{};
    std::array<int32_t, kEntries> OutputBlockBytes{};
    int32_t nInputBlockCount = 0;
    int32_t nOutputBlockCount = 0;
    uint8_t bHasBlocks = 0;
    int32_t nEditInputBlock = 0;
    int32_t nEditOutputBlock = 0;
    std::array<int32_t, kEntries> SlotModuleType{};
    int32_t nSlotCount = 1;

    // What adding a block came to. InvalidBlock: a kind other than 1..3 or a size below 1; nothing
    // is changed.
    enum class AddResult { Added, InputLimit, OutputLimit, TableFull, InvalidBlock };
    struct Added {
        AddResult result = AddResult::Added;
        int row = 0;          // the new slot's row
        int inputBase = -1;   // base of the new input block, -1 when the kind has none
        int outputBase = -1;  // base of the new output block, -1 when the kind has none
    };

    // Index of the row's block among the blocks of the direction: the number of rows before it
    // whose kind uses the direction.
    int BlockIndexOfRow(int row, BlockDirection direction) const;
    // Empties the table: every entry 0, counts 0, one (header) slot row. bHasBlocks and the edit
    // indexes are left as they are.
    void Reset();

    // Sum of the byte counts of the direction's blocks (entries 0 .. count - 1).
    long long SumOfBlockBytes(BlockDirection direction) const;

    static bool KindUsesInput(int kind) { return kind == kSlotInputOutput || kind == kSlotInput; }
    static bool KindUsesOutput(int kind) { return kind == kSlotInputOutput || kind == kSlotOutput; }
};
static_assert(sizeof(ProfinetBlockTable) == 10264, "ProfinetBlockTable is stored raw");
static_assert(offsetof(ProfinetBlockTable, InputBlockBytes) == 2048 &&
                  offsetof(ProfinetBlockTable, OutputBlockBase) == 4096 &&
                  offsetof(ProfinetBlockTable, OutputBlockBytes) == 6144 &&
                  offsetof(ProfinetBlockTable, nInputBlockCount) == 8192 &&
                  offsetof(ProfinetBlockTable, nOutputBlockCount) == 8196 &&
                  offsetof(ProfinetBlockTable, bHasBlocks) == 8200 &&
                  offsetof(ProfinetBlockTable, nEditInputBlock) == 8204 &&
                  offsetof(ProfinetBlockTable, nEditOutputBlock) == 8208 &&
                  offsetof(ProfinetBlockTable, SlotModuleType) == 8212 &&
                  offsetof(ProfinetBlockTable, nSlotCount) == 10260,
              "ProfinetBlockTable layout");
static_assert(std::is_trivially_copyable_v<ProfinetBlockTable> && std::is_standard_layout_v<ProfinetBlockTable>,
              "ProfinetBlockTable is copied as bytes");
