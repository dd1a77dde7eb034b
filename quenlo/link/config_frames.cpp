/*
 * Builds the gateway's write frames from the records and reads its replies back into them, using
 * the shared parsers of decimal text and IPv4 addresses. Each builder places fields at fixed byte
 * offsets, and most end with an 8-bit sum. The readers use the same offsets, so the slave-mode
 * frame and ReadModeReply agree byte for byte. TakeScannerSettings undoes BuildScannerFrame's
 * folding of input hold into the resend count, and FillUploadedEntry unpacks the exchange bits
 * that NodeTableEntryOf packs.
 */
#include "config_frames.h"
#include "gateway/byte_order.h"

#include "gateway/devicenet_param_block.h"
#include "gateway/ethernet_param_block.h"
#include "platform/net/net_socket.h"

#include <cctype>
#include <climits>
#include <cstring>

namespace quenlo {
namespace {


void putAddress(uint8_t* p, const std::string& text)
{
    const auto a = AddressBytes(text);
    std::memcpy(p, a.data(), 4);
}

uint8_t exchangeBits(int32_t code) { return code == 1 ? 1 : code == 2 ? 2 : 0; }

uint8_t assignmentByte(int32_t v) { return v == 1 ? 1 : 0; }

}  // namespace

long DecimalOf(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long v = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        // Accumulation stops before v*10+9 could pass INT_MAX, so a long run of digits stays in
        // int range. Parsing stops at the first non-digit, and empty text gives 0. For example, "
        // -42x" gives -42.
        if (v > (INT_MAX - 9) / 10)
            break;
        v = v * 10 + (text[i] - '0');
    }
    return negative ? -v : v;
}

std::array<uint8_t, 4> AddressBytes(const std::string& text)
{
    // Text that ParseIpv4 rejects yields all-0xFF bytes, which the browse reader's addressOr turns
    // back into the field's default.
    std::array<uint8_t, 4> a{0xFF, 0xFF, 0xFF, 0xFF};
    plat::Ipv4 ip;
    if (plat::ParseIpv4(text.c_str(), &ip))
        std::memcpy(a.data(), &ip.networkOrder, 4);
    return a;
}

std::string DottedOf(const uint8_t* address)
{
    plat::Ipv4 ip;
    std::memcpy(&ip.networkOrder, address, 4);
    return plat::FormatIpv4(ip);
}

FiveAddresses FiveAddressesAt(const uint8_t* p)
{
    FiveAddresses a;
    for (size_t i = 0; i < a.size(); ++i)
        std::memcpy(a[i].data(), p + 4 * i, 4);
    return a;
}

void TakeModbusAddresses(tagModbusTCP* m, uint8_t ipAssignment, const FiveAddresses& a)
{
    // Any other value leaves the record's assignment as it was.
    if (ipAssignment == 0 || ipAssignment == 1)
        m->ipAssignment = ipAssignment;
    m->ipAddress = DottedOf(a[0].data());
    m->subnetMask = DottedOf(a[1].data());
    m->gateway = DottedOf(a[2].data());
    m->dns1 = DottedOf(a[3].data());
    m->dns2 = DottedOf(a[4].data());
}

Bytes BuildEthernetFrame(const tagPROFIBUS& p)
{
    const ProfinetBlockTable& t = p.blocks;
    // Slot 0 carries no module, so slots 1..nSlotCount-1 become modules 0..n-1. Too many slots
    // yields an empty frame instead of a truncated one.
    const int n = t.nSlotCount > 1 ? t.nSlotCount - 1 : 0;
    if (n > gw::EthernetParamBlock::kMaxModules)
        return {};
    gw::EthernetParamBlock block(n);
    const std::string* fields[5] = {&p.ipAddress, &p.subnetMask, &p.gateway, &p.dns1, &p.dns2};
    for (int i = 0; i < 5; ++i)
        block.setAddress(i, AddressBytes(*fields[i]));
    // The casts keep the low 16 bits, so 70000 becomes 4464.
    block.setInputTotal(uint16_t(DecimalOf(p.inputBytes)));
    block.setOutputTotal(uint16_t(DecimalOf(p.outputBytes)));
    block.setIpAssignment(uint8_t(p.ipAssignment));
    // The next block of a direction is the one after those of the slots before.
    size_t in = 0, out = 0;
    // With slot 1 Input, slot 2 InputOutput and slot 3 Output, the slots take input blocks 0 and
    // 1, output block 0 with slot 2, and output block 1 with slot 3.
    for (int k = 1; k <= n; ++k) {
        gw::ModuleEntry e;
        switch (t.SlotModuleType[size_t(k)]) {
        case kSlotInputOutput:
            e = {uint16_t(3000 + t.InputBlockBytes[in]), uint32_t(k), uint16_t(t.InputBlockBase[in]),
                 uint16_t(t.OutputBlockBase[out])};
            ++in;
            ++out;
            break;
        case kSlotInput:
            e = {uint16_t(1000 + t.InputBlockBytes[in]), uint32_t(k), uint16_t(t.InputBlockBase[in]), 0};
            ++in;
            break;
        case kSlotOutput:
            e = {uint16_t(2000 + t.OutputBlockBytes[out]), uint32_t(k), 0, uint16_t(t.OutputBlockBase[out])};
            ++out;
            break;
        default:
            break;  // a slot of no known kind sends a record of zeros
        }
        block.setModule(k - 1, e);
    }
    return gw::PackEthernetFrame(block, {});
}

