/*
 * Converts between the configuration records and the gateway's parameter blocks, in both
 * directions. The Ethernet builder turns the FIELDBUS texts and the slot table into one module
 * entry per slot after slot 0, counting input and output blocks as it walks the slots. The
 * Ethernet reader reverses this in two passes: it first places each module's kind in its slot,
 * then derives block indexes from the kinds of the lower slots. The DeviceNet functions map
 * settings texts to scanner or adapter byte fields and back through fixed text tables, and the
 * node-table functions move commands to and from entries in groups of NodeTablePage::kEntries.
 * Builders and readers share the helpers below, so the type and swap tables serve both directions.
 */
#include "block_records.h"

#include "halvex/config/chg_file.h"
#include "platform/net/net_socket.h"
#include "platform/core/texts.h"

#include <algorithm>
#include <cstring>

namespace gw {
namespace {

// ApplyEthernetParamBlock stores a module's kind straight into SlotModuleType and tests it with
// the slot-kind helpers, so the two sets of constants must have the same values.
static_assert(int(kModuleInputOutput) == int(kSlotInputOutput) && int(kModuleInput) == int(kSlotInput)
                  && int(kModuleOutput) == int(kSlotOutput),
              "a module's kind is its slot's kind");

std::array<uint8_t, 4> addressOfText(const QByteArray& text)
{
    plat::Ipv4 a;
    if (!plat::ParseIpv4(text.constData(), &a))
        return {0xFF, 0xFF, 0xFF, 0xFF};
    std::array<uint8_t, 4> out;
    std::memcpy(out.data(), &a.networkOrder, 4);
    return out;
}

// Lets callers pass a null error pointer.
void setError(EthernetBlockError* error, EthernetBlockError e)
{
    if (error)
        *error = e;
}

// Only the low 8 bits survive, so a setting of "300" goes out as 44.
uint8_t low(const QByteArray& text) { return uint8_t(plat::NumberOfText(text)); }

QByteArray dec(int v) { return QByteArray::number(v); }

// The order fixes each type's entry place 0..3, which CommandTypeIndex, CommandsOfEntry and the
// swap-bit shift in BuildNodeTablePages all rely on.
const char* const kTypeTexts[NodeTableEntry::kTypes] = {kTypePollInput, kTypePollOutput, kTypeCosInput, kTypeCosOutput};

// Any other text, "No swap" and the empty text included, gives code 0.
int swapCode(const QByteArray& text)
{
    if (text == "Two-byte swap")
        return 1;
    if (text == "Four-byte swap")
        return 2;
    return 0;
}

// Every code above 1 reads back as a four-byte swap, so 3 becomes "Four-byte swap".
const char* swapText(int code)
{
    switch (code) {
    case 0: return "No swap";
    case 1: return "Two-byte swap";
    default: return "Four-byte swap";
    }
}

}  // namespace

// ---- Ethernet side ----

int BuildEthernetParamBlock(const FIELDBUS& fb, const ProfinetBlockTable& t, EthernetParamBlock* block,
                            EthernetBlockError* error)
{
    // Cleared first, so a call that succeeds leaves None behind.
    setError(error, EthernetBlockError::None);
    // Slot 0 carries no module, so nSlotCount 4 gives three modules, for slots 1 to 3.
    const int n = t.nSlotCount - 1;
    // Tested before n is used; nSlotCount 0 would otherwise give n = -1.
    if (t.nSlotCount < 1 || t.nSlotCount > ProfinetBlockTable::kEntries) {
        setError(error, EthernetBlockError::BadTable);
        return -1;
    }
    if (n > EthernetParamBlock::kMaxModules) {
        setError(error, EthernetBlockError::TooManyModules);
        return -1;
    }
    EthernetParamBlock b(n);
    // Any ipMode other than the DHCP text leaves the block's default assignment.
    if (fb.ipMode == kIpDhcp)
        b.setIpAssignment(1);
    // Address places 0..4 are IP, mask, gateway, DNS 1 and DNS 2; ApplyEthernetParamBlock reads
    // them back in the same order.
    const QByteArray* addresses[5] = {&fb.ipAddress, &fb.subnetMask, &fb.gateway, &fb.dns1, &fb.dns2};
    for (int i = 0; i < 5; ++i)
        b.setAddress(i, addressOfText(*addresses[i]));
    // The byte totals are cut to 16 bits.
    b.setInputTotal(uint16_t(plat::NumberOfText(fb.inputBytes)));
    b.setOutputTotal(uint16_t(plat::NumberOfText(fb.outputBytes)));
    // Example: slots 1 Input, 2 InputOutput and 3 Output use input block 0; input block 1 with
    // output block 0; and output block 1.
    int a = 0;  // input blocks in the slots before
    int o = 0;  // output blocks in the slots before
    for (int i = 0; i < n; ++i) {
        const int s = i + 1;
        const int kind = t.SlotModuleType[size_t(s)];
        ModuleEntry e;
        e.slot = uint32_t(s);
        const size_t ai = size_t(a), oi = size_t(o);
        switch (kind) {
        case kSlotInputOutput:
            // The identifier encodes kind and size: 1000 plus the size for input, 2000 plus the
            // size for output, and 3000 plus the input size for combined slots.
            e.moduleId = uint16_t(3000 + t.InputBlockBytes[ai]);
            e.inputBase = uint16_t(t.InputBlockBase[ai]);
            e.outputBase = uint16_t(t.OutputBlockBase[oi]);
            break;
        case kSlotInput:
            e.moduleId = uint16_t(1000 + t.InputBlockBytes[ai]);
            e.inputBase = uint16_t(t.InputBlockBase[ai]);
            break;
        case kSlotOutput:
            e.moduleId = uint16_t(2000 + t.OutputBlockBytes[oi]);
            e.outputBase = uint16_t(t.OutputBlockBase[oi]);
            break;
        default:
            e = ModuleEntry{};  // a slot of another kind stays zero
            break;
        }
        b.setModule(i, e);
        // The counters move only after the entry is filled, so each entry uses the index of blocks
        // in the slots before it.
        if (ProfinetBlockTable::KindUsesInput(kind))
            ++a;
        if (ProfinetBlockTable::KindUsesOutput(kind))
            ++o;
    }
    b.setDownloadHeader();
    *block = std::move(b);
    // Three modules give 48 + 12 × 3 = 84 bytes.
    return int(block->size());
}

bool ApplyEthernetParamBlock(const EthernetParamBlock& block, const PickedAddresses& picked, FIELDBUS* fb,
                             ProfinetBlockTable* t)
{
    // Tested before anything is written, so a refusal leaves the records as they were.
    if (!block.SlotsValid())
        return false;
    t->Reset();
    // Any other assignment value keeps the ipMode the caller set.
    if (block.ipAssignment() == 0)
        fb->ipMode = kIpManual;
    else if (block.ipAssignment() == 1)
        fb->ipMode = kIpDhcp;
    QByteArray* texts[5] = {&fb->ipAddress, &fb->subnetMask, &fb->gateway, &fb->dns1, &fb->dns2};
    for (int i = 0; i < 5; ++i) {
        *texts[i] = QByteArray::fromStdString(plat::FormatIpv4(block.address(i).data()));
        plat::Ipv4 ignored;
        if (i >= 3 && !plat::ParseIpv4(texts[i]->constData(), &ignored))
            *texts[i] = "0.0.0.0";
    }
    fb->ipAddress = picked.ip;
    fb->subnetMask = picked.mask;
    fb->gateway = picked.gateway;
    fb->inputBytes = QByteArray::number(block.inputTotal());
    fb->outputBytes = QByteArray::number(block.outputTotal());

    // Each module lands in the slot it carries, whatever its place in the list. The rows reach the
    // highest slot filed, so that a module beyond a gap is not cut off.
    const int n = block.moduleCount();
    // Slot 0 plus one row per module, raised to the highest slot plus one: modules in slots 1 and
    // 5 give 6 rows.
    int rows = n + 1;
    int inputs = 0, outputs = 0;
    for (int i = 0; i < n; ++i) {
        const ModuleEntry e = block.module(i);
        const ModuleKind k = KindOfModuleId(e.moduleId);
        // A module whose identifier has no known kind is skipped in both passes.
        if (k.kind == 0)
            continue;
        t->SlotModuleType[e.slot] = k.kind;
        rows = std::max(rows, int(e.slot) + 1);
        inputs += ProfinetBlockTable::KindUsesInput(k.kind);
        outputs += ProfinetBlockTable::KindUsesOutput(k.kind);
    }
    t->nSlotCount = rows;
    if (t->nSlotCount > 1)
        t->bHasBlocks = 1;
    t->nInputBlockCount = inputs;
    t->nOutputBlockCount = outputs;
    // A second pass is needed because a block's index depends on the kinds of every lower slot,
    // including slots filled by modules later in the list.
    for (int i = 0; i < n; ++i) {
        const ModuleEntry e = block.module(i);
        const ModuleKind k = KindOfModuleId(e.moduleId);
        const int kind = t->SlotModuleType[e.slot];
        if (kind == 0 || k.kind == 0)
            continue;
        // The block indexes follow from the kinds of the slots before this one.
        int a = 0, b = 0;
        // Example: slots 1 Input and 2 InputOutput before a module in slot 3 give a = 2 and b = 1.
        for (uint32_t s = 0; s < e.slot; ++s) {
            a += ProfinetBlockTable::KindUsesInput(t->SlotModuleType[s]);
            b += ProfinetBlockTable::KindUsesOutput(t->SlotModuleType[s]);
        }
        if (ProfinetBlockTable::KindUsesInput(kind)) {
            t->InputBlockBytes[size_t(a)] = k.size;
            t->InputBlockBase[size_t(a)] = e.inputBase;
        }
        if (ProfinetBlockTable::KindUsesOutput(kind)) {
            t->OutputBlockBytes[size_t(b)] = k.size;
            t->OutputBlockBase[size_t(b)] = e.outputBase;
        }
    }
    return true;
}

// ---- DeviceNet side ----

DeviceNetParamBlock BuildScannerBlock(const ScannerSettings& s, int nodeCount)
{
    ScannerParams p;
    // "125K" gives 0, "250K" gives 1, and any other text gives 2.
    p.baudRate = s.baudRate == "125K" ? 0 : s.baudRate == "250K" ? 1 : 2;
    p.scanPeriod = low(s.scanPeriod);
    p.explicitTimeout = low(s.explicitTimeout);
    p.inputTimeoutClear = low(s.inputTimeoutClear);
    p.nodeAddress = low(s.nodeAddress);
    p.nodeCount = uint8_t(nodeCount);
    // Hold sends a resend count of 0, and ReadScannerBlock reads 0 back as Hold.
    p.commandResend = s.clearHold == "Hold" ? 0 : low(s.commandResend);
    return DeviceNetParamBlock::Scanner(p);
}

DeviceNetParamBlock BuildAdapterBlock(const AdapterSettings& a)
{
    AdapterParams p;
    // The adapter uses a different code order from the scanner: "500K" gives 1, "250K" gives 2,
    // and any other text gives 3.
    p.baudRate = a.baudRate == "500K" ? 1 : a.baudRate == "250K" ? 2 : 3;
    p.address = low(a.address);
    p.inputBytes = low(a.inputBytes);
    p.outputBytes = low(a.outputBytes);
    p.byteSwap = uint8_t(swapCode(a.byteSwap));
    p.clearHold = a.clearHold == "Clear" ? 1 : 0;
    return DeviceNetParamBlock::Adapter(p);
}

DeviceNetParamBlock BuildDeviceNetBlock(const CONFIG& c)
{
    if (c.role == kRoleScanner)
        return BuildScannerBlock(c.scanner, c.nodeCount);
    return BuildAdapterBlock(c.adapter);
}

BlockReadResult ReadScannerBlock(const DeviceNetParamBlock& block, ScannerSettings* s, int deviceModel,
                                 int32_t* nodeCount)
{
    const ScannerParams p = block.scanner();
    // Mirrors BuildScannerBlock; codes 2 and above read as "500K".
    s->baudRate = p.baudRate == 0 ? "125K" : p.baudRate == 1 ? "250K" : "500K";
    s->scanPeriod = dec(p.scanPeriod);
    s->explicitTimeout = dec(p.explicitTimeout);
    s->inputTimeoutClear = dec(p.inputTimeoutClear);
    s->nodeAddress = dec(p.nodeAddress);
    // On this refusal *nodeCount, clearHold and commandResend stay unwritten.
    if (p.nodeCount > kMaxScannerNodes)
        return BlockReadResult::NodeCountTooLarge;
    *nodeCount = (deviceModel == 1 && p.nodeCount > 1) ? 1 : p.nodeCount;
    if (p.commandResend == 0) {
        s->clearHold = "Hold";
        s->commandResend = "0";
    } else {
        s->clearHold = "Clear";
        s->commandResend = dec(p.commandResend);
    }
    return BlockReadResult::Ok;
}

BlockReadResult ReadAdapterBlock(const DeviceNetParamBlock& block, AdapterSettings* a)
{
    const AdapterParams p = block.adapter();
    a->baudRate = p.baudRate == 1 ? "500K" : p.baudRate == 2 ? "250K" : "125K";
    a->inputBytes = dec(p.inputBytes);
    a->outputBytes = dec(p.outputBytes);
    a->address = dec(p.address);
    // On this refusal byteSwap and clearHold stay unwritten.
    if (p.address > 63)
        return BlockReadResult::AddressTooLarge;
    a->byteSwap = swapText(p.byteSwap);
    // Any nonzero value reads as Clear, matching the 1 that BuildAdapterBlock writes for Clear.
    a->clearHold = p.clearHold == 0 ? "Hold" : "Clear";
    return BlockReadResult::Ok;
}

// ---- Node table ----

int CommandTypeIndex(const QByteArray& type)
{
    for (int i = 0; i < NodeTableEntry::kTypes; ++i) {
        if (type == kTypeTexts[i])
            return i;
    }
    return -1;
}

std::vector<NodeTablePage> BuildNodeTablePages(const CONFIG& c)
{
    std::vector<NodeTablePage> pages;
    const int nodes = c.nodesInUse();
    const int commands = c.commandsInUse();
    // A ceiling division: with 16 entries a page, 20 nodes give 2 pages and 0 nodes give none.
    const int p = (nodes + NodeTablePage::kEntries - 1) / NodeTablePage::kEntries;
    for (int page = 1; page <= p; ++page) {
        NodeTablePage pg;
        pg.page = uint8_t(page);
        const int first = NodeTablePage::kEntries * (page - 1);
        // The last page may be partly filled; its remaining entries keep their defaults.
        for (int k = first; k < std::min(first + NodeTablePage::kEntries, nodes); ++k) {
            NodeTableEntry& e = pg.entries[size_t(k - first)];
            const NodeEntry& node = c.nodes[size_t(k)];
            // Commands are matched to a node by comparing address texts, not by nodeIndex, so "05"
            // does not match a node whose address is "5".
            for (int i = 0; i < commands; ++i) {
                const INSTRUCTION& cmd = c.commands[size_t(i)];
                const int t = CommandTypeIndex(cmd.type);
                if (cmd.nodeAddress != node.address || t < 0)
                    continue;
                // The address is set only when some command matches, so a node without commands
                // keeps the entry's default address.
                e.address = uint8_t(plat::NumberOfText(node.address));
                e.commands[size_t(t)].count = uint8_t(plat::NumberOfText(cmd.byteCount));
                e.commands[size_t(t)].mapping = uint16_t(plat::NumberOfText(cmd.mappingAddress));
                // Each type owns two bits, with type 0 in bits 6–7 and type 3 in bits 0–1: a COS
                // input (t = 2) with a four-byte swap ORs in 2 << 2 = 0x08.
                e.swapBits |= uint8_t(swapCode(cmd.byteSwap) << (6 - 2 * t));
            }
        }
        pages.push_back(pg);
    }
    return pages;
}

std::vector<INSTRUCTION> CommandsOfEntry(const NodeTableEntry& e)
{
    std::vector<INSTRUCTION> out;
    for (int t = 0; t < NodeTableEntry::kTypes; ++t) {
        const auto& c = e.commands[size_t(t)];
        // A zero byte count marks an unused place, so a command with count 0 is not read back.
        if (c.count == 0)
            continue;
        INSTRUCTION in;
        in.nodeAddress = QByteArray::number(e.address);
        in.type = kTypeTexts[t];
        in.byteCount = QByteArray::number(c.count);
        in.mappingAddress = QByteArray::number(c.mapping);
        in.byteSwap = swapText(e.swap(t));
        out.push_back(in);
    }
    return out;
}

}  // namespace gw
