#include "browse_report.h"

#include "gateway/byte_order.h"
#include "gateway/ethernet_param_block.h"
#include "quenlo/link/config_frames.h"

#include <string>
#include <vector>

namespace quenlo {
namespace {


// Offsets in a report body (from the command on).
constexpr size_t kIdentityEnd = 11;       // command, MAC id, status, identity
constexpr size_t kOwner = 11;
constexpr size_t kEntryEnd = 76;           // a slave's full scan-list entry
constexpr size_t kScannerEnd = 19;         // the gateway's scanner settings
constexpr size_t kImage = 19;              // first dialect: the Ethernet parameter image
constexpr size_t kModbusEnd = 41;          // second dialect: its address settings

int exchangeCode(int bits) { return bits == 0 ? 0 : bits == 1 ? 1 : 2; }

void readConnection(IoConnection& c, const uint8_t* p)
{
    c.mapped = p[0] != 0 ? 1 : 0;
    c.start = gw::Be16(p + 1);
    c.bitOffset = gw::Be16(p + 3);
    c.length = gw::Be16(p + 5);
    c.table = p[7];
}

void readScanEntry(BrowseNodeRecord& r, const uint8_t* b)
{
    tagSCANNODEINFO& e = r.scanEntry;
    e.macId = r.macId;
    e.identity = r.identity;
    for (int i = 0; i < kIoConnectionCount; ++i)
        readConnection(e.connections[i], b + 12 + 8 * size_t(i));
    e.strobeAllowed = b[60] != 0;
    e.pollAllowed = b[61] != 0;
    e.cosAllowed = b[62] != 0;
    e.strobeUsesOutputBit = b[63] != 0;
    e.pollingCycle = b[64];
    e.changeOfState = b[65] != 0;
    e.heartbeatRate = gw::Be16(b + 66);
    e.sendRate = gw::Be16(b + 68);
    e.responseAllowed = b[70] != 0;
    e.responseTimeout = gw::Be16(b + 71);
    e.inhibitTime = gw::Be16(b + 73);
    const uint8_t x = b[75];
    e.connections[kPollInput].byteExchange = exchangeCode((x >> 6) & 3);
    e.connections[kPollOutput].byteExchange = exchangeCode((x >> 4) & 3);
    e.connections[kCosInput].byteExchange = exchangeCode((x >> 2) & 3);
    e.connections[kCosOutput].byteExchange = exchangeCode(x & 3);
}

// An address that reads 255.255.255.255 (no address the system's conversion accepts) becomes
// the field's default.
std::string addressOr(const std::array<uint8_t, 4>& a, const char* fallback)
{
    if (a[0] == 0xFF && a[1] == 0xFF && a[2] == 0xFF && a[3] == 0xFF)
        return fallback;
    return DottedOf(a.data());
}

void setIdentity(NodeIdentity& id, uint16_t vendor, uint16_t type, uint16_t product, uint8_t major, uint8_t minor)
{
    id.vendorId = vendor;
    id.deviceType = type;
    id.productCode = product;
    id.majorRevision = major;
    id.minorRevision = minor;
}

}  // namespace

bool IsGatewayIdentity(GatewayForm form, const NodeIdentity& id)
{
    using M = MakerDeviceNetIdentity;
    if (id.deviceType != M::kGatewayDeviceType)
        return false;
    if (form != GatewayForm::Second)
        return id.vendorId == M::kVendorId && id.productCode == M::kGatewayProductCode;
    return (id.vendorId == M::kVendorId || id.vendorId == M::kSecondVendorId)
        && (id.productCode == M::kModbusTcpProductCode || id.productCode == M::kModbusTcpSecondProductCode);
}

BrowseReport ReadBrowseReport(Dialect dialect, const Bytes& body)
{
    BrowseReport r;
    if (body.empty())
        return r;
    if (body[0] == LINKCMD_BROWSE_END && body.size() == 1) {
        r.kind = BrowseReport::End;
        return r;
    }
    if (body[0] != LINKCMD_BROWSE || body.size() < 3)
        return r;
    r.mac = body[1];
    if (body[2] == 0xFF) {
        r.kind = BrowseReport::Empty;
        return r;
    }
    if (body[2] != 0x00 || body.size() < kIdentityEnd)
        return r;
    const uint8_t* b = body.data();
    auto rec = std::make_unique<BrowseNodeRecord>();
    rec->macId = r.mac;
    setIdentity(rec->identity, gw::Be16(b + 3), gw::Be16(b + 5), gw::Be16(b + 7), b[9], b[10]);
    const bool gateway =
        IsGatewayIdentity(dialect == Dialect::First ? GatewayForm::First : GatewayForm::Second, rec->identity);
    rec->isGateway = gateway ? 1 : 0;
    if (!gateway) {
        if (body.size() > kOwner) {
            rec->ownerMaster = b[kOwner];
            if (b[kOwner] != 0xFF && body.size() >= kEntryEnd)
                readScanEntry(*rec, b);
        }
    } else if (body.size() >= kScannerEnd) {
        // Bytes 2-9 of the scanner settings block.
        TakeScannerSettings(ScannerSettingsAt(b + kOwner), &rec->deviceNet);
        if (dialect == Dialect::First) {
            ParseGatewayImage(rec.get(), b + kImage, body.size() - kImage);
        } else if (body.size() >= kModbusEnd) {
            TakeModbusAddresses(&rec->modbusTcp, b[20], FiveAddressesAt(b + 21));
        }
    }
    r.record = std::move(rec);
    r.kind = BrowseReport::Node;
    return r;
}

std::unique_ptr<BrowseNodeRecord> RecordOfSerialReport(const SerialReport& s)
{
    auto rec = std::make_unique<BrowseNodeRecord>();
    rec->macId = s.mac;
    setIdentity(rec->identity, s.vendorId, s.deviceType, s.productCode, s.major, s.minor);
    rec->isGateway = IsGatewayIdentity(GatewayForm::Serial, rec->identity) ? 1 : 0;
    return rec;
}

bool ParseGatewayImage(BrowseNodeRecord* record, const uint8_t* image, size_t size)
{
    constexpr size_t kFixed = 32;  // addresses, totals, six bytes, IP assignment, module count
    if (size < kFixed)
        return false;
    gw::EthernetParamBlock block;
    bool modulesTaken = gw::ReadEthernetImage(image, size, &block);
    if (!modulesTaken) {
        // The fixed part alone: the same image with no module.
        uint8_t fixed[kFixed];
        std::copy(image, image + kFixed, fixed);
        fixed[31] = 0;
        gw::ReadEthernetImage(fixed, kFixed, &block);
    }
    tagPROFIBUS& p = record->profinet;
    p.valid = 1;
    p.spare = 0;
    p.ipAssignment = block.ipAssignment();
    static const char* const kDefaults[5] = {"192.168.0.10", "255.255.255.0", "192.168.0.1", "0.0.0.0", "0.0.0.0"};
    std::string* fields[5] = {&p.ipAddress, &p.subnetMask, &p.gateway, &p.dns1, &p.dns2};
    for (int i = 0; i < 5; ++i)
        *fields[i] = addressOr(block.address(i), kDefaults[i]);
    p.inputBytes = std::to_string(block.inputTotal());
    p.outputBytes = std::to_string(block.outputTotal());

    ProfinetBlockTable& t = p.blocks;
    const int n = image[31];
    t.nSlotCount = n + 1;
    if (t.nSlotCount > 1)
        t.bHasBlocks = 1;
    // A slot beyond the tables puts the image outside its format: none of its modules is filed.
    const int modules = modulesTaken ? block.moduleCount() : 0;
    for (int i = 0; i < modules; ++i) {
        if (block.module(i).slot >= uint32_t(ProfinetBlockTable::kEntries))
            return true;
    }
    // First pass: the kind of each slot. A module of an unknown identifier, one in slot 0 (the
    // download writes such a record of zeros for a slot of no kind) and one in a slot that an
    // earlier module holds are each ignored on their own; the others are filed.
    std::vector<int> filed;
    std::vector<bool> held(ProfinetBlockTable::kEntries, false);
    t.nInputBlockCount = 0;
    t.nOutputBlockCount = 0;
    for (int i = 0; i < modules; ++i) {
        const gw::ModuleEntry m = block.module(i);
        const gw::ModuleKind k = gw::KindOfModuleId(m.moduleId);
        if (k.kind == 0 || m.slot == 0 || held[m.slot])
            continue;
        held[m.slot] = true;
        filed.push_back(i);
        t.SlotModuleType[m.slot] = k.kind;
        t.nInputBlockCount += ProfinetBlockTable::KindUsesInput(k.kind) ? 1 : 0;
        t.nOutputBlockCount += ProfinetBlockTable::KindUsesOutput(k.kind) ? 1 : 0;
    }
    // Second pass: each block goes to its index among the blocks of its direction in slot order.
    for (int i : filed) {
        const gw::ModuleEntry m = block.module(i);
        const gw::ModuleKind k = gw::KindOfModuleId(m.moduleId);
        int in = 0, out = 0;
        for (uint32_t s = 0; s < m.slot; ++s) {
            in += ProfinetBlockTable::KindUsesInput(t.SlotModuleType[s]) ? 1 : 0;
            out += ProfinetBlockTable::KindUsesOutput(t.SlotModuleType[s]) ? 1 : 0;
        }
        if (ProfinetBlockTable::KindUsesInput(k.kind)) {
            t.InputBlockBytes[size_t(in)] = k.size;
            t.InputBlockBase[size_t(in)] = m.inputBase;
        }
        if (ProfinetBlockTable::KindUsesOutput(k.kind)) {
            t.OutputBlockBytes[size_t(out)] = k.size;
            t.OutputBlockBase[size_t(out)] = m.outputBase;
        }
    }
    return true;
}

}  // namespace quenlo
