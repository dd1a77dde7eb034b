// The two records of a Halvex configuration: FIELDBUS (Ethernet and PROFINET side) and CONFIG
// (DeviceNet side with its slave nodes and their commands). Every parameter is kept as the raw
// 8-bit text the property grid shows; numbers are made from the texts only where a frame is built
// or a limit is tested.
#pragma once

#include "records/profinet_block_table.h"

#include <QByteArray>

#include <array>
#include <cstdint>

namespace plat {
class ArchiveReader;
class ArchiveWriter;
}

using Text = QByteArray;

struct FIELDBUS {
    Text fieldbusType;   // "DeviceNet"
    Text reserved;       // "0"
    Text inputBytes;     // PROFINET input byte total (sum of the input blocks)
    Text outputBytes;    // PROFINET output byte total
    Text ipMode;         // "Manually Assign" or "DHCP"
    Text ipAddress;
    Text subnetMask;
    Text gateway;
    Text dns1;
    Text dns2;
    // A copy of the block table, carried only to and from the file.
    std::array<int32_t, ProfinetBlockTable::kEntries> InputBlockBytes{};
    std::array<int32_t, ProfinetBlockTable::kEntries> InputBlockBase{};
    std::array<int32_t, ProfinetBlockTable::kEntries> OutputBlockBytes{};
    std::array<int32_t, ProfinetBlockTable::kEntries> OutputBlockBase{};
    std::array<int32_t, ProfinetBlockTable::kEntries> SlotModuleType{};
    int32_t nInputBlockCount = 0;
    int32_t nOutputBlockCount = 0;
    int32_t nSlotCount = 0;

    FIELDBUS() = default;
    // The record to be saved: the ten texts and a copy of the block table's fields.
    FIELDBUS(const Text& type, const Text& reserved, const Text& inputBytes, const Text& outputBytes,
             const Text& ipMode, const Text& ipAddress, const Text& subnetMask, const Text& gateway,
             const Text& dns1, const Text& dns2, const ProfinetBlockTable& blocks);

    void Serialize(plat::ArchiveWriter& ar) const;
    void Serialize(plat::ArchiveReader& ar);
};

struct ScannerSettings {
    Text nodeAddress;        // "DeviceNet Node Address"
    Text baudRate;           // "125K" "250K" "500K"
    Text explicitTimeout;    // "Explicit Packet Timeout", 10 ms units
    Text reserved;           // carried to and from the file only
    Text inputTimeoutClear;  // "Network Input Timeout Clear Time"
    Text scanPeriod;         // "I/O Scan Time Period"
    Text clearHold;          // "Clear" or "Hold"
    Text commandResend;      // "Command Resend"
};

struct AdapterSettings {
    Text baudRate;     // "DeviceNet Baud Rate"
    Text inputBytes;   // "DeviceNet Input Bytes"
    Text outputBytes;  // "DeviceNet Output Bytes"
    Text address;      // "DeviceNet Address (0 to 63)"
    Text clearHold;    // "Input Data Clear/Hold"
    Text byteSwap;     // "Byte Swapping"
};

struct NodeEntry {
    Text address;  // decimal 0..63, "-1" until set
    Text name;
};

// One command (mapping) of a node.
struct INSTRUCTION {
    Text nodeAddress;
    Text type;  // "3" poll input, "4" poll output, "15" COS input, "16" COS output
    Text reserved1, reserved2, reserved3;
    Text mappingAddress;
    Text byteCount;
    Text mnemonic;
    Text byteSwap;  // "No swap", "Two-byte swap", "Four-byte swap"
    int32_t nodeIndex = 0;  // 1-based position of the owning node
};

struct CONFIG {
    static constexpr int kMaxNodes = 128;     // room in the list; the editor allows 63
    static constexpr int kMaxCommands = 256;

    Text role;  // "DeviceNet Scanner" or "DeviceNet Adapter"
    ScannerSettings scanner;
    AdapterSettings adapter;
    int32_t nodeCount = 0;
    int32_t commandCount = 0;
    std::array<NodeEntry, kMaxNodes> nodes;
    std::array<INSTRUCTION, kMaxCommands> commands;

    CONFIG() = default;
    // The record to be saved: scanner settings, the counts and the nodes and commands in use.
    // Role and adapter settings stay empty; the document writes those itself.
    CONFIG(const ScannerSettings& scanner, int nodeCount, int commandCount, const NodeEntry* nodeList,
           const INSTRUCTION* commandList);

    void Serialize(plat::ArchiveWriter& ar) const;
    void Serialize(plat::ArchiveReader& ar);

    // The counts stored in a record may come from a damaged file; never walk past the lists.
    int nodesInUse() const { return nodeCount < 0 ? 0 : nodeCount > kMaxNodes ? kMaxNodes : nodeCount; }
    int commandsInUse() const
    {
        return commandCount < 0 ? 0 : commandCount > kMaxCommands ? kMaxCommands : commandCount;
    }
};

// The commands whose node index names no node of the list (a file can hold them); they stay in the
// records but have no place in the device tree.
int CountCommandsWithoutNode(const CONFIG& c);

// Command types.
inline constexpr char kTypePollInput[] = "3";
inline constexpr char kTypePollOutput[] = "4";
inline constexpr char kTypeCosInput[] = "15";
inline constexpr char kTypeCosOutput[] = "16";

inline bool IsInputCommand(const Text& type) { return type == kTypePollInput || type == kTypeCosInput; }
inline bool IsOutputCommand(const Text& type) { return type == kTypePollOutput || type == kTypeCosOutput; }
