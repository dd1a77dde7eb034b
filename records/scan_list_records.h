// The master's scan list: one entry per device, with its I/O connections. Stored raw in network
// files and copied to and from the wire (little-endian, natural 4-byte alignment): the layout
// must not change.
#pragma once

#include "node_identity.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

// One I/O connection of a scan-list entry: where its data lie in one of the master's tables.
// The padding bytes are members so that an entry read from a file is written back unchanged.
struct IoConnection {
    uint8_t mapped = 0;        // 1 when the data are placed in one of the master's tables
    uint8_t pad0[3] = {};
    int32_t start = 0;         // byte offset in that table
    int32_t bitOffset = 0;     // bit within the start byte (bit-sized data)
    int32_t length = 0;        // bytes
    uint8_t table = 0;         // 0 the direction's first table, 1 its second
    uint8_t pad1[3] = {};
    int32_t byteExchange = 0;  // 0 none, 1 two-byte, 2 four-byte
    uint8_t marked = 0;        // highlighted in the I/O map display
    uint8_t pad2[3] = {};
};
static_assert(sizeof(IoConnection) == 28, "IoConnection is stored raw");
static_assert(offsetof(IoConnection, start) == 4 && offsetof(IoConnection, bitOffset) == 8 &&
                  offsetof(IoConnection, length) == 12 && offsetof(IoConnection, table) == 16 &&
                  offsetof(IoConnection, byteExchange) == 20 && offsetof(IoConnection, marked) == 24,
              "IoConnection layout");

// Index of a connection in tagSCANNODEINFO::connections.
enum IoConnectionIndex : int {
    kStrobeInput = 0,
    kPollInput = 1,
    kCosInput = 2,  // change of state or cyclic
    kStrobeOutput = 3,
    kPollOutput = 4,
    kCosOutput = 5,
    kIoConnectionCount = 6,
};

// One entry of the master's scan list: the device expected at a MAC id and its connections.
struct tagSCANNODEINFO {
    int32_t macId = 0;  // 0..63, also the entry's index in the scan list
    NodeIdentity identity;
    IoConnection connections[kIoConnectionCount];
    uint8_t strobeAllowed = 0;
    uint8_t pollAllowed = 0;
    uint8_t cosAllowed = 0;  // change of state or cyclic allowed
    uint8_t strobeUsesOutputBit = 0;
    uint16_t pollingCycle = 0;  // 0 every scan, 1 background
    uint8_t pad0[2] = {};
    uint8_t changeOfState = 0;  // 1 change of state, 0 cyclic
    uint8_t pad1[3] = {};
    int32_t heartbeatRate = 0;  // change-of-state heartbeat, ms
    int32_t sendRate = 0;       // cyclic send rate, ms
    uint8_t responseAllowed = 0;
    uint8_t pad2[3] = {};
    int32_t responseTimeout = 0;  // ms
    int32_t inhibitTime = 0;      // production inhibit time, ms
};
static_assert(sizeof(tagSCANNODEINFO) == 304, "tagSCANNODEINFO is stored raw");
static_assert(offsetof(tagSCANNODEINFO, identity) == 4 && offsetof(tagSCANNODEINFO, connections) == 104 &&
                  offsetof(tagSCANNODEINFO, strobeAllowed) == 272 && offsetof(tagSCANNODEINFO, pollingCycle) == 276 &&
                  offsetof(tagSCANNODEINFO, changeOfState) == 280 && offsetof(tagSCANNODEINFO, heartbeatRate) == 284 &&
                  offsetof(tagSCANNODEINFO, sendRate) == 288 && offsetof(tagSCANNODEINFO, responseAllowed) == 292 &&
                  offsetof(tagSCANNODEINFO, responseTimeout) == 296 && offsetof(tagSCANNODEINFO, inhibitTime) == 300,
              "tagSCANNODEINFO layout");
static_assert(std::is_trivially_copyable_v<tagSCANNODEINFO> && std::is_standard_layout_v<tagSCANNODEINFO>,
              "tagSCANNODEINFO is copied as bytes");
