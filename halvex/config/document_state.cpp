/*
 * Defines the shared document globals with their starting values.
 */
#include "document_state.h"

int32_t g_nFileVersion = kCurrentFileVersion;
int32_t g_nDeviceModel = 0;
uint32_t g_nConfigVariant = 0;
bool g_bDocModified = false;
bool g_bDocFromFile = false;
ProfinetBlockTable g_ProfinetBlocks;
