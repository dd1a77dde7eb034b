/*
 * Reads and writes the FIELDBUS and CONFIG records through the platform archive writer and reader.
 * Each record has a writer overload and a reader overload that must visit the fields in the same
 * order: texts first, then integers. The FIELDBUS constructor copies a block table into the
 * record. The FIELDBUS reader checks its counts and slot kinds before the table is used. CONFIG
 * writes only the nodes and commands in use and reads back exactly the counts it finds.
 * CountCommandsWithoutNode reports the commands whose node index fits no node.
 */
#include "records.h"

#include "platform/core/archive.h"

#include <algorithm>

FIELDBUS::FIELDBUS(const Text& type, const Text& reserved_, const Text& inputBytes_, const Text& outputBytes_,
                   const Text& ipMode_, const Text& ipAddress_, const Text& subnetMask_, const Text& gateway_,
                   const Text& dns1_, const Text& dns2_, const ProfinetBlockTable& b)
    : fieldbusType(type), reserved(reserved_), inputBytes(inputBytes_), outputBytes(outputBytes_), ipMode(ipMode_),
      ipAddress(ipAddress_), subnetMask(subnetMask_), gateway(gateway_), dns1(dns1_), dns2(dns2_),
      InputBlockBytes(b.InputBlockBytes), InputBlockBase(b.InputBlockBase), OutputBlockBytes(b.OutputBlockBytes),
      OutputBlockBase(b.OutputBlockBase), SlotModuleType(b.SlotModuleType), nInputBlockCount(b.nInputBlockCount),
      nOutputBlockCount(b.nOutputBlockCount), nSlotCount(b.nSlotCount)
{
}

void FIELDBUS::Serialize(plat::ArchiveWriter& ar) const
{
    for (const Text* t : {&fieldbusType, &reserved, &inputBytes, &outputBytes, &ipMode, &ipAddress, &subnetMask,
                          &gateway, &dns1, &dns2})
        ar.writeString(*t);
    // For each entry, the five tables are interleaved as input base, output base, input bytes,
    // output bytes and slot kind; the reader follows the same order.
    for (size_t i = 0; i < ProfinetBlockTable::kEntries; ++i) {
        ar.writeInt32(InputBlockBase[i]);
        ar.writeInt32(OutputBlockBase[i]);
        ar.writeInt32(InputBlockBytes[i]);
        ar.writeInt32(OutputBlockBytes[i]);
        ar.writeInt32(SlotModuleType[i]);
    }
    // The slot count comes before the two block counts here, unlike the member order; the reader
    // reads them in this same order.
    ar.writeInt32(nSlotCount);
    ar.writeInt32(nInputBlockCount);
    ar.writeInt32(nOutputBlockCount);
}

void FIELDBUS::Serialize(plat::ArchiveReader& ar)
{
    for (Text* t : {&fieldbusType, &reserved, &inputBytes, &outputBytes, &ipMode, &ipAddress, &subnetMask, &gateway,
                    &dns1, &dns2})
        *t = ar.readString();
    for (size_t i = 0; i < ProfinetBlockTable::kEntries; ++i) {
        InputBlockBase[i] = ar.readInt32();
        OutputBlockBase[i] = ar.readInt32();
        InputBlockBytes[i] = ar.readInt32();
        OutputBlockBytes[i] = ar.readInt32();
        SlotModuleType[i] = ar.readInt32();
    }
    // Each count is limited to the number of table entries.
    nSlotCount = ar.readCount(ProfinetBlockTable::kEntries, "slot count");
    // The header row is always there: a count of 0 (only a damaged file has one) is the empty
    // table, which the editors can add to again.
    if (nSlotCount == 0)
        nSlotCount = 1;
    nInputBlockCount = ar.readCount(ProfinetBlockTable::kEntries, "input block count");
    nOutputBlockCount = ar.readCount(ProfinetBlockTable::kEntries, "output block count");
    // The slots in use must name a kind the editors know; the rows after them are not looked at.
    for (int r = 1; r < nSlotCount; ++r) {
        const int32_t k = SlotModuleType[size_t(r)];
        if (k < kSlotInputOutput || k > kSlotOutput)
            throw plat::ArchiveError(plat::ArchiveError::Kind::BadCount,
                                     "slot " + std::to_string(r) + " has the unknown kind " + std::to_string(k));
    }
}

