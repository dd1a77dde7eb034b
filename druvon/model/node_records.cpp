/*
 * Reads and writes the network-file record of a slave node and of the master with its scan list,
 * and tests a node's hit rectangle against points and bands. Writing always emits the newest form.
 * Reading follows the file version: below 1000 the PROFINET and DeviceNet blocks get defaults and
 * scan entries arrive in the 232-byte legacy form, which is converted; below 2000 the Modbus and
 * adapter blocks are not read. The archive carries no field tags, so every reader must take fields
 * in exactly the order its writer puts them. Values the network cannot hold are rejected by
 * throwing plat::ArchiveError.
 */
#include "node_records.h"

#include "platform/core/archive.h"

#include <QByteArray>

#include <bit>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace {

// Highest start, bit offset or length a connection may have, since the gateway carries these in
// 16-bit fields.
constexpr int32_t kConnectionFieldLimit = 0xFFFF;
constexpr int32_t kScanEntryFormVersion = 1000;  // files from this version on hold 304-byte entries
constexpr int32_t kModbusFormVersion = 2000;     // and from this one the Modbus TCP and adapter blocks

// The text goes out as its raw 8-bit bytes with no conversion of encoding; fromRawData does not
// copy, so s must stay alive for the call.
void WriteText(plat::ArchiveWriter& ar, const std::string& s)
{
    ar.writeString(QByteArray::fromRawData(s.data(), qsizetype(s.size())));
}

std::string ReadText(plat::ArchiveReader& ar)
{
    return ar.readString().toStdString();
}

// The object's bytes go out exactly as they lie in memory, padding included, so Raw's layout is
// the file format: reordering or resizing a field changes every file.
template <typename Raw>
    requires std::is_trivially_copyable_v<Raw>
void WriteRaw(plat::ArchiveWriter& ar, const Raw& raw)
{
    ar.writeBytes(reinterpret_cast<const char*>(&raw), qsizetype(sizeof raw));
}

// Overwrites every byte of raw and checks nothing; callers validate afterwards, as the master's
// reader does with IsSaneScanEntry.
template <typename Raw>
    requires std::is_trivially_copyable_v<Raw>
void ReadRaw(plat::ArchiveReader& ar, Raw& raw)
{
    ar.readBytes(reinterpret_cast<char*>(&raw), qsizetype(sizeof raw));
}

// Records and tables lie in the file as they lie in the memory of a little-endian machine.
static_assert(std::endian::native == std::endian::little, "raw records are little-endian");

// The whole table is written whatever the counts say, so each call adds kEntries four-byte ints.
void WriteInts(plat::ArchiveWriter& ar, const std::array<int32_t, ProfinetBlockTable::kEntries>& a)
{
    ar.writeBytes(reinterpret_cast<const char*>(a.data()), qsizetype(sizeof a));
}

void ReadInts(plat::ArchiveReader& ar, std::array<int32_t, ProfinetBlockTable::kEntries>& a)
{
    ar.readBytes(reinterpret_cast<char*>(a.data()), qsizetype(sizeof a));
}

// Order: the three ints, the seven texts, the four block tables, the two counts, the has-blocks
// byte, the two edit indexes, the slot module types and the slot count; ReadProfinet takes them in
// the same order.
void WriteProfinet(plat::ArchiveWriter& ar, const tagPROFIBUS& p)
{
    ar.writeInt32(p.valid);
    ar.writeInt32(p.spare);
    ar.writeInt32(p.ipAssignment);
    for (const std::string* s : {&p.ipAddress, &p.subnetMask, &p.gateway, &p.dns1, &p.dns2, &p.inputBytes,
                                 &p.outputBytes})
        WriteText(ar, *s);
    const ProfinetBlockTable& t = p.blocks;
    WriteInts(ar, t.InputBlockBase);
    WriteInts(ar, t.InputBlockBytes);
    WriteInts(ar, t.OutputBlockBase);
    WriteInts(ar, t.OutputBlockBytes);
    ar.writeInt32(t.nInputBlockCount);
    ar.writeInt32(t.nOutputBlockCount);
    // The flag is narrowed to 0 or 1; on reading, the byte is stored as it comes.
    ar.writeByte(t.bHasBlocks != 0 ? 1 : 0);
    ar.writeInt32(t.nEditInputBlock);
    ar.writeInt32(t.nEditOutputBlock);
    WriteInts(ar, t.SlotModuleType);
    ar.writeInt32(t.nSlotCount);
}

