/*
 * Turns a device's EDS [IO_Info] data into the I/O fields of a scan-list entry. The parser fills
 * an EdsIoInfo, and FillScanEntryFromIoInfo copies its connection sizes and default-connection
 * bits into the entry. The shared timing defaults then finish the entry. BuildScanEntryFromEdsText
 * runs the parse first and then fills the entry.
 */
#include "scan_entry_eds.h"

#include "scan_list_rules.h"

#include "druvon/library/eds_parser.h"

#include <algorithm>

namespace {

// A size as the entry keeps it: what a network file can hold (a damaged EDS file cannot make a
// network that no longer loads).
int32_t EntrySize(const EdsIoEntry* entry)
{
    if (entry == nullptr)
        return 0;
    // Example: a size of 70000 becomes 65535, and -3 becomes 0.
    return std::clamp<int32_t>(entry->size, 0, 0xFFFF);
}

}  // namespace

void FillScanEntryFromIoInfo(const EdsIoInfo& io, tagSCANNODEINFO& entry)
{
    const auto input = [&io](int type) {
        const EdsConnectionInfo& c = io.connections[size_t(type)];
        return c.present ? EntrySize(c.inputEntry) : 0;
    };
    const auto output = [&io](int type) {
        const EdsConnectionInfo& c = io.connections[size_t(type)];
        return c.present ? EntrySize(c.outputEntry) : 0;
    };
    // Every connection is reset first, so every field except length starts at zero rather than at
    // what the entry held before.
    for (IoConnection& c : entry.connections)
        c = IoConnection{};
    entry.connections[kStrobeInput].length = input(kEdsStrobe);
    entry.connections[kStrobeOutput].length = output(kEdsStrobe);
    entry.connections[kPollInput].length = input(kEdsPoll);
    entry.connections[kPollOutput].length = output(kEdsPoll);
    // Change of state wins over cyclic for both COS slots; with neither present, both COS lengths
    // are 0.
    const int cosType = io.connections[kEdsChangeOfState].present ? kEdsChangeOfState
                        : io.connections[kEdsCyclic].present    ? kEdsCyclic
                                                                : -1;
    entry.connections[kCosInput].length = cosType < 0 ? 0 : input(cosType);
    entry.connections[kCosOutput].length = cosType < 0 ? 0 : output(cosType);

    // Bit 0 allows poll and bit 1 allows strobe. Bit 2 allows COS with changeOfState set;
    // otherwise bit 3 allows it with changeOfState clear, so bit 2 wins when both are set.
    const uint16_t bits = io.defaultConnections;
    entry.strobeAllowed = uint8_t((bits >> 1) & 1);
    entry.pollAllowed = uint8_t(bits & 1);
    if (bits & 0x4) {
        entry.cosAllowed = 1;
        entry.changeOfState = 1;
    } else if (bits & 0x8) {
        entry.cosAllowed = 1;
        entry.changeOfState = 0;
    } else {
        entry.cosAllowed = 0;
        entry.changeOfState = 0;
    }
    entry.strobeUsesOutputBit = 0;
    entry.pollingCycle = 0;
    FillDefaultScanTimings(entry);
}

int BuildScanEntryFromEdsText(std::string_view text, tagSCANNODEINFO& entry)
{
    if (text.empty())
        return 0;
    CEDSPraser parser;
    parser.SetText(MakeEdsText(text));
    // A failed tokenize or parse returns 0 before the entry is touched.
    if (!parser.Tokenize() || !parser.ParseIoInfo())
        return 0;
    FillScanEntryFromIoInfo(parser.ioInfo, entry);
    return 1;
}
