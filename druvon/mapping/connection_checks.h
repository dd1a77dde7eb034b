// The values and checks of the I/O connection settings dialogs, apart from their windows: the I/O
// parameters of one scan-list entry (which kinds, which sizes, tested against limits, byte
// exchange and the EDS sizes) and the start of a connection placed by hand.
#pragma once

#include "io_allocator.h"

#include <string>

// What the I/O parameter dialog collects; its caller writes it into the working entry.
struct IoParamValues {
    int strobeAllowed = 1;
    int pollAllowed = 1;
    int cosAllowed = 1;
    int kindChoice = 0;  // 0 change of state, 1 cyclic
    int strobeInputSize = 2;
    int pollInputSize = 0;
    int cosInputSize = 0;
    int pollOutputSize = 0;
    int cosOutputSize = 0;
    int pollingCycle = 0;  // 0 every scan, 1 background
    int rate = 100;        // heartbeat rate (change of state) or send rate (cyclic), ms
    int useOutputBit = 0;
    // The entry's timing values, handed back unchanged but for the rate.
    uint8_t changeOfState = 0;
    int heartbeatRate = 0;
    int sendRate = 0;
    uint8_t responseAllowed = 0;
    int responseTimeout = 0;
    int inhibitTime = 0;
};

// Takes the kinds, sizes, flags and timings of an entry; the rate and the kind choice follow its
// change-of-state flag.
IoParamValues IoParamValuesOf(const tagSCANNODEINFO& entry);

// Control ids that a failed check puts the focus on.
enum IoParamField : int {
    kFieldPollInput = 1056,
    kFieldPollOutput = 1059,
    kFieldCosInput = 1061,
    kFieldCosOutput = 1063,
};

struct IoParamProblem {
    std::string message;  // empty when the values pass
    int focus = 0;
    bool warning = false;  // a "Warning" box with a warning icon; else a plain box
};

// The dialog's checks before the EDS comparison: each connection's size against its byte exchange
// (two-byte: even, four-byte: a multiple of 4), then the size limits of its kind.
IoParamProblem CheckIoParamValues(const IoParamValues& values, const tagSCANNODEINFO& entry);

// True when a size differs from what the device's EDS file gives (eds), or "use output bit" from
// the entry's: the user is then asked whether to go on.
bool DiffersFromEds(const IoParamValues& values, const tagSCANNODEINFO& eds, const tagSCANNODEINFO& entry);
extern const char* const kEdsDifferenceQuestion;

// OK's last step: the rate goes to the heartbeat (change of state) or the send rate (cyclic).
void StoreRate(IoParamValues& values);

// What OK of the I/O parameter dialog does to the working entry: kinds switched off release their
// connections, a connection whose size changed or that is not placed is placed afresh.
void ApplyIoParamValues(tagSCANNODEINFO& entry, const IoParamValues& values, IoPlacement& placement);

// The advanced mapping dialog's start field counts alignment units.
int AdvancedMemoryUnits(int startByte, int alignment);
int AdvancedStartByte(int memoryUnits, int alignment);
int AdvancedBitLimit(int alignment);
// The message that refuses a byte exchange for a connection of that length; null when it fits.
const char* ByteExchangeProblem(int exchange, int length);
