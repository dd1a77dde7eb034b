// The PROFINET data-block dialog as Halvex opens it from the Ethernet page's "PROFINET Config"
// row: on the program's one block table and the FIELDBUS byte totals.
#pragma once

#include "blocks/mapped_commands_check.h"

#include <vector>

class CModbusConfigView;
struct CONFIG;

// Runs the dialog modally. Every change marks the document changed and rebuilds the view's device
// tree; afterwards the area limits follow the new byte totals and the tree is rebuilt once more.
void RunProfinetConfiguration(CModbusConfigView& view);

// The commands of the configuration in use, for the base-address editor's OK test.
std::vector<MappedCommand> MappedCommandsOf(const CONFIG& config);
