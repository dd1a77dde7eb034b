// What the data-block dialogs do to a block table together with the two byte totals its owner
// keeps beside it (decimal texts): adding and removing blocks, and the texts of the slot kinds.
#pragma once

#include "records/profinet_block_table.h"

#include <QByteArray>

// Adds a block of kind 1..3 and size bytes in a new last slot, or refuses when a total would pass
// the limit. Refused adds change nothing but bHasBlocks. TableFull: the table has no room for
// another slot or block (only a table from a file or an upload can get there).
ProfinetBlockTable::Added AddBlock(ProfinetBlockTable& table, int kind, int size, QByteArray& inputTotal,
                                   QByteArray& outputTotal, int limit = ProfinetBlockTable::kByteLimit);
// Removes the block of slot row r (1-based); later blocks move down with their bases unchanged.
void RemoveBlockRow(ProfinetBlockTable& table, int row, QByteArray& inputTotal, QByteArray& outputTotal);

// "input+output", "input", "output"; empty for any other kind.
QByteArray BlockKindName(int kind);
// The kind a tree root or grid cell names, 0 for any other text.
int BlockKindOfName(const QByteArray& name);
// The module text of a slot: the kind's name, "-", the size and "byte" ("input-16byte").
QByteArray BlockModuleText(int kind, int size);

// What the dialogs edit: a block table and the two byte totals its owner keeps beside it (the
// FIELDBUS byte counts in Halvex, the node's PROFINET record in Druvon). The dialogs neither own
// nor free any of the three.
struct ProfinetBlockBinding {
    ProfinetBlockTable* table = nullptr;
    QByteArray* inputTotal = nullptr;
    QByteArray* outputTotal = nullptr;

    bool isValid() const { return table && inputTotal && outputTotal; }
};
