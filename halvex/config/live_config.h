// The live configuration that the form view shows and edits, and the three services the document
// asks of it: the defaults of a new configuration, the pair of records built for saving, and the
// application of a pair read from a file.
#pragma once

#include "records.h"

#include <memory>

struct LiveConfiguration {
    CONFIG config;
    FIELDBUS fieldbus;  // only the ten texts are used; the block table in use is separate
};

// Loads Halvex's string table (texts by id). Safe to call more than once.
void LoadHalvexTexts();

// The values of a new configuration, the block table emptied.
void ResetToDefaults(LiveConfiguration& live, ProfinetBlockTable& blocks);

struct SaveRecords {
    std::unique_ptr<FIELDBUS> fieldbus;
    std::unique_ptr<CONFIG> config;
};
// Builds the pair to be saved; reads the live configuration and the block table only.
SaveRecords CollectIntoRecords(const LiveConfiguration& live, const ProfinetBlockTable& blocks);

// Copies a pair read from a file into the live configuration and the block table. Role and adapter
// settings are not taken from the records (the document reads those itself).
void ApplyRecords(LiveConfiguration& live, ProfinetBlockTable& blocks, const FIELDBUS& loadedFieldbus,
                  const CONFIG& loadedConfig);
