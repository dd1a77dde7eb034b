// The plain frames of the configuration transfer, from and to Druvon's records: the first
// dialect's Ethernet parameter frame, scanner settings and node-table pages (the gateway
// library's wire structures), the second dialect's forms of the same (a 16-bit length that counts
// every byte after it), its Modbus TCP and slave-mode settings frames, and the readers of the
// second dialect's replies (status replies, the mode and Modbus TCP settings replies, the scanner
// settings and node-table pages of an upload).
#pragma once

#include "gateway/node_table_page.h"
#include "quenlo/api/quenlo_records.h"
#include "quenlo/link/secured_frame.h"

#include <optional>

namespace quenlo {

// The commands both dialects share are the gateway library's.
using gw::GWCMD_DEVICE_TYPE;
using gw::GWCMD_READ_NODE_PAGE;
using gw::GWCMD_READ_SCANNER;
using gw::GWCMD_RUN_MODE;
using gw::GWCMD_WRITE_ETHERNET;
using gw::GWCMD_WRITE_NODE_PAGE;
using gw::GWCMD_WRITE_SCANNER;
// The second dialect's own.
enum ConfigCommand : uint8_t {
    GWCMD_READ_MODBUS_TCP = 0x24,
    GWCMD_WRITE_MODBUS_TCP = 0x28,
    GWCMD_MODE_QUERY = 0x33,
    GWCMD_WRITE_SLAVE_MODE = 0x34,
    GWCMD_REMOTE_RESET = 0x35,
};
// The status of a second-dialect reply that the gateway refuses in its current mode.
inline constexpr uint8_t kStatusRefused = 0x0F;

// A decimal text as a number: its leading digits (after blanks and a sign), 0 when there are none.
long DecimalOf(const std::string& text);
// Dotted text as the four address bytes; a text that is no address gives FF FF FF FF, as the
// system's conversion does.
std::array<uint8_t, 4> AddressBytes(const std::string& text);
// Four address bytes as dotted text.
std::string DottedOf(const uint8_t* address);
// Five addresses in a row (IP, mask, gateway, DNS 1, DNS 2), as the replies carry them.
using FiveAddresses = std::array<std::array<uint8_t, 4>, 5>;
FiveAddresses FiveAddressesAt(const uint8_t* p);
// The Modbus TCP settings' IP assignment (taken only when it is 0 or 1) and addresses.
void TakeModbusAddresses(tagModbusTCP* settings, uint8_t ipAssignment, const FiveAddresses& addresses);

// The first dialect's Ethernet parameter frame of a PROFINET block: empty when it has more data
// blocks than the frame's one-byte module count can carry.
Bytes BuildEthernetFrame(const tagPROFIBUS& profinet);

// The scanner settings with mode byte 0 and the node count: 11 bytes (first dialect) or 12.
Bytes BuildScannerFrame(Dialect dialect, const tagDeviceNet& settings, uint8_t nodeCount);

// The node-table entry of a scan-list entry.
gw::NodeTableEntry NodeTableEntryOf(const tagSCANNODEINFO& entry);
// Page p (from 1) of the entries: 16 per page, the rest zero; length field 00 E2 in the first
// dialect and 00 E3 in the second.
Bytes BuildNodePage(Dialect dialect, const tagSCANNODEINFO* const* entries, int count, int page);

// The Modbus TCP settings frame (54 bytes): the download's form (role 0, no DNS, no sum) or the
// one that switches the gateway to the slave role (DNS, role 1, the sum at byte 52).
Bytes BuildModbusTcpFrame(const tagModbusTCP& settings, bool slaveRoleForm);
// The slave-mode settings frame (64 bytes).
Bytes BuildSlaveModeFrame(const tagModbusTCP& settings, const tagDeviceNetSlave& slave);

// A second-dialect reply: command, length (2 bytes), status; a fifth byte may follow (0 or the
// sum of the four before it).
enum class StatusReply { Accepted, Refused, Bad };
StatusReply ReadStatusReply(const Bytes& reply, uint8_t command);

// The 63-byte reply to the mode query and to the Modbus TCP settings query, and how much of it is
// read: the role alone (through byte 31), or every field (through byte 39); the scanner settings'
// reply is read through its byte 10.
inline constexpr size_t kModeReplySize = 63;
inline constexpr size_t kModeRoleNeed = 32;
inline constexpr size_t kModeReplyNeed = 40;
inline constexpr size_t kScannerReplyNeed = 11;
struct ModeReply {
    uint8_t ipAssignment = 0;
    FiveAddresses addresses{};
    uint8_t baudCode = 0;  // 1 500k, 2 250k, other 125k
    uint16_t nodeAddress = 0;
    uint8_t role = 0;      // 1 the gateway runs as a DeviceNet slave
    uint16_t inputSize = 0;
    uint16_t outputSize = 0;
};
// nullopt unless the reply starts with the command and holds the fields through byte 39.
std::optional<ModeReply> ReadModeReply(const Bytes& reply, uint8_t command);
// Only the role (byte 31): for the mode checks, which need nothing after it.
std::optional<uint8_t> ReadModeRole(const Bytes& reply);

// The upload's scanner settings reply (17, second dialect): bytes 3-10.
struct UploadedScanner {
    uint8_t baudRate = 0;
    uint8_t scanPeriod = 0;
    uint8_t explicitTimeout = 0;
    uint8_t inputTimeoutClear = 0;
    uint8_t nodeAddress = 0;
    uint8_t nodeCount = 0;
    uint8_t commandResends = 0;
};
std::optional<UploadedScanner> ReadUploadedScanner(const Bytes& reply);
// The same eight bytes where the gateway's browse report carries them.
UploadedScanner ScannerSettingsAt(const uint8_t* p);
// The scanner settings as the record holds them: a resend count of 0 means hold, shown with the
// default count 3.
void TakeScannerSettings(const UploadedScanner& scanner, tagDeviceNet* settings);

// Fills an uploaded scan-list entry from its 14-byte node-table entry: the fixed identity and
// defaults first, then what the entry gives.
void FillUploadedEntry(tagSCANNODEINFO* entry, const uint8_t* tableEntry);

}  // namespace quenlo