void ReadProfinet(plat::ArchiveReader& ar, tagPROFIBUS& p)
{
    p.valid = ar.readInt32();
    p.spare = ar.readInt32();
    p.ipAssignment = ar.readInt32();
    for (std::string* s : {&p.ipAddress, &p.subnetMask, &p.gateway, &p.dns1, &p.dns2, &p.inputBytes, &p.outputBytes})
        *s = ReadText(ar);
    ProfinetBlockTable& t = p.blocks;
    ReadInts(ar, t.InputBlockBase);
    ReadInts(ar, t.InputBlockBytes);
    ReadInts(ar, t.OutputBlockBase);
    ReadInts(ar, t.OutputBlockBytes);
    // Only the three counts go through readCount with the table size as its limit; the other ints
    // are taken as stored.
    t.nInputBlockCount = ar.readCount(ProfinetBlockTable::kEntries, "input block count");
    t.nOutputBlockCount = ar.readCount(ProfinetBlockTable::kEntries, "output block count");
    t.bHasBlocks = ar.readByte();
    t.nEditInputBlock = ar.readInt32();
    t.nEditOutputBlock = ar.readInt32();
    ReadInts(ar, t.SlotModuleType);
    t.nSlotCount = ar.readCount(ProfinetBlockTable::kEntries, "slot count");
}

// Order: valid, protocol text, baud rate, four texts, input hold, command resends; ReadDeviceNet
// mirrors it.
void WriteDeviceNet(plat::ArchiveWriter& ar, const tagDeviceNet& d)
{
    ar.writeInt32(d.valid);
    WriteText(ar, d.protocol);
    ar.writeInt32(d.baudRate);
    for (const std::string* s : {&d.nodeAddress, &d.explicitPacketTimeout, &d.inputClearTime, &d.scanPeriod})
        WriteText(ar, *s);
    ar.writeInt32(d.inputHold);
    WriteText(ar, d.commandResends);
}

void ReadDeviceNet(plat::ArchiveReader& ar, tagDeviceNet& d)
{
    d.valid = ar.readInt32();
    d.protocol = ReadText(ar);
    d.baudRate = ar.readInt32();
    for (std::string* s : {&d.nodeAddress, &d.explicitPacketTimeout, &d.inputClearTime, &d.scanPeriod})
        *s = ReadText(ar);
    d.inputHold = ar.readInt32();
    d.commandResends = ReadText(ar);
}

// Order: the three ints, then eight texts ending with port, unit-id check and unit id.
void WriteModbus(plat::ArchiveWriter& ar, const tagModbusTCP& m)
{
    ar.writeInt32(m.valid);
    ar.writeInt32(m.spare);
    ar.writeInt32(m.ipAssignment);
    for (const std::string* s : {&m.ipAddress, &m.subnetMask, &m.gateway, &m.dns1, &m.dns2, &m.port, &m.unitIdCheck,
                                 &m.unitId})
        WriteText(ar, *s);
}

void ReadModbus(plat::ArchiveReader& ar, tagModbusTCP& m)
{
    m.valid = ar.readInt32();
    m.spare = ar.readInt32();
    m.ipAssignment = ar.readInt32();
    for (std::string* s : {&m.ipAddress, &m.subnetMask, &m.gateway, &m.dns1, &m.dns2, &m.port, &m.unitIdCheck, &m.unitId})
        *s = ReadText(ar);
}

