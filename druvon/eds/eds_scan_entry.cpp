/*
 * Fills a scan-list entry's I/O part from a device's EDS file. BuildScanEntryFromEdsFile reads the
 * file and drives a parser through Reset, SetText, Tokenize and ParseIoInfo, in that order. It
 * then hands the parsed [IO_Info] record to SetScanEntryIoFromEds, which sets lengths, allowed
 * flags and timing defaults.
 */
#include "eds_scan_entry.h"

#include "eds_file_test.h"

namespace {

int32_t InputSize(const EdsConnectionInfo& c)
{
    // Zero when the type is absent or its default input number matched no Input<n> entry.
    return c.present && c.inputEntry ? c.inputEntry->size : 0;
}

int32_t OutputSize(const EdsConnectionInfo& c)
{
    return c.present && c.outputEntry ? c.outputEntry->size : 0;
}

}  // namespace

void SetScanEntryIoFromEds(const EdsIoInfo& io, tagSCANNODEINFO* entry)
{
    // Clearing first leaves every field but the lengths at zero.
    for (IoConnection& c : entry->connections)
        c = IoConnection{};
    const EdsConnectionInfo& strobe = io.connections[kEdsStrobe];
    const EdsConnectionInfo& poll = io.connections[kEdsPoll];
    // The change-of-state/cyclic pair takes the change-of-state sizes when that type is given.
    const EdsConnectionInfo& cos =
        io.connections[kEdsChangeOfState].present ? io.connections[kEdsChangeOfState] : io.connections[kEdsCyclic];
    entry->connections[kStrobeInput].length = InputSize(strobe);
    entry->connections[kStrobeOutput].length = OutputSize(strobe);
    entry->connections[kPollInput].length = InputSize(poll);
    entry->connections[kPollOutput].length = OutputSize(poll);
    entry->connections[kCosInput].length = InputSize(cos);
    entry->connections[kCosOutput].length = OutputSize(cos);

    const uint16_t bits = io.defaultConnections;
    entry->strobeAllowed = (bits & 0x0002) != 0;
    entry->pollAllowed = (bits & 0x0001) != 0;
    // Bits 2 or 3 allow the change-of-state/cyclic pair; only bit 2 marks change of state.
    // Example: 0x0009 allows poll and cos, with changeOfState false.
    entry->cosAllowed = (bits & 0x000C) != 0;
    entry->changeOfState = (bits & 0x0004) != 0;

    entry->strobeUsesOutputBit = 0;
    entry->pollingCycle = 0;
    entry->heartbeatRate = 250;
    entry->sendRate = 1000;
    entry->responseAllowed = 1;
    entry->responseTimeout = 16;
    entry->inhibitTime = 1;
}

int BuildScanEntryFromEdsFile(const QString& path, tagSCANNODEINFO* entry, QString* fileError)
{
    std::unique_ptr<char[]> text;
    size_t length = 0;
    QString error = QStringLiteral("the device has no EDS file in the library");
    if (path.isEmpty() || !ReadEdsFile(path, &text, &length, &error)) {
        if (fileError)
            *fileError = error;
        return -1;
    }
    // An empty file returns 0 with the entry and *fileError untouched.
    if (length == 0)
        return 0;
    CEDSPraser parser;
    parser.Reset();
    parser.SetText(std::move(text));
    // Either failure returns 0, and the parser's error message is dropped.
    if (!parser.Tokenize() || !parser.ParseIoInfo())
        return 0;
    SetScanEntryIoFromEds(parser.ioInfo, entry);
    return 1;
}
