// Halvex's records to and from the gateway's configuration blocks: the Ethernet block from FIELDBUS
// and the PROFINET block table and back, the scanner and adapter blocks from the settings texts
// of CONFIG and back, and the node-table pages from the node and command lists and back. The
// blocks themselves (gateway/) know nothing of the records.
#pragma once

#include "gateway/devicenet_param_block.h"
#include "gateway/ethernet_param_block.h"
#include "gateway/node_table_page.h"
#include "halvex/config/records.h"

#include <QByteArray>

#include <vector>

namespace gw {

// ---- Ethernet side ----

// Text forms of the IP assignment setting.
inline constexpr char kIpManual[] = "Manually Assign";
inline constexpr char kIpDhcp[] = "DHCP";

// Fills a block from the FIELDBUS texts and the block table. Returns the block length
// (48 + 12N), or -1 with *error set when the configuration does not fit the frame.
int BuildEthernetParamBlock(const FIELDBUS& fieldbus, const ProfinetBlockTable& table, EthernetParamBlock* block,
                            EthernetBlockError* error = nullptr);

// The addresses under which the gateway was reached; an upload keeps them.
struct PickedAddresses {
    QByteArray ip;
    QByteArray mask;
    QByteArray gateway;
};

// Writes an uploaded block into the records. The caller has reset the configuration to its
// defaults; the block table is emptied here as well. Modules with an unknown identifier are left
// out. Returns false (changing nothing) when the block's modules break the slot rules.
bool ApplyEthernetParamBlock(const EthernetParamBlock& block, const PickedAddresses& picked, FIELDBUS* fieldbus,
                             ProfinetBlockTable* table);

// ---- DeviceNet side ----

// Writer forms: numbers from the settings' texts, low byte.
DeviceNetParamBlock BuildScannerBlock(const ScannerSettings& settings, int nodeCount);
DeviceNetParamBlock BuildAdapterBlock(const AdapterSettings& settings);
// The form of the configuration's role: scanner for "DeviceNet Scanner", adapter otherwise.
DeviceNetParamBlock BuildDeviceNetBlock(const CONFIG& config);

enum class BlockReadResult { Ok, NodeCountTooLarge, AddressTooLarge };
// The scanner reader writes baud rate, timings and node address first, then refuses a node count
// above 63; with the 100-series model flag a count above 1 is taken as 1.
BlockReadResult ReadScannerBlock(const DeviceNetParamBlock& block, ScannerSettings* settings, int deviceModel,
                                 int32_t* nodeCount);
// The adapter reader writes baud rate, byte counts and address first, then refuses an address
// above 63.
BlockReadResult ReadAdapterBlock(const DeviceNetParamBlock& block, AdapterSettings* settings);

// ---- Node table ----

// The entry place 0..3 of a command type text ("3", "4", "15", "16"), -1 for another text.
int CommandTypeIndex(const QByteArray& type);

// The pages of the configuration's node list (scanner role): ceil(nodes / 16) pages, none for no
// nodes. Every command of a node's address with one of the four types fills that type's place;
// a later command of the same type overwrites count and address and ORs its swap code.
std::vector<NodeTablePage> BuildNodeTablePages(const CONFIG& config);

// The commands an entry stands for, in the order poll input, poll output, COS input, COS output:
// node address, type, byte count, mapping address and byte swap set; nodeIndex left 0.
std::vector<INSTRUCTION> CommandsOfEntry(const NodeTableEntry& entry);

}  // namespace gw