// Order: the two ints, then node address, baud rate, input bytes and output bytes as texts.
void WriteAdapter(plat::ArchiveWriter& ar, const tagDeviceNetSlave& a)
{
    ar.writeInt32(a.valid);
    ar.writeInt32(a.slaveMode);
    for (const std::string* s : {&a.nodeAddress, &a.baudRate, &a.inputBytes, &a.outputBytes})
        WriteText(ar, *s);
}

void ReadAdapter(plat::ArchiveReader& ar, tagDeviceNetSlave& a)
{
    a.valid = ar.readInt32();
    a.slaveMode = ar.readInt32();
    for (std::string* s : {&a.nodeAddress, &a.baudRate, &a.inputBytes, &a.outputBytes})
        *s = ReadText(ar);
}

// Every rejection is thrown with the BadCount kind, whatever the field at fault; only the text
// tells them apart.
[[noreturn]] void Refuse(const char* what)
{
    throw plat::ArchiveError(plat::ArchiveError::Kind::BadCount, what);
}

}  // namespace

// Texts are assigned as std::string values ("..."s): the same through a char pointer trips a
// false -Wrestrict of GCC 12 in optimised builds.
using namespace std::string_literals;

// valid is set to 1, so a later PrepareProfinetRecord on the same record leaves it as it is.
void SetProfinetDefaults(tagPROFIBUS& p)
{
    p.valid = 1;
    p.spare = 0;
    p.ipAssignment = 0;
    p.ipAddress = "192.168.0.10"s;
    p.subnetMask = "255.255.255.0"s;
    p.gateway = "192.168.0.1"s;
    p.dns1 = "0.0.0.0"s;
    p.dns2 = "0.0.0.0"s;
    p.inputBytes = "0"s;
    p.outputBytes = "0"s;
    // The table is reset first, then the slot count is raised to 1, giving one slot and no blocks.
    p.blocks = ProfinetBlockTable();
    p.blocks.bHasBlocks = 0;
    p.blocks.nEditInputBlock = 0;
    p.blocks.nEditOutputBlock = 0;
    p.blocks.nSlotCount = 1;
}

bool PrepareProfinetRecord(tagPROFIBUS& p)
{
    // Any non-zero valid, negative included, counts as a record that already holds settings.
    if (p.valid != 0)
        return false;
    SetProfinetDefaults(p);
    return true;
}

void SetDeviceNetDefaults(tagDeviceNet& d, int macId)
{
    d.valid = 1;
    d.protocol = "DeviceNet"s;
    d.baudRate = 1;
    // The node address text follows the MAC id: macId 5 gives "5".
    d.nodeAddress = std::to_string(macId);
    d.explicitPacketTimeout = "250"s;
    d.inputClearTime = "20"s;
    d.scanPeriod = "5"s;
    d.inputHold = 0;
    d.commandResends = "3"s;
}

bool IsSaneConnection(const IoConnection& c)
{
    const auto inField = [](int32_t v) { return v >= 0 && v <= kConnectionFieldLimit; };
    // Only table, start, bit offset and length are checked; start 70000 or table 2 fails, while
    // the mapped, byte-exchange and marked fields pass whatever they hold.
    return (c.table == 0 || c.table == 1) && inField(c.start) && inField(c.bitOffset) && inField(c.length);
}

bool IsSaneScanEntry(const tagSCANNODEINFO& entry)
{
    // Flags, polling cycle and identity of the entry are not checked, only the MAC id and each
    // connection.
    if (!IsMacId(entry.macId))
        return false;
    for (const IoConnection& c : entry.connections)
        if (!IsSaneConnection(c))
            return false;
    return true;
}