CONFIG::CONFIG(const ScannerSettings& s, int nNodes, int nCommands, const NodeEntry* nodeList,
               const INSTRUCTION* commandList)
    : scanner(s), nodeCount(nNodes), commandCount(nCommands)
{
    // Copies at most the list capacity; a negative count copies nothing.
    std::copy_n(nodeList, std::clamp(nNodes, 0, kMaxNodes), nodes.begin());
    std::copy_n(commandList, std::clamp(nCommands, 0, kMaxCommands), commands.begin());
}

void CONFIG::Serialize(plat::ArchiveWriter& ar) const
{
    for (const Text* t : {&scanner.baudRate, &scanner.explicitTimeout, &scanner.nodeAddress, &scanner.reserved,
                          &scanner.inputTimeoutClear, &scanner.scanPeriod, &scanner.clearHold, &scanner.commandResend})
        ar.writeString(*t);
    // The counts are written before the lists, so the reader knows how many entries follow.
    ar.writeInt32(nodeCount);
    ar.writeInt32(commandCount);
    for (int i = 0; i < nodesInUse(); ++i) {
        ar.writeString(nodes[size_t(i)].address);
        ar.writeString(nodes[size_t(i)].name);
    }
    for (int j = 0; j < commandsInUse(); ++j) {
        const INSTRUCTION& c = commands[size_t(j)];
        for (const Text* t : {&c.nodeAddress, &c.type, &c.mappingAddress, &c.byteCount, &c.byteSwap, &c.reserved1,
                              &c.reserved2, &c.reserved3, &c.mnemonic})
            ar.writeString(*t);
        // Each command's node index is written after its nine texts.
        ar.writeInt32(c.nodeIndex);
    }
}

void CONFIG::Serialize(plat::ArchiveReader& ar)
{
    for (Text* t : {&scanner.baudRate, &scanner.explicitTimeout, &scanner.nodeAddress, &scanner.reserved,
                    &scanner.inputTimeoutClear, &scanner.scanPeriod, &scanner.clearHold, &scanner.commandResend})
        *t = ar.readString();
    // Counts beyond what the lists hold are refused rather than clamped: a clamped file would
    // silently lose nodes or commands on the next save.
    nodeCount = ar.readCount(kMaxNodes, "node count");
    commandCount = ar.readCount(kMaxCommands, "command count");
    // Slots beyond the counts read keep whatever they held before the read.
    for (int i = 0; i < nodeCount; ++i) {
        nodes[size_t(i)].address = ar.readString();
        nodes[size_t(i)].name = ar.readString();
    }
    for (int j = 0; j < commandCount; ++j) {
        INSTRUCTION& c = commands[size_t(j)];
        for (Text* t : {&c.nodeAddress, &c.type, &c.mappingAddress, &c.byteCount, &c.byteSwap, &c.reserved1,
                        &c.reserved2, &c.reserved3, &c.mnemonic})
            *t = ar.readString();
        // A node index that names no node is kept as it stands: the command is saved again as it
        // was read, and the tree simply has no place for it.
        c.nodeIndex = ar.readInt32();
    }
}

int CountCommandsWithoutNode(const CONFIG& c)
{
    const int nodes = c.nodesInUse();
    int n = 0;
    for (int j = 0; j < c.commandsInUse(); ++j)
        if (c.commands[size_t(j)].nodeIndex < 1 || c.commands[size_t(j)].nodeIndex > nodes)
            ++n;
    return n;
}
