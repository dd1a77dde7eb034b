/*
 * Fills, collects and applies the live configuration that the document holds. ResetToDefaults
 * writes the values of a new configuration. CollectIntoRecords copies the live fields and the
 * PROFINET block table into newly allocated FIELDBUS and CONFIG records for saving. ApplyRecords
 * copies a loaded pair back, taking only the node and command entries in use. The string table is
 * loaded before any default that comes from it.
 */
#include "live_config.h"

#include "chg_file.h"
#include "halvex/texts.h"
#include "platform/core/texts.h"

#include <QFile>

#include <algorithm>

void LoadHalvexTexts()
{
    // The function-local static is initialised once per process, so the table is loaded on the
    // first call only and later calls return at once.
    static const bool loaded = plat::LoadStringTable(QStringLiteral(":/halvex/strings.tsv"));
    Q_UNUSED(loaded);
}

void ResetToDefaults(LiveConfiguration& live, ProfinetBlockTable& blocks)
{
    LoadHalvexTexts();
    FIELDBUS& f = live.fieldbus;
    f.fieldbusType = "DeviceNet";
    f.reserved = "0";
    f.ipMode = plat::TextBytes(halvex::texts::kManuallyAssign);  // "Manually Assign"
    f.ipAddress = "192.168.0.10";
    f.subnetMask = "255.255.255.0";
    f.gateway = "192.168.0.1";
    f.dns1 = "0.0.0.0";
    f.dns2 = "0.0.0.0";
    f.inputBytes = "0";
    f.outputBytes = "0";
    blocks.Reset();

    CONFIG& c = live.config;
    c.role = plat::TextBytes(halvex::texts::kDeviceNetScanner);  // "DeviceNet Scanner"
    ScannerSettings& s = c.scanner;
    s.nodeAddress = "63";
    s.baudRate = "250K";
    s.explicitTimeout = "250";
    s.inputTimeoutClear = "20";
    s.scanPeriod = "5";
    s.clearHold = plat::TextBytes(halvex::texts::kClear);  // "Clear"
    s.commandResend = "3";
    AdapterSettings& a = c.adapter;
    a.baudRate = "125K";
    a.inputBytes = "8";
    a.outputBytes = "8";
    a.address = "0";
    a.clearHold = plat::TextBytes(halvex::texts::kAdapterClear);  // "Clear"
    a.byteSwap = plat::TextBytes(halvex::texts::kAdapterNoSwap);   // "No swap"
    // Both counts drop to zero, so the node and command entries below are only prepared for reuse
    // and none of them counts as in use.
    c.commandCount = 0;
    c.nodeCount = 0;
    const Text newNode = plat::TextBytes(halvex::texts::kNewNode);  // "New Node"
    // Every node slot is reset, whether it was in use or not.
    for (NodeEntry& n : c.nodes) {
        n.address = "-1";
        n.name = newNode;
    }
    for (INSTRUCTION& i : c.commands) {
        // Mnemonic and byte swap stay: every new command sets them.
        i.nodeAddress.clear();
        i.type.clear();
        i.reserved1.clear();
        i.reserved2.clear();
        i.reserved3.clear();
        i.mappingAddress.clear();
        i.byteCount.clear();
        i.nodeIndex = 0;
    }
}

SaveRecords CollectIntoRecords(const LiveConfiguration& live, const ProfinetBlockTable& blocks)
{
    const FIELDBUS& f = live.fieldbus;
    const CONFIG& c = live.config;
    SaveRecords r;
    // The block table goes into the FIELDBUS record, so the saved file carries the PROFINET blocks
    // with the fieldbus settings.
    r.fieldbus = std::make_unique<FIELDBUS>(f.fieldbusType, f.reserved, f.inputBytes, f.outputBytes, f.ipMode,
                                            f.ipAddress, f.subnetMask, f.gateway, f.dns1, f.dns2, blocks);
    r.config = std::make_unique<CONFIG>(c.scanner, c.nodeCount, c.commandCount, c.nodes.data(), c.commands.data());
    return r;
}

void ApplyRecords(LiveConfiguration& live, ProfinetBlockTable& blocks, const FIELDBUS& lf, const CONFIG& lc)
{
    FIELDBUS& f = live.fieldbus;
    f.fieldbusType = lf.fieldbusType;
    f.reserved = lf.reserved;
    f.inputBytes = lf.inputBytes;
    f.outputBytes = lf.outputBytes;
    f.ipMode = lf.ipMode;
    f.ipAddress = lf.ipAddress;
    f.subnetMask = lf.subnetMask;
    f.gateway = lf.gateway;
    f.dns1 = lf.dns1;
    f.dns2 = lf.dns2;

    // The block flag is derived rather than read: a file with more than one slot has blocks, while
    // one or zero slots gives none.
    blocks.bHasBlocks = lf.nSlotCount > 1 ? 1 : 0;
    blocks.InputBlockBytes = lf.InputBlockBytes;
    blocks.InputBlockBase = lf.InputBlockBase;
    blocks.OutputBlockBytes = lf.OutputBlockBytes;
    blocks.OutputBlockBase = lf.OutputBlockBase;
    blocks.SlotModuleType = lf.SlotModuleType;
    blocks.nInputBlockCount = lf.nInputBlockCount;
    blocks.nOutputBlockCount = lf.nOutputBlockCount;
    blocks.nSlotCount = lf.nSlotCount;

    // Role and adapter settings are left as they are; OnOpenDocument sets them from the file's
    // role block.
    CONFIG& c = live.config;
    c.scanner = lc.scanner;
    // The reader refuses counts the lists cannot hold; clamp anyway so no caller can overrun them.
    c.nodeCount = lc.nodesInUse();
    c.commandCount = lc.commandsInUse();
    // Only the entries in use are copied. Slots beyond the counts keep what they held before, for
    // example the values from ResetToDefaults.
    std::copy_n(lc.nodes.begin(), c.nodeCount, c.nodes.begin());
    std::copy_n(lc.commands.begin(), c.commandCount, c.commands.begin());

    // The comparison is exact, so any other spelling of the mode stays as it was read.
    if (f.ipMode == "Static Configuration")
        f.ipMode = plat::TextBytes(halvex::texts::kManuallyAssign);  // the text of earlier files
}
