// The I/O part of a scan-list entry as a device's EDS file describes it: which connection kinds
// the device uses by default and the sizes of their input and output data.
#pragma once

#include "druvon/library/eds_records.h"
#include "quenlo/api/quenlo_records.h"

#include <string_view>

// Sets the six connections (all zero but their lengths), the three allowed flags, the
// change-of-state flag and the timings of an entry from a parsed [IO_Info] section. MAC id and
// identity stay as the caller set them.
void FillScanEntryFromIoInfo(const EdsIoInfo& io, tagSCANNODEINFO& entry);

// Parses an EDS text and fills the entry from its [IO_Info] section. Returns 0, leaving the entry
// unchanged, when the text is empty or cannot be read.
int BuildScanEntryFromEdsText(std::string_view text, tagSCANNODEINFO& entry);
