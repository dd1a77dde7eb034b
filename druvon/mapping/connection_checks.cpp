/*
 * Moves a scan-list entry's I/O settings into a flat IoParamValues and back, checks them, and
 * converts advanced start positions between bytes and aligned units. IoParamValuesOf fills the
 * values from an entry, CheckIoParamValues reports the first problem, DiffersFromEds compares the
 * sizes with the EDS entry, StoreRate folds the single rate field back into the heartbeat or send
 * rate, and ApplyIoParamValues writes everything into the entry, remapping connections through the
 * placement. StoreRate has to run before ApplyIoParamValues, because the latter copies
 * changeOfState and both rates but never reads rate or kindChoice.
 */
#include "connection_checks.h"

#include <cstdint>

IoParamValues IoParamValuesOf(const tagSCANNODEINFO& entry)
{
    IoParamValues v;
    v.strobeAllowed = entry.strobeAllowed;
    v.pollAllowed = entry.pollAllowed;
    v.cosAllowed = entry.cosAllowed;
    // kindChoice is 0 under change of state and 1 otherwise (the messages call it the cycle); the
    // size limits and StoreRate key on it.
    v.kindChoice = entry.changeOfState ? 0 : 1;
    v.strobeInputSize = entry.connections[kStrobeInput].length;
    v.pollInputSize = entry.connections[kPollInput].length;
    v.cosInputSize = entry.connections[kCosInput].length;
    v.pollOutputSize = entry.connections[kPollOutput].length;
    v.cosOutputSize = entry.connections[kCosOutput].length;
    v.pollingCycle = entry.pollingCycle;
    // rate shows the heartbeat rate under change of state and the send rate otherwise; StoreRate
    // writes it back to the same field.
    v.rate = entry.changeOfState ? entry.heartbeatRate : entry.sendRate;
    v.useOutputBit = entry.strobeUsesOutputBit;
    v.changeOfState = entry.changeOfState;
    v.heartbeatRate = entry.heartbeatRate;
    v.sendRate = entry.sendRate;
    v.responseAllowed = entry.responseAllowed;
    v.responseTimeout = entry.responseTimeout;
    v.inhibitTime = entry.inhibitTime;
    return v;
}

namespace {

// A connection whose size must suit its byte-exchange setting: its slot in connections, the member
// holding its size, the field to focus, and the message prefix.
struct SizedConnection {
    int index;
    int IoParamValues::*size;
    int focus;
    const char* name;
};

// Checked in this order and the first failure returned, so a poll input problem hides any on later
// rows.
const SizedConnection kExchangeChecked[] = {
    {kPollInput, &IoParamValues::pollInputSize, kFieldPollInput, "Poll input"},
    {kPollOutput, &IoParamValues::pollOutputSize, kFieldPollOutput, "Poll output"},
    {kCosInput, &IoParamValues::cosInputSize, kFieldCosInput, "Cos input"},
    {kCosOutput, &IoParamValues::cosOutputSize, kFieldCosOutput, "Cos output"},
};

// An upper size bound that applies when kindChoice matches, or always at -1; the lower bound is 0
// on every row.
struct SizeLimit {
    int IoParamValues::*size;
    int kindChoice;  // -1 any
    int high;
    int focus;
    const char* message;
};

// Change-of-state and cyclic sizes share members but not bounds: a COS input of 20 fails at 14
// with kindChoice 0 and passes up to 255 with 1.
const SizeLimit kSizeLimits[] = {
    {&IoParamValues::pollInputSize, -1, 128, kFieldPollInput, "The polled input size should be between 0 and 128!"},
    {&IoParamValues::pollOutputSize, -1, 112, kFieldPollOutput, "The polled output size should be between 0 and 112!"},
    {&IoParamValues::cosInputSize, 0, 14, kFieldCosInput, "The input size of the status change should be between 0 and 14!"},
    {&IoParamValues::cosOutputSize, 0, 255, kFieldCosOutput,
     "The output size of the status change should be between 0 and 255!"},
    {&IoParamValues::cosInputSize, 1, 255, kFieldCosInput, "The input size of the cycle should be between 0 and 255!"},
    {&IoParamValues::cosOutputSize, 1, 255, kFieldCosOutput, "The output size of the cycle should be between 0 and 255!"},
};

}  // namespace

// Byte-exchange checks run before the range checks, so a poll input of 3 under two-byte exchange
// reports the exchange problem. When every check passes, a value-initialised problem is returned.
IoParamProblem CheckIoParamValues(const IoParamValues& values, const tagSCANNODEINFO& entry)
{
    for (const SizedConnection& c : kExchangeChecked) {
        // The exchange setting comes from the stored entry and the size from the edited values, so
        // a new size is checked against the stored exchange.
        if (const char* problem = ByteExchangeProblem(entry.connections[c.index].byteExchange, values.*c.size))
            return {std::string(c.name) + ": " + problem, c.focus, false};
    }
    for (const SizeLimit& l : kSizeLimits) {
        // Rows for the other kind are skipped; rows with -1 apply to both kinds.
        if (l.kindChoice >= 0 && l.kindChoice != values.kindChoice)
            continue;
        const int size = values.*l.size;
        // Example: pollOutputSize 113 fails the second row, and -1 fails whichever row covers that
        // field first.
        if (size < 0 || size > l.high)
            return {l.message, l.focus, true};
    }
    return {};
}

const char* const kEdsDifferenceQuestion =
    "The I/O connection size you entered is different from the specified size of the node device.\n"
    "If you choose to change the size, you may not be able to connect to the device.\n"
    "To restore the device default parameters, click the Restore I/O Size button!\n\n"
    "Do you want to continue to change the I/O connection size!\n\n";