Bytes BuildScannerFrame(Dialect dialect, const tagDeviceNet& d, uint8_t nodeCount)
{
    gw::ScannerParams s;
    s.baudRate = uint8_t(d.baudRate);
    s.scanPeriod = uint8_t(DecimalOf(d.scanPeriod));
    s.explicitTimeout = uint8_t(DecimalOf(d.explicitPacketTimeout));
    s.inputTimeoutClear = uint8_t(DecimalOf(d.inputClearTime));
    s.nodeAddress = uint8_t(DecimalOf(d.nodeAddress));
    s.mode = 0;
    s.nodeCount = nodeCount;
    // Input hold is sent as a resend count of 0. TakeScannerSettings reads 0 back as input hold
    // with a count of "3".
    s.commandResend = d.inputHold == 1 ? 0 : uint8_t(DecimalOf(d.commandResends));
    const Bytes first = gw::DeviceNetParamBlock::Scanner(s).frame();
    if (dialect == Dialect::First)
        return first;
    // The second dialect keeps only bytes 2-9 of the first frame, behind its own command and
    // length 9, and appends a sum over those 11 bytes, giving 12 bytes in all.
    Bytes f{GWCMD_WRITE_SCANNER, 0x00, 0x09};
    f.insert(f.end(), first.begin() + 2, first.begin() + 10);
    f.push_back(Sum8(f.data(), f.size()));
    return f;
}

gw::NodeTableEntry NodeTableEntryOf(const tagSCANNODEINFO& e)
{
    gw::NodeTableEntry t;
    t.address = uint8_t(e.macId);
    static const int kConnections[gw::NodeTableEntry::kTypes] = {kPollInput, kPollOutput, kCosInput, kCosOutput};
    for (int i = 0; i < gw::NodeTableEntry::kTypes; ++i) {
        const IoConnection& c = e.connections[kConnections[i]];
        t.commands[size_t(i)] = {uint8_t(c.length), uint16_t(c.start)};
        // Each connection gets two bits, with poll input highest (shift 6) and COS output lowest.
        // This is the order readScanEntry unpacks. Codes other than 1 and 2 are sent as 0.
        t.swapBits = uint8_t(t.swapBits | (exchangeBits(c.byteExchange) << (6 - 2 * i)));
    }
    return t;
}

Bytes BuildNodePage(Dialect dialect, const tagSCANNODEINFO* const* entries, int count, int page)
{
    gw::NodeTablePage p;
    p.page = uint8_t(page);
    // Pages count from 1, so page 2 starts at entry kEntries. Slots past count keep their default
    // entries.
    const int first = (page - 1) * gw::NodeTablePage::kEntries;
    for (int i = 0; i < gw::NodeTablePage::kEntries && first + i < count; ++i)
        p.entries[size_t(i)] = NodeTableEntryOf(*entries[first + i]);
    Bytes f = p.Frame();
    // The second dialect changes byte 2, so the sum at byte 229 is recomputed over bytes 0-228.
    if (dialect == Dialect::Second) {
        f[2] = 0xE3;
        f[229] = Sum8(f.data(), 229);
    }
    return f;
}

namespace {

// The start both settings frames share: command, length, 0, IP assignment, address, mask and
// gateway; zeros to its size, with the Modbus port 502 at bytes 34-35.
Bytes settingsFrame(uint8_t command, size_t size, const tagModbusTCP& m)
{
    Bytes f(size, 0);
    f[0] = command;
    // The length counts the bytes after command and length, so a 54-byte frame carries 51. Byte 3
    // stays 0.
    gw::PutBe16(&f[1], unsigned(size - 3));
    f[4] = assignmentByte(m.ipAssignment);
    putAddress(&f[5], m.ipAddress);
    putAddress(&f[9], m.subnetMask);
    putAddress(&f[13], m.gateway);
    gw::PutBe16(&f[34], 502);
    return f;
}

}  // namespace

Bytes BuildModbusTcpFrame(const tagModbusTCP& m, bool slaveRoleForm)
{
    Bytes f = settingsFrame(GWCMD_WRITE_MODBUS_TCP, 54, m);
    // Only the slave-role form carries the DNS addresses, byte 31 set to 1 and a sum. Otherwise
    // those bytes stay 0.
    if (slaveRoleForm) {
        putAddress(&f[17], m.dns1);
        putAddress(&f[21], m.dns2);
        f[31] = 1;
    }
    if (slaveRoleForm)
        f[52] = Sum8(f.data(), 52);
    return f;
}

