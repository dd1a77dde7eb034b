// The nodes of Druvon's network: a slave node (CConfigNode) and the master gateway
// (CConfigNodeMaster) with its scan list, their record in the network file, and what one node
// does for the diagram: its hit rectangle, its hit tests and (in the full build) its drawing.
#pragma once

#include "druvon/library/library_records.h"
#include "platform/core/texts.h"
#include "records/gateway_settings.h"
#include "records/scan_list_records.h"

#include <QPoint>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class CEDSLibManager;
class QPainter;
struct DiagramImages;

namespace plat {
class ArchiveReader;
class ArchiveWriter;
}  // namespace plat

inline constexpr int kMacSlots = 64;  // MAC ids 0..63

inline bool IsMacId(long long mac)
{
    return mac >= 0 && mac < kMacSlots;
}

inline constexpr char kNoProductName[] = "No Product Name";
inline constexpr char kNoCatalogName[] = "No Catalog Name";

// Texts of the records are raw 8-bit bytes; these give them for showing, decoded as every other
// window of the program decodes them.
inline QString ShownText(const std::string& raw)
{
    return plat::FromRaw(raw);
}
inline QString ShownText(const char (&field)[40])
{
    return plat::FromRaw(QByteArray(field, qsizetype(qstrnlen(field, sizeof field))));
}

enum NodeType : uint8_t {
    kNodeSlave = 0,
    kNodeMaster = 1,
};

// A rectangle as the diagram keeps it: right and bottom lie just outside.
struct DiagramRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    bool contains(QPoint p) const { return p.x() >= left && p.x() < right && p.y() >= top && p.y() < bottom; }
    bool operator==(const DiagramRect&) const = default;
};

class CConfigNode;
using MacIndex = std::array<CConfigNode*, kMacSlots>;

class CConfigNode {
public:
    CConfigNode() = default;
    virtual ~CConfigNode() = default;
    CConfigNode(const CConfigNode&) = delete;
    CConfigNode& operator=(const CConfigNode&) = delete;

    // The node's record in the network file and in clipboard data (the type byte before it is
    // the manager's). Writing always gives the current form; reading takes the form of the given
    // file version. A record the network cannot hold throws plat::ArchiveError. Both return 1.
    virtual int Serialize(plat::ArchiveWriter& ar, bool selectionOnly) const;
    virtual int Serialize(plat::ArchiveReader& ar, int version, bool selectionOnly);

    bool IsMaster() const { return type == kNodeMaster; }

    // Fills the I/O part of a scan-list entry, whose MAC id and identity the caller set, from the
    // EDS file of the node's library device: 1 done; 0 without a library device, or when the file
    // is empty or cannot be parsed (nothing is told: the caller fills the entry itself); -1 when
    // the file cannot be read (*fileError says why, for the caller's message).
    int BuildScanEntryFromEds(tagSCANNODEINFO* entry, const CEDSLibManager& library,
                              QString* fileError = nullptr) const;

    // Drawing (full build only): stores cell and side, then draws the node in its cell.
    void Draw(QPainter& painter, const DiagramRect& cellRect, int drawSide, bool showOnlineMarks,
              const DiagramImages& images);
    // The rectangle that a click must hit, at 96 dpi, from the cell and side of the last layout.
    DiagramRect HitRect() const;
    // 1 when the point (device pixels of the document) lies on the node at the display scale.
    int HitTest(QPoint point, double scale) const;
    // 1 when a corner of the node's hit rectangle at the display scale lies inside the band.
    int IntersectsRect(const DiagramRect& band, double scale) const;

    int16_t side = 0;  // 0 above its bus run, 1 below (written by the layout)
    int selected = 0;
    DiagramRect cell;  // written by the layout
    MacIndex* macIndex = nullptr;  // the owning manager's index, set by the factory
    const LibraryDevice* libraryDevice = nullptr;  // null: not in the library
    std::string name;
    std::string description;
    int32_t macId = 0;
    int seenOnline = 0;
    int identityMatches = 0;
    uint8_t type = kNodeSlave;  // always the node's class: 0 CConfigNode, 1 CConfigNodeMaster
    int32_t ownerMaster = -1;   // MAC id of the master whose scan list holds the node; -1 none
    tagPROFIBUS profinet;
    tagDeviceNet deviceNet;
    tagModbusTCP modbusTcp;
    tagDeviceNetSlave deviceNetSlave;
    NodeIdentity configuredIdentity;
    NodeIdentity scannedIdentity;
};

// A scan-list entry as files older than version 1000 hold it (232 bytes); only read, converted
// at once.
struct LegacyIoConnection {
    uint8_t mapped = 0;
    uint8_t pad0[3] = {};
    int32_t start = 0;
    int32_t length = 0;
    uint8_t table = 0;
    uint8_t marked = 0;
    uint8_t pad1[2] = {};
};
static_assert(sizeof(LegacyIoConnection) == 16, "legacy connection is stored raw");

struct LegacyScanNodeInfo {
    int32_t macId = 0;
    NodeIdentity identity;
    LegacyIoConnection connections[kIoConnectionCount];
    uint8_t strobeAllowed = 0;
    uint8_t pollAllowed = 0;
    uint8_t cosAllowed = 0;
    uint8_t strobeUsesOutputBit = 0;
    uint16_t pollingCycle = 0;
    uint8_t pad0[2] = {};
    uint32_t words[6] = {};  // become offsets 280 to 300 of the current entry
};
static_assert(sizeof(LegacyScanNodeInfo) == 232, "legacy entry is stored raw");

class CConfigNodeMaster : public CConfigNode {
public:
    CConfigNodeMaster() { type = kNodeMaster; }
    ~CConfigNodeMaster() override = default;

    int Serialize(plat::ArchiveWriter& ar, bool selectionOnly) const override;
    int Serialize(plat::ArchiveReader& ar, int version, bool selectionOnly) override;

    // Builds a current entry from a legacy one; returns 1.
    static int ConvertLegacyEntry(tagSCANNODEINFO& entry, const LegacyScanNodeInfo& legacy);

    // Entry per MAC id; null = not scanned. The master owns its entries.
    std::array<std::unique_ptr<tagSCANNODEINFO>, kMacSlots> scanList;
    uint8_t tableUnit = 2;
    int inputTable0Size = 64;
    int inputTable1Size = 512;
    int outputTable0Size = 64;
    int outputTable1Size = 512;
    int inputReservedStart = 0;
    int inputReservedLength = 2;
    int outputReservedStart = 0;
    int outputReservedLength = 2;
    int inputAlignment = 1;
    int inputSkipUselessData = 0;
    int outputAlignment = 1;
    int outputSkipUselessData = 0;
    int interruptScanDelay = 10;
    int pollRatio = 1;  // foreground to background poll ratio
};

// Values of blocks that a file older than version 1000 does not hold.
void SetProfinetDefaults(tagPROFIBUS& block);
// What the PROFINET property page does each time it is shown for a node: a record that holds no
// settings yet (valid 0) gets SetProfinetDefaults. True when it did; a record with settings is
// left as it is.
bool PrepareProfinetRecord(tagPROFIBUS& block);
void SetDeviceNetDefaults(tagDeviceNet& block, int macId);

// What the network holds of a connection and of an entry: a table 0 or 1, and start, bit offset
// and length that the gateway's 16-bit fields can carry. Anything else is damage.
bool IsSaneConnection(const IoConnection& c);
bool IsSaneScanEntry(const tagSCANNODEINFO& entry);
// Block counts and slot count within the 512-entry tables.
bool IsSaneBlockTable(const ProfinetBlockTable& t);