// Only kinds the values allow are compared, so with none allowed the result is false. Sizes are
// compared with eds, but the output-bit flag with entry.
bool DiffersFromEds(const IoParamValues& values, const tagSCANNODEINFO& eds, const tagSCANNODEINFO& entry)
{
    bool differs = false;
    if (values.strobeAllowed)
        differs = differs || values.strobeInputSize != eds.connections[kStrobeInput].length ||
                  values.useOutputBit != entry.strobeUsesOutputBit;
    if (values.pollAllowed)
        differs = differs || values.pollInputSize != eds.connections[kPollInput].length ||
                  values.pollOutputSize != eds.connections[kPollOutput].length;
    if (values.cosAllowed)
        differs = differs || values.cosInputSize != eds.connections[kCosInput].length ||
                  values.cosOutputSize != eds.connections[kCosOutput].length;
    return differs;
}

// Writes rate into the rate of the chosen kind and sets changeOfState to match; the other rate
// keeps its value.
void StoreRate(IoParamValues& values)
{
    if (values.kindChoice == 0) {
        values.changeOfState = 1;
        values.heartbeatRate = values.rate;
    } else {
        values.changeOfState = 0;
        values.sendRate = values.rate;
    }
}

namespace {

// Gives the connection its new size and places it afresh when the size changed or it is not placed.
void Resize(IoPlacement& placement, IoConnection& c, int size, bool input)
{
    // A mapped connection at an unchanged size keeps its place; an unmapped one is placed even at
    // the same size.
    if (c.mapped && c.length == size)
        return;
    c.length = size;
    placement.RemapConnection(c, input);
}

}  // namespace

// For each kind, turning it off clears the allowed flag and unmaps both directions while keeping
// the lengths; turning it on resizes and maps. The strobe output's length is never changed here.
void ApplyIoParamValues(tagSCANNODEINFO& entry, const IoParamValues& values, IoPlacement& placement)
{
    IoConnection* c = entry.connections;
    if (!values.strobeAllowed) {
        entry.strobeAllowed = 0;
        // Because mapped becomes 0, turning strobe back on later remaps the input in Resize even
        // at the same size.
        c[kStrobeInput].mapped = c[kStrobeOutput].mapped = 0;
    } else {
        entry.strobeAllowed = 1;
        Resize(placement, c[kStrobeInput], values.strobeInputSize, true);
        // The strobe output's size comes from the EDS file only.
        if (!values.useOutputBit)
            c[kStrobeOutput].mapped = 0;
        else if (!c[kStrobeOutput].mapped)
            placement.RemapConnection(c[kStrobeOutput], false);
        // Stored as 0 or 1, whatever nonzero value useOutputBit holds.
        entry.strobeUsesOutputBit = uint8_t(values.useOutputBit != 0);
    }

    if (!values.pollAllowed) {
        entry.pollAllowed = 0;
        c[kPollInput].mapped = c[kPollOutput].mapped = 0;
    } else {
        entry.pollAllowed = 1;
        Resize(placement, c[kPollInput], values.pollInputSize, true);
        Resize(placement, c[kPollOutput], values.pollOutputSize, false);
        entry.pollingCycle = uint16_t(values.pollingCycle);
    }

    if (!values.cosAllowed) {
        entry.cosAllowed = 0;
        c[kCosInput].mapped = c[kCosOutput].mapped = 0;
    } else {
        entry.cosAllowed = 1;
        Resize(placement, c[kCosInput], values.cosInputSize, true);
        Resize(placement, c[kCosOutput], values.cosOutputSize, false);
        // The rates are taken as StoreRate left them; rate and kindChoice are not read here.
        entry.changeOfState = values.changeOfState;
        entry.heartbeatRate = values.heartbeatRate;
        entry.sendRate = values.sendRate;
        entry.responseAllowed = values.responseAllowed;
        entry.responseTimeout = values.responseTimeout;
        entry.inhibitTime = values.inhibitTime;
    }
}

// Rounds a byte offset up to whole units. Example: byte 5 gives 3 words or 2 double words; any
// other alignment counts bytes.
int AdvancedMemoryUnits(int startByte, int alignment)
{
    if (alignment == kAlignWord)
        return startByte / 2 + (startByte % 2 != 0 ? 1 : 0);
    if (alignment == kAlignDWord)
        return startByte / 4 + (startByte % 4 != 0 ? 1 : 0);
    return startByte;
}

// The inverse for whole units, e.g. 3 words give byte 6; the product is formed in 64 bits, so a
// large unit count cannot overflow int.
int AdvancedStartByte(int memoryUnits, int alignment)
{
    const int64_t factor = alignment == kAlignWord ? 2 : alignment == kAlignDWord ? 4 : 1;
    const int64_t start = int64_t(memoryUnits) * factor;
    // The field accepts up to a million units; anything past the tables fails the position check.
    return start > INT32_MAX ? INT32_MAX : int(start);
}

// The highest bit number inside one unit: 7 for bytes, 15 for words, 31 for double words.
int AdvancedBitLimit(int alignment)
{
    return alignment == kAlignWord ? 15 : alignment == kAlignDWord ? 31 : 7;
}

// Exchange 1 needs an even length and exchange 2 a multiple of 4; other exchange values and a
// length of 0 pass. Example: 6 bytes pass two-byte exchange but fail four-byte exchange.
const char* ByteExchangeProblem(int exchange, int length)
{
    if (exchange == 1 && length % 2 != 0)
        return "When the byte is exchanged for two-byte exchange, the number of bytes must be an integer multiple of 2!";
    if (exchange == 2 && length % 4 != 0)
        return "When the byte is exchanged for four-byte exchange, the number of bytes must be an integer multiple of 4!";
    return nullptr;
}
