// Steps on the picked gateway by PROFINET DCP and the UDP information query, without a window:
// each takes the device selection and the host (the program's messages and questions) and returns
// how it went. The temporary station name and its restores run around a transfer or a browse;
// the assignment of IP parameters and station name runs behind the assignment dialog.
//
// Every Set request waits for the device's Set response; while it waits (and in the pauses between
// requests) the windows keep painting and timers keep firing, but user input is held back, so a
// command that starts a step must guard itself against being entered again.
#pragma once

#include "gateway/dcp_frames.h"
#include "gateway/device_query.h"
#include "gateway/device_selection.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace gw {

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

// Sends one Set request on the adapter and waits at most waitMs for the target's Set response on
// the same handle (opened and filtered before the request leaves).
SetResult SendSetConfirmed(const std::string& adapter, const dcp::Frame& frame, const plat::MacAddress& target,
                           int waitMs = 1000);

// ---- Free address ----

// The next address after start (host byte order) whose last octet differs and that lies in
// start's subnet, is neither its network nor its broadcast address (except in /31 and /32 subnets,
// which have none) and for which isFree() is true. The last octet goes round once (255 wraps to
// 0); the other octets never change. Nothing when every candidate is taken.
std::optional<uint32_t> NextFreeAddress(uint32_t start, uint32_t mask, const std::function<bool(uint32_t)>& isFree,
                                        int* probes = nullptr);

// ---- What the steps say ----

// The messages and the one question of the steps; each program shows its own text for each.
enum class StepMessage {
    NoDeviceSelected,  // no row of the last search is picked
    AdapterGone,       // the adapter the device answered on is not this machine's any more
    SendFailed,        // a request could not be sent
    NameNotSet,        // a temporary name or its restore: not sent or refused (with its Set result)
    IpNotRestored,     // the device refused its IP parameters back (with its Set result)
    IpAssigned,        // Assign Ethernet
    IpNotConfirmed,
    IpNotAssigned,     // with the Set result when the device refused
    NameAssigned,      // Assign Name
    NameNotConfirmed,
    NameNotAssigned,   // with the Set result when the device refused
    BadIpAddress,      // the assignment's IP address is no address
    AddressTaken,      // the question: another host holds the address; move on to a free one?
    NoFreeAddress,
    // The assignment's report, with the Set results of the IP parameters and of the name.
    AssignedBoth,
    AssignedNameOnly,
    AssignedIpOnly,
    AssignedNeither,
};

// The program around the steps.
class StepHost {
public:
    virtual ~StepHost() = default;
    // Shows a message; set and second are the Set results it reports, where it reports any.
    virtual void Tell(StepMessage message, const SetResult* set = nullptr, const SetResult* second = nullptr) = 0;
    // Asks a question with OK and Cancel; true for OK.
    virtual bool Ask(StepMessage question) = 0;
    // The assignment moved on to a free address (dotted text), before it sends it.
    virtual void AddressChanged(const std::string& ip) {}
    // The device confirmed these IP parameters (the texts as given, the address as moved).
    virtual void IpParametersTaken(const std::string& ip, const std::string& mask, const std::string& gateway) {}
};

struct StepOptions {
    std::string temporaryNameBase;  // the program's base of a temporary name (see MakeTemporaryStationName)
    int setWaitMs = 1000;            // wait for a Set response
    int arpWaitMs = 1000;            // wait for the answers to one ARP probe
};

// ---- The picked device ----

// What sending the picked device a DCP Get came to.
enum class GetSent { Sent, AdapterGone, SendFailed };
// Makes the listed device the target of the DCP requests that follow (the selection's sendAdapter
// and targetMac) and sends it a DCP Get from the own address of the adapter it answered on.
GetSent TargetAndSendGet(DeviceSelection& selection, const ListedDevice& device);

// ---- Temporary station name and its restores ----

// Gives the selected device (row selectedDevice) a temporary station name: Get, Identify, a pause
// of 1000 ms, Set NameOfStation. Saves the device's found name in originalStationName and what it
// changed in temporaryName. True when the requests went out and the device did not refuse.
bool AssignTemporaryStationName(DeviceSelection& selection, StepHost& host, const StepOptions& options);
// The same for a device picked earlier and kept apart from the rows (a later search may have
// listed others since): the name is built from foundName, the device's station name as the search
// found it, and every request goes to device.mac on device.adapter. The record keeps device's
// IP parameter texts for RestoreIpParameters.
bool AssignTemporaryStationName(DeviceSelection& selection, StepHost& host, const ListedDevice& device,
                                const std::string& foundName, const StepOptions& options);
// Gives the device of the last temporary naming its saved name back (Get, Identify, pause, Set
// NameOfStation). Nothing is sent, and true returned, when no temporary name went out.
bool RestoreStationName(DeviceSelection& selection, StepHost& host, const StepOptions& options);
// Writes the IP parameters saved by the last temporary naming back into that device (Identify,
// pause, Set IP). Nothing is sent, and true returned, without a temporary naming.
bool RestoreIpParameters(DeviceSelection& selection, StepHost& host, const StepOptions& options);

// One UDP information query of the picked device (deviceIp), recorded in the selection (TakeQuery).
DeviceModeResult QueryPickedDevice(DeviceSelection& selection, const QueryOptions& options);

// ---- Assignment of IP parameters and station name to the target device ----

struct IpTexts {
    std::string ip, mask, gateway;  // dotted texts as given
};

// Assign Ethernet: Identify, a pause of 1000 ms, Set IP. Nothing is sent when the address is no
// address; the Set is not sent when the mask or the gateway is none.
SetResult AssignIpParameters(DeviceSelection& selection, StepHost& host, const IpTexts& ip, const StepOptions& options);
// Assign Name: Identify, a pause of 1000 ms, Set NameOfStation. A name the device took (or did not
// answer for) ends a temporary naming of the same device: its restore must not undo the user's name.
SetResult AssignStationName(DeviceSelection& selection, StepHost& host, const std::string& name,
                            const StepOptions& options);

struct AssignmentRequest {
    std::string deviceMac;  // the MAC text the user sees; the device's own ARP answer does not count
    IpTexts ip;
    std::string name;
};
struct AssignmentOutcome {
    bool reported = false;  // the sequence reached its report
    std::string ip;         // the address sent (moved on from the one asked for when it was taken)
    SetResult ipSet, nameSet;
};
// OK of the assignment dialog: Identify, a pause of 100 ms, an ARP probe of the address (when
// another host holds it, and the host agrees, the next free address of the subnet), Set IP,
// Identify, pause, Set NameOfStation, then the report of both.
AssignmentOutcome AssignIpAndName(DeviceSelection& selection, StepHost& host, const AssignmentRequest& request,
                                  const StepOptions& options);

}  // namespace gw
