// The device selection: the gateways the last DCP search listed, the user's pick among them, the
// adapter and MAC that unicast DCP requests go to, the record of a temporary station name, and
// what the last UDP information query learned of the picked gateway. One object that a program
// owns and hands to its search dialog, its assignment dialog and its transfers; used on the
// program's user-interface thread only (the search's capture threads hand their finds over).
#pragma once

#include "gateway/dcp_search.h"
#include "gateway/device_query.h"
#include "platform/net/net_adapters.h"

#include <array>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace gw {

inline constexpr int kMaxFoundDevices = 100;   // rows of one search; further answers are ignored
inline constexpr int kStationNameSlots = 300;  // names kept for the uniqueness test
inline constexpr int kAdapterSlots = 256;

// One row of the search's list.
struct ListedDevice {
    plat::MacAddress mac{};
    std::string adapter;          // capture adapter it answered on
    std::string ip, mask, gateway;  // its IP parameters as found
};

// What one temporary naming changed on one device, so that the restores write back exactly that,
// to exactly that device. A new temporary naming replaces it; a name assigned by the user to the
// same device drops it.
struct TemporaryNameRecord {
    bool active = false;       // a temporary naming addressed this device
    bool nameChanged = false;  // its Set NameOfStation went out and was not refused
    plat::MacAddress mac{};
    std::string adapter;
    std::string originalName;
    std::string temporaryName;
    std::string ip, mask, gateway;  // the device's IP parameters when the search found it
};

// Lists the Ethernet adapters: fills the list, or returns false with the capture library's error.
using AdapterLister = std::function<bool(std::vector<plat::NetAdapter>*, std::string*)>;

class DeviceSelection {
public:
    DeviceSelection();

    // ---- Device tables of the last search (rows 0 .. foundDevices - 1) ----
    int foundDevices = 0;
    std::array<ListedDevice, kMaxFoundDevices> listed;
    // Station names by row; the names of earlier searches stay for the uniqueness test.
    std::array<std::string, kStationNameSlots> stationNames;
    // Capture adapters by name, as last listed; entries beyond the list are empty.
    std::array<std::string, kAdapterSlots> adapterNames;

    // ---- The pick ----
    int selectedDevice = -1;  // clicked row, -1 for none
    int returnRow = 0;        // row clicked in return mode
    // The return-mode pick: the address a transfer connects to, and the row's other texts.
    std::string deviceIp, deviceMask, deviceGateway, deviceMac;
    // Any pick: the addresses an upload keeps in the configuration.
    std::string pickedIp, pickedMask, pickedGateway;
    std::array<uint8_t, 6> browsedMac{};  // the plain-mode pick
    plat::MacAddress targetMac{};         // destination of unicast DCP requests
    std::string sendAdapter;              // the adapter they go out on

    // ---- Temporary station name ----
    std::string originalStationName;  // the device's name saved by the last temporary naming
    int nameRetry = 0;
    TemporaryNameRecord temporaryName;

    // ---- What the last UDP information query learned ----
    DeviceModeResult lastQuery;    // its status (and, with Ok, its values)
    uint8_t deviceScannerMode = 0;  // of the last query that got a reply; 0 until one did
    int firmwareMajor = 0;

    // Lists the adapters for a search or the assignment dialog and puts their names into
    // adapterNames (emptied first); false with the error text when the listing fails.
    bool LoadAdapters(std::vector<plat::NetAdapter>* adapters, std::string* error);
    // Tests put another lister in place of the capture library's; empty: the capture library.
    AdapterLister adapterLister;

    // Empties the rows of a new search (the names of earlier searches stay).
    void BeginDeviceTable();
    // Appends one found device; returns its row, or -1 when the table is full.
    int RecordFoundDevice(const dcp::FoundDevice& device);
    // The row when it is one of the last search, else -1.
    int ValidRow(int row) const;

    // Records a query's result: its status always, the mode and firmware only from a reply.
    void TakeQuery(const DeviceModeResult& result);

    // A temporary name for the device whose station name is deviceName, wherever it was listed,
    // unique among stationNames; saves deviceName in originalStationName and the redraws in
    // nameRetry. fallbackBase: see MakeTemporaryStationName.
    std::string MakeUniqueStationNameFor(const std::string& deviceName, const std::string& fallbackBase);

private:
    std::mt19937 m_random;
};

// A temporary station name for a device called deviceName: a base of at most 12 characters ending
// in "-" (the device's name up to its last "-", plus "-"; fallbackBase + "-" when the name is longer
// than 11 characters, empty, not made of letters, digits and "-", or would give a base starting
// with "-"), then eight characters of a-z and 0-9, letters twice as likely as digits. Redrawn while
// taken() says the name is in use, at most 200 times (*retries counts the redraws). draw gives
// uniformly spread 32-bit numbers.
std::string MakeTemporaryStationName(const std::string& deviceName, const std::string& fallbackBase,
                                     const std::function<bool(const std::string&)>& taken,
                                     const std::function<uint32_t()>& draw, int* retries);

// A character a station name may hold: A-Z, a-z, 0-9 and "-".
bool IsStationNameCharacter(unsigned ch);

// The adapter's own addresses (source of every frame sent on it); false when it is not an
// Ethernet adapter of this machine any more or has no hardware address.
bool LocalAddressOf(const std::string& adapter, plat::NetAdapter* out);

}  // namespace gw
