// A scan-list entry's I/O part from a device's EDS file: each connection's length from the sizes
// of its [IO_Info] entries, the allowed connections from its default connections, and the
// entry's timing defaults.
#pragma once

#include "eds_records.h"

#include "records/scan_list_records.h"

#include <QString>

// Sets the six connections (all zero but their lengths), the allowed flags and the defaults; the
// MAC id and identity stay as the caller set them.
void SetScanEntryIoFromEds(const EdsIoInfo& io, tagSCANNODEINFO* entry);

// Reads the EDS file at path and sets the entry's I/O part from it: 1 done; 0 when the file is
// empty or its [IO_Info] cannot be read (nothing is told; the caller fills the entry itself);
// -1 when the file cannot be read, with the reason in *fileError.
int BuildScanEntryFromEdsFile(const QString& path, tagSCANNODEINFO* entry, QString* fileError);