bool IsSaneBlockTable(const ProfinetBlockTable& t)
{
    // A count may equal kEntries, a full table; only negatives and larger values fail.
    const auto inTable = [](int32_t v) { return v >= 0 && v <= ProfinetBlockTable::kEntries; };
    return inTable(t.nInputBlockCount) && inTable(t.nOutputBlockCount) && inTable(t.nSlotCount);
}

int CConfigNode::Serialize(plat::ArchiveWriter& ar, bool selectionOnly) const
{
    // With selectionOnly the owning master's MAC id is left out, and the reader must be called
    // with the same flag.
    if (!selectionOnly)
        ar.writeInt32(ownerMaster);
    WriteText(ar, name);
    WriteText(ar, description);
    ar.writeInt32(macId);
    // The library identity is written for the file's reader, but this class's reader skips it.
    if (libraryDevice != nullptr) {
        const NodeIdentity& id = libraryDevice->identity;
        for (int32_t v : {id.vendorId, id.deviceType, id.productCode, id.majorRevision, id.minorRevision})
            ar.writeInt32(v);
    } else {
        // Five -1 placeholders keep the record the same length when the node has no library
        // device.
        for (int k = 0; k < 5; ++k)
            ar.writeInt32(-1);
    }
    WriteRaw(ar, configuredIdentity);
    WriteProfinet(ar, profinet);
    WriteDeviceNet(ar, deviceNet);
    WriteModbus(ar, modbusTcp);
    WriteAdapter(ar, deviceNetSlave);
    return 1;
}

int CConfigNode::Serialize(plat::ArchiveReader& ar, int version, bool selectionOnly)
{
    if (!selectionOnly)
        ownerMaster = ar.readInt32();
    name = ReadText(ar);
    description = ReadText(ar);
    macId = ar.readInt32();
    // The check comes after name, description and macId are stored, so a throw leaves those fields
    // already overwritten.
    if (!IsMacId(macId))
        Refuse("MAC id outside 0..63");
    for (int k = 0; k < 5; ++k)
        ar.readInt32();  // the library identity is looked up afresh
    ReadRaw(ar, configuredIdentity);
    // Files older than this have neither block; the DeviceNet defaults take their node address
    // from the macId read above.
    if (version >= kScanEntryFormVersion) {
        ReadProfinet(ar, profinet);
        ReadDeviceNet(ar, deviceNet);
    } else {
        SetProfinetDefaults(profinet);
        SetDeviceNetDefaults(deviceNet, macId);
    }
    // Below this version modbusTcp and deviceNetSlave keep whatever values the node already had.
    if (version >= kModbusFormVersion) {
        ReadModbus(ar, modbusTcp);
        ReadAdapter(ar, deviceNetSlave);
    }
    return 1;
}

int CConfigNodeMaster::Serialize(plat::ArchiveWriter& ar, bool selectionOnly) const
{
    CConfigNode::Serialize(ar, selectionOnly);
    // A selection-only record stops after the base record: the scan list is not written.
    if (selectionOnly)
        return 1;
    // All 64 slots are written in MAC order: one mark byte each, followed by the raw entry when
    // the mark is 1.
    for (const auto& entry : scanList) {
        ar.writeByte(entry ? 1 : 0);
        if (entry)
            WriteRaw(ar, *entry);
    }
    return 1;
}

int CConfigNodeMaster::Serialize(plat::ArchiveReader& ar, int version, bool selectionOnly)
{
    CConfigNode::Serialize(ar, version, selectionOnly);
    if (selectionOnly)
        return 1;
    for (auto& slot : scanList) {
        const uint8_t present = ar.readByte();
        // Marks other than 0 and 1 mean the stream is out of step, so the read stops here rather
        // than misreading what follows.
        if (present > 1)
            Refuse("scan-list slot mark other than 0 or 1");
        if (present == 0) {
            slot.reset();
            continue;
        }
        // The entry is built apart and moved in only after it passes the check, so a throw leaves
        // this slot's old entry in place; earlier slots are already replaced.
        auto entry = std::make_unique<tagSCANNODEINFO>();
        if (version >= kScanEntryFormVersion) {
            ReadRaw(ar, *entry);
        } else {
            // Older files hold the 232-byte legacy entry, which is converted to the current form
            // before the check.
            LegacyScanNodeInfo legacy;
            ReadRaw(ar, legacy);
            ConvertLegacyEntry(*entry, legacy);
        }
        if (!IsSaneScanEntry(*entry))
            Refuse("scan-list entry with a MAC id, table, start or length the network cannot hold");
        slot = std::move(entry);
    }
    return 1;
}

