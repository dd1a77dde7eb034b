// The PROFINET data blocks of one gateway: each block lies in a numbered slot and is an input
// block, an output block, or both with one size. Shared by both programs: Halvex keeps one table
// for the process, Druvon one per gateway node inside its PROFINET record. The byte totals are
// decimal texts kept beside the table by its owner.
#pragma once

#include <QByteArray>

#include <array>
#include <cstdint>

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

    // InvalidBlock: a kind other than 1..3 or a size below 1; nothing is changed.
    enum class AddResult { Added, InputLimit, OutputLimit, TableFull, InvalidBlock };
    struct Added {
        AddResult result = AddResult::Added;
        int row = 0;          // the new slot's row
        int inputBase = -1;   // base of the new input block, -1 when the kind has none
        int outputBase = -1;  // base of the new output block, -1 when the kind has none
    };

    // Adds a block of kind 1..3 and size bytes in a new last slot, or refuses when a total would
    // pass the limit. Refused adds change nothing but bHasBlocks. TableFull: the table has no
    // room for another slot or block (only a table from a file or an upload can get there).
    Added AddBlock(int kind, int size, QByteArray& inputTotal, QByteArray& outputTotal, int limit = kByteLimit);
    // Removes the block of slot row r (1-based); later blocks move down with their bases unchanged.
    void RemoveRow(int row, QByteArray& inputTotal, QByteArray& outputTotal);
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
    // "input+output", "input", "output"; empty for any other kind.
    static QByteArray KindName(int kind);
    // The kind a tree root or grid cell names, 0 for any other text.
    static int KindOfName(const QByteArray& name);
    // The module text of a slot: the kind's name, "-", the size and "byte" ("input-16byte").
    static QByteArray ModuleText(int kind, int size);
};

// What the dialogs edit: a block table and the two byte totals its owner keeps beside it (the
// FIELDBUS byte counts in Halvex, the node's PROFINET record in Druvon). The dialogs neither own
// nor free any of the three.
struct ProfinetBlockBinding {
    ProfinetBlockTable* table = nullptr;
    QByteArray* inputTotal = nullptr;
    QByteArray* outputTotal = nullptr;

    bool isValid() const { return table && inputTotal && outputTotal; }
};