Bytes BuildSlaveModeFrame(const tagModbusTCP& m, const tagDeviceNetSlave& s)
{
    Bytes f = settingsFrame(GWCMD_WRITE_SLAVE_MODE, 64, m);
    // Any rate other than "500k" or "250k" is sent as code 3.
    f[28] = s.baudRate == "500k" ? 1 : s.baudRate == "250k" ? 2 : 3;
    gw::PutBe16(&f[29], unsigned(DecimalOf(s.nodeAddress)));
    f[31] = s.slaveMode == 1 ? 1 : 0;
    gw::PutBe16(&f[36], unsigned(DecimalOf(s.inputBytes)));
    gw::PutBe16(&f[38], unsigned(DecimalOf(s.outputBytes)));
    f[62] = Sum8(f.data(), 62);
    return f;
}

StatusReply ReadStatusReply(const Bytes& r, uint8_t command)
{
    if (r.size() < 4)
        return StatusReply::Bad;
    // A refusal is recognised before the command and status checks, so a refused reply is reported
    // as such even when its command byte differs.
    if (r[3] == kStatusRefused)
        return StatusReply::Refused;
    if (r[0] != command || r[2] != 0x02 || r[3] != 0x00)
        return StatusReply::Bad;
    // A sum byte is optional: a reply of 4 bytes, or one whose byte 4 is 0, is accepted without
    // it.
    if (r.size() >= 5 && r[4] != 0 && r[4] != Sum8(r.data(), 4))
        return StatusReply::Bad;
    return StatusReply::Accepted;
}

std::optional<ModeReply> ReadModeReply(const Bytes& r, uint8_t command)
{
    if (r.size() < kModeReplyNeed || r[0] != command)
        return std::nullopt;
    ModeReply m;
    m.ipAssignment = r[4];
    m.addresses = FiveAddressesAt(&r[5]);
    m.baudCode = r[28];
    m.nodeAddress = gw::Be16(&r[29]);
    m.role = r[31];
    m.inputSize = gw::Be16(&r[36]);
    m.outputSize = gw::Be16(&r[38]);
    return m;
}

std::optional<uint8_t> ReadModeRole(const Bytes& r)
{
    if (r.size() < kModeRoleNeed || r[0] != GWCMD_MODE_QUERY)
        return std::nullopt;
    return r[31];
}

std::optional<UploadedScanner> ReadUploadedScanner(const Bytes& r)
{
    if (r.size() < kScannerReplyNeed || r[0] != GWCMD_READ_SCANNER)
        return std::nullopt;
    return ScannerSettingsAt(&r[3]);
}

UploadedScanner ScannerSettingsAt(const uint8_t* p)
{
    // Byte 5 of the block is not taken. From a browse report this block starts at body byte 11.
    return UploadedScanner{p[0], p[1], p[2], p[3], p[4], p[6], p[7]};
}

void TakeScannerSettings(const UploadedScanner& s, tagDeviceNet* d)
{
    d->valid = 1;
    d->protocol = "DeviceNet";
    d->baudRate = s.baudRate;
    d->scanPeriod = std::to_string(s.scanPeriod);
    d->explicitPacketTimeout = std::to_string(s.explicitTimeout);
    d->inputClearTime = std::to_string(s.inputTimeoutClear);
    d->nodeAddress = std::to_string(s.nodeAddress);
    d->inputHold = s.commandResends == 0 ? 1 : 0;
    d->commandResends = s.commandResends == 0 ? "3" : std::to_string(s.commandResends);
}

void FillUploadedEntry(tagSCANNODEINFO* e, const uint8_t* t)
{
    using M = MakerDeviceNetIdentity;
    *e = tagSCANNODEINFO{};
    e->identity.vendorId = M::kVendorId;
    e->identity.deviceType = M::kGatewayDeviceType;
    e->identity.productCode = M::kGenericSlaveProductCode;
    e->identity.majorRevision = M::kGenericSlaveMajor;
    e->identity.minorRevision = M::kGenericSlaveMinor;
    for (IoConnection& c : e->connections)
        c.table = 1;
    e->heartbeatRate = 250;
    e->sendRate = 1000;
    e->responseAllowed = 1;
    e->responseTimeout = 16;
    e->inhibitTime = 1;
    e->macId = t[0];
    static const int kConnections[4] = {kPollInput, kPollOutput, kCosInput, kCosOutput};
    for (int i = 0; i < 4; ++i) {
        IoConnection& c = e->connections[kConnections[i]];
        // The uploaded entry holds the MAC at t[0], then four 3-byte records of length and
        // big-endian start in poll-input, poll-output, COS-input, COS-output order. Its exchange
        // bits are at t[13].
        c.length = t[1 + 3 * i];
        c.start = gw::Be16(t + 2 + 3 * i);
        // Code 3 has no meaning here and is read as 0, no exchange.
        const int code = (t[13] >> (6 - 2 * i)) & 3;
        c.byteExchange = code == 3 ? 0 : code;
        c.mapped = c.length != 0 ? 1 : 0;
    }
    e->pollAllowed = e->connections[kPollInput].length != 0 || e->connections[kPollOutput].length != 0;
    e->cosAllowed = e->connections[kCosInput].length != 0 || e->connections[kCosOutput].length != 0;
}

}  // namespace quenlo
