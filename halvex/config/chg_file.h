// The "*.chg" configuration file: a framework archive holding the file version, the model flag,
// the role (and, for the adapter role, its six settings), the variant word, then the FIELDBUS and
// CONFIG objects.
#pragma once

#include "records.h"

#include <QByteArray>

#include <memory>

// Everything a "*.chg" file holds, read into records of its own so that a file that fails to load
// changes nothing on screen.
struct ChgFileContent {
    int32_t version = 0;
    int32_t model = 0;
    bool hasRole = false;   // version 2000 or more
    Text role;              // empty when !hasRole
    bool hasAdapter = false;  // the role is not "DeviceNet Scanner"
    AdapterSettings adapter;
    uint32_t variant = 0;
    FIELDBUS fieldbus;
    CONFIG config;
};

// The file version this program writes; files below it have no role block.
inline constexpr int32_t kCurrentFileVersion = 2000;

inline constexpr char kRoleScanner[] = "DeviceNet Scanner";
inline constexpr char kRoleAdapter[] = "DeviceNet Adapter";

// Writes the file image. The version decides whether the role block is written; the role decides
// whether the adapter settings follow it.
QByteArray StoreChgFile(int32_t version, int32_t model, const Text& role, const AdapterSettings& adapter,
                        uint32_t variant, const FIELDBUS& fieldbus, const CONFIG& config);

// The version to write: the version of the last file loaded, except that a configuration not in
// the scanner role always needs the current form (only it carries the role block).
int32_t FileVersionToWrite(int32_t lastLoadedVersion, const Text& role);

// Reads a file image; throws plat::ArchiveError when the file is damaged, holds what the records
// cannot, or goes on after the CONFIG object.
std::unique_ptr<ChgFileContent> LoadChgFile(const QByteArray& data);