int CConfigNodeMaster::ConvertLegacyEntry(tagSCANNODEINFO& entry, const LegacyScanNodeInfo& legacy)
{
    // The entry is reset first, so any field the legacy form lacks starts from its default.
    entry = tagSCANNODEINFO();
    entry.macId = legacy.macId;
    entry.identity = legacy.identity;
    for (int k = 0; k < kIoConnectionCount; ++k) {
        const LegacyIoConnection& from = legacy.connections[k];
        IoConnection& to = entry.connections[k];
        to.mapped = from.mapped;
        to.start = from.start;
        // The legacy form has no bit offset or byte exchange, so both become 0.
        to.bitOffset = 0;
        to.length = from.length;
        to.table = from.table;
        to.byteExchange = 0;
        to.marked = from.marked;
    }
    entry.strobeAllowed = legacy.strobeAllowed;
    entry.pollAllowed = legacy.pollAllowed;
    entry.cosAllowed = legacy.cosAllowed;
    entry.strobeUsesOutputBit = legacy.strobeUsesOutputBit;
    entry.pollingCycle = legacy.pollingCycle;
    // The legacy words must fill exactly the tail of the current entry from changeOfState to its
    // end; if either layout changes size, compilation fails here.
    static_assert(sizeof legacy.words == sizeof(tagSCANNODEINFO) - offsetof(tagSCANNODEINFO, changeOfState));
    std::memcpy(reinterpret_cast<char*>(&entry) + offsetof(tagSCANNODEINFO, changeOfState), legacy.words,
                sizeof legacy.words);
    return 1;
}

DiagramRect CConfigNode::HitRect() const
{
    // Side 0 (above the bus) extends the rectangle upward, side 1 downward: cell {100,50,140,90}
    // gives {94,44,144,86} on side 0 and {94,56,144,94} on side 1.
    if (side == 0)
        return {cell.left - 6, cell.top - 6, cell.right + 4, cell.bottom - 4};
    return {cell.left - 6, cell.top + 6, cell.right + 4, cell.bottom + 4};
}

namespace {

// The hit rectangle in device pixels: every edge scaled, truncated as the view's pixels are.
DiagramRect Scaled(const DiagramRect& r, double scale)
{
    // Truncation goes toward zero: at scale 1.5, 94 gives 141 and -7 gives -10.
    const auto s = [scale](int v) { return int(std::trunc(v * scale)); };
    return {s(r.left), s(r.top), s(r.right), s(r.bottom)};
}

}  // namespace

int CConfigNode::HitTest(QPoint point, double scale) const
{
    // Right and bottom are exclusive, so a point on the scaled right edge misses.
    return Scaled(HitRect(), scale).contains(point) ? 1 : 0;
}

int CConfigNode::IntersectsRect(const DiagramRect& band, double scale) const
{
    const DiagramRect r = Scaled(HitRect(), scale);
    // Only the corners are tested: a band crossing the node without holding a corner gives 0. With
    // the node at {94,44,144,86}, band {0,0,100,50} holds (94,44) and gives 1.
    for (QPoint corner : {QPoint(r.left, r.top), QPoint(r.right, r.top), QPoint(r.left, r.bottom),
                          QPoint(r.right, r.bottom)})
        if (band.contains(corner))
            return 1;
    return 0;
}
