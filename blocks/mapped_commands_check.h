// The test the base-address editor makes in Halvex before it closes with OK: every mapped command
// must end inside the data blocks of its own direction. Commands are mapped as byte offsets into
// the PROFINET input area (poll and change-of-state input) or output area (poll and
// change-of-state output), so each direction is measured against its own blocks.
#pragma once

#include "records/profinet_block_table.h"

#include <QByteArray>

#include <vector>

// One command of the configuration, as its texts stand in the record.
struct MappedCommand {
    QByteArray type;            // "3" poll input, "4" poll output, "15" COS input, "16" COS output
    QByteArray mappingAddress;  // byte offset in its direction's area; empty when not mapped
    QByteArray byteCount;
};

enum class MappedFit { Fits, InputShort, OutputShort };

// Fits when, for every command with a mapping address, mapping address + byte count is not
// beyond the sum of the block sizes of the command's direction. Commands of other types and
// commands without a mapping address are not examined. An input shortfall is reported before an
// output one.
MappedFit CheckMappedCommandsFit(const ProfinetBlockTable& table, const std::vector<MappedCommand>& commands);
