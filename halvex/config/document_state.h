// Values that describe the open Halvex document as a whole.
#pragma once

#include "blocks/profinet_block_table.h"

#include <cstdint>

inline constexpr int32_t kCurrentFileVersion = 2000;

// Version of the last file loaded; files below 2000 have no role block.
extern int32_t g_nFileVersion;
// 1: the 100-series model RQ710-KV-TW (one slave node); 0: the 200-series model RQ720-KV-TW.
extern int32_t g_nDeviceModel;
// A number kept with the file; the program sets only 0 and compares it with 2 and 3.
extern uint32_t g_nConfigVariant;
// The configuration has changes that are not saved.
extern bool g_bDocModified;
// The configuration on screen was just loaded from a file (the initial update keeps it).
extern bool g_bDocFromFile;

// The program's one PROFINET data-block table.
extern ProfinetBlockTable g_ProfinetBlocks;
