// The PROFINET data-block dialog as Halvex opens it from the Ethernet page's "PROFINET Config"
// row: on the document's block table and the FIELDBUS byte totals.
#pragma once

#include "blocks/mapped_commands_check.h"

#include <vector>

class ConfigDocument;
struct CONFIG;

// Runs the dialog modally. Every change marks the document changed and has its views show it
// again; afterwards the area limits follow the new byte totals and the views are shown once more.
void RunProfinetConfiguration(ConfigDocument& document);

// The commands of the configuration in use, for the base-address editor's OK test.
std::vector<MappedCommand> MappedCommandsOf(const CONFIG& config);
