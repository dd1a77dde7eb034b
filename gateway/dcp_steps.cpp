/*
 * Carries out DCP steps on one gateway over raw Ethernet. Each step looks up the local adapter the
 * target answered on, sends Identify (and Get where a name is involved) unicast to the target,
 * pauses, and then sends one Set through SendSetConfirmed, which waits for the target's Set
 * response on its own filtered link while window events are served. The selection's sendAdapter
 * and targetMac name the target for every request. temporaryName records what a temporary naming
 * changed so the two restore steps can undo it, and the assignment steps clear it once the user
 * has named that device.
 */
#include "dcp_steps.h"

#include "gateway/arp_probe.h"
#include "platform/core/pause.h"
#include "platform/net/raw_ethernet.h"

#include <arpa/inet.h>

#include <algorithm>

namespace gw {
namespace {

// The wait for a Set response is cut into steps of this length; the windows are served between.
constexpr int kServeStepMs = 20;

bool parse(const std::string& text, plat::Ipv4* out)
{
    return plat::ParseIpv4(text.c_str(), out);
}

// The own addresses of the adapter the target answered on; nothing leaves from an address that is
// not this machine's.
bool localAdapter(const DeviceSelection& selection, StepHost& host, plat::NetAdapter* local)
{
    if (LocalAddressOf(selection.sendAdapter, local))
        return true;
    host.Tell(StepMessage::AdapterGone);
    return false;
}

// Sends one request to the target on its adapter from that adapter's own address.
bool sendToTarget(const DeviceSelection& selection, const plat::NetAdapter& local,
                  dcp::Frame (*build)(const dcp::MacAddress&, const dcp::MacAddress&))
{
    // The target MAC is the destination and the adapter's own MAC the source, so even Identify All
    // goes unicast here.
    const dcp::Frame f = build(selection.targetMac, local.mac);
    return plat::SendRawFrame(selection.sendAdapter, f.data(), f.size());
}

bool sendIdentify(const DeviceSelection& selection, StepHost& host, const plat::NetAdapter& local)
{
    if (sendToTarget(selection, local, dcp::BuildIdentifyAll))
        return true;
    host.Tell(StepMessage::SendFailed);
    return false;
}

// The user named the target: a restore of an earlier temporary name must not undo that.
void dropTemporaryNameOfTarget(DeviceSelection& selection)
{
    // The record is cleared only when it belongs to the same MAC; a record for another device
    // stays restorable.
    if (selection.temporaryName.active && selection.temporaryName.mac == selection.targetMac)
        selection.temporaryName = TemporaryNameRecord{};
}

// Another host answers for the address (network byte order): an answer of the device itself does
// not count, and the answer is compared by its bytes.
bool addressOccupied(const plat::NetAdapter& adapter, uint32_t ip, const plat::MacAddress* deviceMac, int waitMs)
{
    const plat::MacAddress expected = deviceMac ? *deviceMac : plat::MacAddress{};
    // The adapter's IPv4 is the sender address when it has one, and 0 otherwise.
    const ArpProbeResult probe = ProbeArp(adapter.name, adapter.mac, adapter.hasIpv4 ? adapter.ipv4 : 0, ip, expected, waitMs);
    // Without a parsed device MAC, every ARP answer counts as another host.
    for (const plat::MacAddress& mac : probe.answers) {
        if (!deviceMac || mac != *deviceMac)
            return true;
    }
    return false;
}

}  // namespace

std::optional<uint32_t> NextFreeAddress(uint32_t start, uint32_t mask, const std::function<bool(uint32_t)>& isFree,
                                        int* probes)
{
    const uint32_t host = ~mask;
    // Subnets of one or two addresses have no network or broadcast address of their own.
    const bool hasNetworkAndBroadcast = host > 1;
    int count = 0;
    for (uint32_t step = 1; step < 256; ++step) {
        const uint32_t candidate = (start & 0xFFFFFF00u) | ((start + step) & 0xFFu);
        // With a mask narrower than /24, e.g. /25 from .10, the candidates .128 to .255 fall in
        // the other half and are skipped.
        if ((candidate & mask) != (start & mask))
            continue;
        if (hasNetworkAndBroadcast && ((candidate & host) == 0 || (candidate & host) == host))
            continue;
        // count is the number of candidates handed to isFree, and it is reported in probes on both
        // return paths.
        ++count;
        if (isFree(candidate)) {
            if (probes)
                *probes = count;
            return candidate;
        }
    }
    if (probes)
        *probes = count;
    return std::nullopt;
}

SetResult SendSetConfirmed(const std::string& adapter, const dcp::Frame& frame, const plat::MacAddress& target,
                           int waitMs)
{
    SetResult result;
    plat::RawLink link;
    // The outcome stays NotSent for an empty frame (which BuildSetName gives for an over-long
    // name), a link that will not open or take the filter, or a failed send.
    if (frame.empty() || !link.Open(adapter) || !link.SetFilter(dcp::kCaptureFilter))
        return result;
    if (!link.Send(frame.data(), frame.size()))
        return result;
    // From here on the request is out, so a missing or unusable answer leaves NotConfirmed.
    result.outcome = SetOutcome::NotConfirmed;
    const plat::Deadline deadline = plat::DeadlineIn(waitMs);
    bool answered = false;
    // Each poll waits at most kServeStepMs. With waitMs 1000 and polls that use their full step,
    // the loop runs about 50 rounds.
    for (int guard = 0; guard < 100000 && !answered; ++guard) {
        const int left = plat::MsUntil(deadline);
        if (left <= 0)
            break;
        const int n = link.Poll(std::min(left, kServeStepMs), [&](const uint8_t* d, size_t size) {
            dcp::SetResponse r;
            // Only the first Set response whose source MAC is the target counts. The Xid is not
            // compared, and any other frame the filter passes is ignored.
            if (answered || !dcp::ReadSetResponse(d, size, &r) || r.source != target)
                return;
            answered = true;
            if (r.allOk) {
                result.outcome = SetOutcome::Confirmed;
            } else {
                result.outcome = SetOutcome::Refused;
                result.error = r.error;
            }
        });
        // A poll error ends the wait, leaving NotConfirmed.
        if (n < 0)
            break;
        // The windows keep painting while the device takes its time.
        plat::ServeEvents();
    }
    return result;
}

// ---- Temporary station name and its restores ----

bool AssignTemporaryStationName(DeviceSelection& selection, StepHost& host, const StepOptions& options)
{
    // A new operation: whatever an earlier one saved is no longer what this one may restore.
    selection.temporaryName = TemporaryNameRecord{};
    // A negative row ends the step with only temporaryName reset.
    const int row = selection.ValidRow(selection.selectedDevice);
    if (row < 0) {
        host.Tell(StepMessage::NoDeviceSelected);
        return false;
    }
    // This is a copy, so the return-mode addresses below change only what this naming records, not
    // the listed row.
    ListedDevice device = selection.listed[size_t(row)];
    // The return-mode pick of this row keeps the addresses a transfer restores.
    if (row == selection.returnRow && !selection.deviceIp.empty()) {
        device.ip = selection.deviceIp;
        device.mask = selection.deviceMask;
        device.gateway = selection.deviceGateway;
    }
    // The row's station name, as the search found it, is the base of the unique temporary name.
    return AssignTemporaryStationName(selection, host, device, selection.stationNames[size_t(row)], options);
}

bool AssignTemporaryStationName(DeviceSelection& selection, StepHost& host, const ListedDevice& device,
                                const std::string& foundName, const StepOptions& options)
{
    // Clearing the record before localAdapter means a failed adapter lookup leaves no record, so
    // neither restore sends anything.
    selection.temporaryName = TemporaryNameRecord{};
    selection.sendAdapter = device.adapter;
    selection.targetMac = device.mac;
    plat::NetAdapter local;
    if (!localAdapter(selection, host, &local))
        return false;
    TemporaryNameRecord record;
    record.active = true;
    record.mac = device.mac;
    record.adapter = device.adapter;
    record.ip = device.ip;
    record.mask = device.mask;
    record.gateway = device.gateway;
    // The record is set before Get is sent. If a later request fails, active stays true and
    // nameChanged false: RestoreStationName then sends nothing, while RestoreIpParameters, which
    // tests only active, still writes these IP texts back.
    selection.temporaryName = record;

    // The answers to Get and Identify are not read here.
    if (!sendToTarget(selection, local, dcp::BuildGet)) {
        host.Tell(StepMessage::SendFailed);
        return false;
    }
    const std::string name = selection.MakeUniqueStationNameFor(foundName, options.temporaryNameBase);
    // originalName is read from the selection after MakeUniqueStationNameFor has run.
    selection.temporaryName.originalName = selection.originalStationName;
    selection.temporaryName.temporaryName = name;
    if (!sendIdentify(selection, host, local))
        return false;
    plat::Pause(1000);
    const SetResult result = SendSetConfirmed(selection.sendAdapter, dcp::BuildSetName(selection.targetMac, local.mac, name),
                                              selection.targetMac, options.setWaitMs);
    // NotConfirmed counts as success here.
    if (result.outcome == SetOutcome::NotSent || result.outcome == SetOutcome::Refused) {
        host.Tell(StepMessage::NameNotSet, &result);
        return false;
    }
    // Also when unconfirmed: the device may carry the name, so the restore writes the old one back.
    selection.temporaryName.nameChanged = true;
    return true;
}

bool RestoreStationName(DeviceSelection& selection, StepHost& host, const StepOptions& options)
{
    // sendAdapter and targetMac are set back to the recorded device, which may differ from the
    // current pick.
    const TemporaryNameRecord record = selection.temporaryName;
    if (!record.active || !record.nameChanged)
        return true;  // no temporary name went out: nothing to put back
    selection.sendAdapter = record.adapter;
    selection.targetMac = record.mac;
    plat::NetAdapter local;
    if (!localAdapter(selection, host, &local))
        return false;
    // Get is sent first, then Identify All, both to the recorded MAC. Identify is skipped when Get
    // fails.
    if (!sendToTarget(selection, local, dcp::BuildGet) || !sendToTarget(selection, local, dcp::BuildIdentifyAll)) {
        host.Tell(StepMessage::SendFailed);
        return false;
    }
    plat::Pause(1000);
    const SetResult result = SendSetConfirmed(selection.sendAdapter, dcp::BuildSetName(record.mac, local.mac, record.originalName),
                                              record.mac, options.setWaitMs);
    // An unconfirmed restore still returns true. The record is kept either way, so a repeated call
    // sends the original name again.
    if (result.outcome == SetOutcome::NotSent || result.outcome == SetOutcome::Refused) {
        host.Tell(StepMessage::NameNotSet, &result);
        return false;
    }
    return true;
}

bool RestoreIpParameters(DeviceSelection& selection, StepHost& host, const StepOptions& options)
{
    const TemporaryNameRecord record = selection.temporaryName;
    if (!record.active)
        return true;
    selection.sendAdapter = record.adapter;
    selection.targetMac = record.mac;
    plat::Ipv4 ip, mask, gateway;
    // An address text that does not parse ends the step silently, before any adapter lookup or
    // request.
    if (!parse(record.ip, &ip))
        return false;
    plat::NetAdapter local;
    if (!localAdapter(selection, host, &local) || !sendIdentify(selection, host, local))
        return false;
    plat::Pause(1000);
    // Mask and gateway are parsed only after Identify and the pause. If either fails, false comes
    // back with no Set sent and no message.
    if (!parse(record.mask, &mask) || !parse(record.gateway, &gateway))
        return false;
    const SetResult result = SendSetConfirmed(selection.sendAdapter, dcp::BuildSetIp(record.mac, local.mac, ip, mask, gateway),
                                              record.mac, options.setWaitMs);
    // Only a refusal is reported to the host. NotSent returns false silently, and NotConfirmed
    // returns true.
    if (result.outcome == SetOutcome::Refused) {
        host.Tell(StepMessage::IpNotRestored, &result);
        return false;
    }
    return result.outcome != SetOutcome::NotSent;
}

GetSent TargetAndSendGet(DeviceSelection& selection, const ListedDevice& device)
{
    selection.sendAdapter = device.adapter;
    selection.targetMac = device.mac;
    plat::NetAdapter local;
    // Unlike localAdapter, this path tells the host nothing; the caller reads the returned value.
    if (!LocalAddressOf(selection.sendAdapter, &local))
        return GetSent::AdapterGone;
    return sendToTarget(selection, local, dcp::BuildGet) ? GetSent::Sent : GetSent::SendFailed;
}

DeviceModeResult QueryPickedDevice(DeviceSelection& selection, const QueryOptions& options)
{
    const DeviceModeResult result = QueryDeviceMode(selection.deviceIp, options);
    selection.TakeQuery(result);
    return result;
}

// ---- Assignment ----

SetResult AssignIpParameters(DeviceSelection& selection, StepHost& host, const IpTexts& texts, const StepOptions& options)
{
    plat::Ipv4 ip, mask, gateway;
    plat::NetAdapter local;
    // A default SetResult (NotSent) comes back without a message when the IP text does not parse.
    // A lost adapter or a failed Identify has already been told by the helpers.
    if (!parse(texts.ip, &ip) || !localAdapter(selection, host, &local) || !sendIdentify(selection, host, local))
        return {};
    plat::Pause(1000);
    if (!parse(texts.mask, &mask) || !parse(texts.gateway, &gateway))
        return {};
    const SetResult r = SendSetConfirmed(local.name, dcp::BuildSetIp(selection.targetMac, local.mac, ip, mask, gateway),
                                         selection.targetMac, options.setWaitMs);
    switch (r.outcome) {
    case SetOutcome::Confirmed:
        host.Tell(StepMessage::IpAssigned);
        // Only a confirmed Set hands the texts to the host.
        host.IpParametersTaken(texts.ip, texts.mask, texts.gateway);
        break;
    case SetOutcome::NotConfirmed: host.Tell(StepMessage::IpNotConfirmed); break;
    case SetOutcome::Refused: host.Tell(StepMessage::IpNotAssigned, &r); break;
    case SetOutcome::NotSent: host.Tell(StepMessage::IpNotAssigned); break;
    }
    return r;
}

SetResult AssignStationName(DeviceSelection& selection, StepHost& host, const std::string& name, const StepOptions& options)
{
    plat::NetAdapter local;
    if (!localAdapter(selection, host, &local) || !sendIdentify(selection, host, local))
        return {};
    plat::Pause(1000);
    const SetResult r =
        SendSetConfirmed(local.name, dcp::BuildSetName(selection.targetMac, local.mac, name), selection.targetMac, options.setWaitMs);
    switch (r.outcome) {
    case SetOutcome::Confirmed: host.Tell(StepMessage::NameAssigned); break;
    case SetOutcome::NotConfirmed: host.Tell(StepMessage::NameNotConfirmed); break;
    case SetOutcome::Refused: host.Tell(StepMessage::NameNotAssigned, &r); break;
    case SetOutcome::NotSent: host.Tell(StepMessage::NameNotAssigned); break;
    }
    // NotConfirmed also drops the temporary record, since the device may now carry the user's
    // name. A refused or unsent name keeps the record restorable.
    if (r.outcome == SetOutcome::Confirmed || r.outcome == SetOutcome::NotConfirmed)
        dropTemporaryNameOfTarget(selection);
    return r;
}

AssignmentOutcome AssignIpAndName(DeviceSelection& selection, StepHost& host, const AssignmentRequest& request,
                                  const StepOptions& options)
{
    AssignmentOutcome out;
    // out.ip starts as the requested text and changes only when the address is moved to a free
    // one.
    out.ip = request.ip.ip;
    plat::Ipv4 ip, mask, gateway;
    if (!parse(request.ip.ip, &ip)) {
        host.Tell(StepMessage::BadIpAddress);
        return out;
    }
    // Without a mask and a gateway the operation ends before anything is sent.
    plat::NetAdapter local;
    // These failures return with reported false. Only an address that does not parse gets its own
    // message.
    if (!parse(request.ip.mask, &mask) || !parse(request.ip.gateway, &gateway) || !localAdapter(selection, host, &local)
        || !sendIdentify(selection, host, local))
        return out;
    plat::Pause(100);

    plat::MacAddress fieldMac{};
    // An unparseable MAC text gives nullptr. Then any ARP answer, including the device's own,
    // makes the address count as taken.
    const plat::MacAddress* deviceMac = plat::ParseMac(request.deviceMac, &fieldMac) ? &fieldMac : nullptr;
    if (addressOccupied(local, ip.networkOrder, deviceMac, options.arpWaitMs)) {
        if (!host.Ask(StepMessage::AddressTaken))
            return out;
        // NextFreeAddress works in host byte order, so the address and mask are converted in and
        // each candidate is converted back for the probe. Each candidate costs one ARP probe with
        // arpWaitMs, so a crowded /24 can take about 253 probes.
        const auto next = NextFreeAddress(ntohl(ip.networkOrder), ntohl(mask.networkOrder), [&](uint32_t candidate) {
            return !addressOccupied(local, htonl(candidate), deviceMac, options.arpWaitMs);
        });
        if (!next) {
            host.Tell(StepMessage::NoFreeAddress);
            return out;
        }
        // The moved address replaces ip in place, so the Set below sends it; out.ip carries its
        // dotted text.
        ip.networkOrder = htonl(*next);
        out.ip = plat::FormatIpv4(ip);
        host.AddressChanged(out.ip);
    }

    out.ipSet = SendSetConfirmed(local.name, dcp::BuildSetIp(selection.targetMac, local.mac, ip, mask, gateway),
                                 selection.targetMac, options.setWaitMs);
    if (out.ipSet.outcome == SetOutcome::Confirmed)
        host.IpParametersTaken(out.ip, request.ip.mask, request.ip.gateway);

    // The name step runs whatever the IP Set came to. A refused or unconfirmed address does not
    // stop it.
    if (!sendIdentify(selection, host, local))
        return out;
    plat::Pause(100);
    out.nameSet = SendSetConfirmed(local.name, dcp::BuildSetName(selection.targetMac, local.mac, request.name),
                                   selection.targetMac, options.setWaitMs);
    if (out.nameSet.outcome == SetOutcome::Confirmed || out.nameSet.outcome == SetOutcome::NotConfirmed)
        dropTemporaryNameOfTarget(selection);

    // Only Confirmed counts for the report. For example, IP NotConfirmed with name Confirmed
    // reports AssignedNameOnly.
    const bool ipOk = out.ipSet.outcome == SetOutcome::Confirmed;
    const bool nameOk = out.nameSet.outcome == SetOutcome::Confirmed;
    const StepMessage report = ipOk ? (nameOk ? StepMessage::AssignedBoth : StepMessage::AssignedIpOnly)
                                    : (nameOk ? StepMessage::AssignedNameOnly : StepMessage::AssignedNeither);
    out.reported = true;
    // Both Set results go with the report, so the host can show a refusal's error.
    host.Tell(report, &out.ipSet, &out.nameSet);
    return out;
}

}  // namespace gw
