// The device-selection state that the search dialog leaves behind for the transfers, the
// device-information dialog and the station-name operations, and the plain rules around it:
// recording a found device, the temporary station name, the station-name rules and the search for
// a free address in a subnet. Process-wide values of the user-interface thread; no widget here.
#pragma once

#include "gateway/dcp_search.h"
#include "platform/net_adapters.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace gw {

inline constexpr int kMaxFoundDevices = 100;   // rows of one search; further answers are ignored
inline constexpr int kStationNameSlots = 300;  // names kept for the uniqueness test
inline constexpr int kAdapterSlots = 256;

// ---- Device tables of the last search (rows 0 .. g_nFoundDevices-1) ----
extern int g_nFoundDevices;
extern std::array<plat::MacAddress, kMaxFoundDevices> g_aDeviceMac;
extern std::array<QByteArray, kStationNameSlots> g_aDeviceStationName;  // earlier searches' names stay
extern std::array<std::string, kAdapterSlots> g_aDeviceAdapter;         // adapter each device answered on
extern std::array<QByteArray, kMaxFoundDevices> g_aDeviceIp;             // the row's IP parameters as found
extern std::array<QByteArray, kMaxFoundDevices> g_aDeviceMask;
extern std::array<QByteArray, kMaxFoundDevices> g_aDeviceGateway;
// Capture adapters by name, as last listed; entries beyond the list are empty.
extern std::array<std::string, kAdapterSlots> g_aAdapterName;

// ---- The pick ----
extern int g_nSelectedDevice;  // clicked row, -1 for none
extern int g_nReturnRow;       // row clicked in return mode
extern QByteArray g_strDeviceIP, g_strDeviceMask, g_strDeviceGateway, g_strDeviceMac;  // return-mode pick
extern QByteArray g_strPickedIp, g_strPickedMask, g_strPickedGateway;                  // any pick
extern std::array<int, 6> g_anBrowsedMac;  // plain-mode pick, parsed from its MAC text
extern plat::MacAddress g_abTargetMac;     // destination of unicast DCP requests
extern std::string g_strSendAdapter;       // adapter they go out on

// ---- Temporary station name ----
extern QByteArray g_strOriginalStationName;  // the device's name saved by the last temporary naming
extern int g_nNameRetry;

// What one temporary naming changed on one device, so that the restores write back exactly that,
// to exactly that device. A new temporary naming replaces it; a name assigned by the user to the
// same device drops it.
struct TemporaryNameRecord {
    bool active = false;       // a temporary naming addressed this device
    bool nameChanged = false;  // its Set NameOfStation went out and was not refused
    plat::MacAddress mac{};
    std::string adapter;
    QByteArray originalName;
    QByteArray temporaryName;
    QByteArray ip, mask, gateway;  // the device's IP parameters when the search found it
};
extern TemporaryNameRecord g_temporaryName;

// Lists the Ethernet adapters for a search or the assignment dialog and puts their names into
// g_aAdapterName (emptied first); false with the capture library's error text when the listing
// fails. Tests may put another lister in place of the capture library's.
using AdapterLister = std::function<bool(std::vector<plat::NetAdapter>*, std::string*)>;
extern AdapterLister g_adapterLister;  // empty: the capture library
bool LoadAdapters(std::vector<plat::NetAdapter>* adapters, std::string* error);

// Empties the rows of a new search (the names of earlier searches stay for the uniqueness test).
void BeginDeviceTable();
// Appends one found device; returns its row, or -1 when the table is full.
int RecordFoundDevice(const dcp::FoundDevice& device);

// ---- Rules ----

inline constexpr char kDefaultNameBase[] = "wq583";

// A temporary station name for a device called deviceName: a base of at most 12 characters ending
// in "-" (the device's name up to its last "-", plus "-"; "wq583-" when the name is longer than
// 11 characters, empty, not made of letters, digits and "-", or would give a base starting with
// "-"), then eight characters of a-z and 0-9, letters twice as likely as digits. Redrawn while
// taken() says the name is in use, at most 200 times (*retries counts the redraws). draw gives
// uniformly spread 32-bit numbers.
QByteArray MakeTemporaryStationName(const QByteArray& deviceName, const std::function<bool(const QByteArray&)>& taken,
                                    const std::function<uint32_t()>& draw, int* retries);

// The station-name rules of the assignment dialog, in their order: the string-table id of the
// first rule the name breaks (61675 empty, 61676 longer than 20, illegalId for a character other
// than A-Z a-z 0-9 "-", 61688 ending in "-"), or 0 for a valid name.
int CheckStationName(const QString& name, int illegalId = 61677);

// The next address after start (host byte order) whose last octet differs and that lies in
// start's subnet, is neither its network nor its broadcast address (except in /31 and /32 subnets,
// which have none) and for which isFree() is true. The last octet goes round once (255 wraps to
// 0); the other octets never change. Nothing when every candidate is taken.
std::optional<uint32_t> NextFreeAddress(uint32_t start, uint32_t mask, const std::function<bool(uint32_t)>& isFree,
                                        int* probes = nullptr);

// ---- DCP Set with its response ----

enum class SetOutcome {
    Confirmed,     // the device acknowledged every block without error
    Refused,       // the device answered with an error
    NotConfirmed,  // sent, but no response within the wait
    NotSent,       // the adapter could not be opened or the send failed
};
struct SetResult {
    SetOutcome outcome = SetOutcome::NotSent;
    int error = 0;  // the device's block error of a refusal
};

// How a Set that was not confirmed went, for the detail of a message: "not sent", "refused by the
// device (error N)" or "not confirmed by the device"; empty for a confirmed one.
QString SetOutcomeText(const SetResult& result);

// Sends one Set request on the adapter and waits at most waitMs for the target's Set response on
// the same handle (opened and filtered before the request leaves).
SetResult SendSetConfirmed(const std::string& adapter, const dcp::Frame& frame, const plat::MacAddress& target,
                           int waitMs = 1000);

// The adapter's own addresses (source of every frame sent on it); false when it is not an
// Ethernet adapter of this machine any more or has no hardware address.
bool LocalAddressOf(const std::string& adapter, plat::NetAdapter* out);

}  // namespace gw
