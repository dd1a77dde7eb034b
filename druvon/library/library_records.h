// The device library's records: device types, vendors and registered devices with their older
// revisions. Each begins with its kind so that a tree item pointing at any of them can tell which
// it is.
#pragma once

#include "records/node_identity.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum LibraryRecordKind : int16_t {
    kLibraryDeviceType = 0,
    kLibraryVendor = 1,
    kLibraryDevice = 2,
};

// Where the records below live (library_record_memory.cpp): a library at its limits makes some
// 230,000 of them at every start, and they are taken from memory in large blocks rather than from
// the heap one by one.
struct LibraryRecordMemory {
    static void* operator new(std::size_t bytes);
    static void operator delete(void* record, std::size_t bytes) noexcept;
};

struct LibraryDeviceType : LibraryRecordMemory {
    int16_t kind = kLibraryDeviceType;
    int32_t index = 0;     // position in the type list
    int32_t typeCode = 0;  // the DeviceNet device type
    std::string name;      // raw 8-bit text
    int32_t used = 0;      // working flag of the purge
};

struct LibraryVendor : LibraryRecordMemory {
    int16_t kind = kLibraryVendor;
    int32_t index = 0;       // position in the vendor list
    int32_t vendorCode = 0;  // the DeviceNet vendor id
    std::string name;        // raw 8-bit text
    std::vector<LibraryDeviceType*> deviceTypes;  // not owned; in name order
    int32_t used = 0;        // working flag of the purge
};

struct LibraryDevice : LibraryRecordMemory {
    int16_t kind = kLibraryDevice;
    int32_t index = 0;          // position in the device list (devices only)
    std::string edsFileName;    // a bare file name in the library's EDS folder; empty = none
    int32_t iconIndex = 0;
    uint8_t master = 0;         // 1 for a scanner (master) device
    NodeIdentity identity;
    int32_t vendorIndex = 0;
    int32_t typeIndex = 0;
    std::vector<std::unique_ptr<LibraryDevice>> revisions;  // older revisions, newest first
    // The product and catalog name fields as the device index file holds them, for a record where
    // the identity cannot write them back: a name that fills all 40 bytes has no terminator, so
    // the identity holds it cut to 39 bytes; while the identity's name is that cut name, saving
    // writes these bytes back whole. Null for the other records (the identity keeps every other
    // byte of the fields), which keeps a library of many devices small in memory.
    struct IndexNames {
        std::array<char, 40> product{};
        std::array<char, 40> catalog{};
    };
    std::unique_ptr<IndexNames> indexNames;
};

// How the network model finds devices in the library; the library store implements it, tests give
// a small table of their own.
class DeviceLookup {
public:
    virtual ~DeviceLookup() = default;
    // The first device or revision whose five identity numbers equal these; null when none.
    virtual const LibraryDevice* FindDevice(const NodeIdentity& identity) const = 0;
    // The main record of the device whose identity, or one of whose older revisions, equals
    // these; null when none.
    virtual const LibraryDevice* FindLibraryDevice(const NodeIdentity& identity) const = 0;
};
