// The device library as the program knows it until the library store is built: an empty library
// whose loading creates the two index files, as the store will, so that the store finds them.
#pragma once

#include "druvon/library/library_records.h"

#include <QString>

#include <memory>
#include <vector>

class CEDSLibManager : public DeviceLookup {
public:
    // Loads the library from "System/Index/" under the folder (which ends in '/'); a missing
    // index file is created holding two 32-bit zeros. Returns 0 when the index folder is
    // missing (after saying so), else 1.
    int Load(const QString& folder);

    const LibraryDevice* FindDevice(const NodeIdentity& identity) const override;
    const LibraryDevice* FindLibraryDevice(const NodeIdentity& identity) const override;

    std::vector<std::unique_ptr<LibraryDeviceType>> types;
    std::vector<std::unique_ptr<LibraryVendor>> vendors;
    std::vector<std::unique_ptr<LibraryDevice>> devices;

private:
    const LibraryDevice* find(const NodeIdentity& identity, bool mainRecord) const;
};
