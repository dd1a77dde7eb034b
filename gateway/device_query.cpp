/*
 * Sends the 8-byte information request to a gateway over UDP and waits for its reply datagram.
 * openPeer turns the address text into an opened peer and maps the platform's open status onto
 * QueryStatus. receiveReply keeps receiving until the deadline and returns the first datagram that
 * ParseDeviceQueryReply accepts. QueryDeviceMode makes a single try and reports each failure as a
 * status, while QueryDeviceInfo repeats pause, send and receive and returns only the reply or
 * nothing.
 */
#include "device_query.h"

#include "gateway/byte_order.h"
#include "platform/core/pause.h"

#include <algorithm>

namespace gw {

namespace {

QueryStatus openPeer(const std::string& ipText, uint16_t port, plat::UdpPeer* peer)
{
    plat::Ipv4 ip;
    if (!plat::ParseIpv4(ipText.c_str(), &ip))
        return QueryStatus::BadAddress;
    switch (peer->Open(ip, port)) {
    case plat::UdpPeer::OpenStatus::Ok: return QueryStatus::Ok;
    case plat::UdpPeer::OpenStatus::SocketFailed: return QueryStatus::SocketFailed;
    case plat::UdpPeer::OpenStatus::BindFailed: return QueryStatus::BindFailed;
    }
    // An OpenStatus value that the switch does not name is reported as SocketFailed.
    return QueryStatus::SocketFailed;
}

// Receives until a valid reply arrives or the time-out passes; other datagrams are dropped.
std::optional<DeviceQueryReply> receiveReply(plat::UdpPeer& peer, int timeoutMs)
{
    const plat::Deadline deadline = plat::DeadlineIn(timeoutMs);
    // The guard bounds the passes, so datagrams that are dropped, or statuses that return at once,
    // cannot keep the loop running without limit before the deadline passes.
    for (int guard = 0; guard < 1000; ++guard) {
        // The remaining time is taken again on each pass, so the whole wait stays within
        // timeoutMs. For example, with 1000 ms and a stray datagram at 300 ms, the next Receive
        // waits at most 700 ms.
        const int left = plat::MsUntil(deadline);
        if (left <= 0)
            break;
        uint8_t buf[1500] = {};  // cleared before every receive; room for a longer reply
        size_t got = 0;
        const plat::NetStatus s = peer.Receive(buf, sizeof buf, &got, left);
        if (s == plat::NetStatus::TimedOut || s == plat::NetStatus::Failed)
            break;
        if (s != plat::NetStatus::Ok)
            continue;  // e.g. an ICMP error of an earlier datagram: keep waiting for the reply
        // The min keeps the parsed length within the buffer even if got reports more bytes than it
        // holds.
        if (auto r = ParseDeviceQueryReply(buf, std::min(got, sizeof buf)))
            return r;
    }
    return std::nullopt;
}

}  // namespace

std::array<uint8_t, 8> DeviceQueryRequest()
{
    return {0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00};
}

std::optional<DeviceQueryReply> ParseDeviceQueryReply(const uint8_t* d, size_t size)
{
    // The reply must hold bytes 0 to 64 and start with the same four bytes as the request, 00 00
    // 00 03.
    if (size < kQueryReplyReadSize || d[0] != 0 || d[1] != 0 || d[2] != 0 || d[3] != 3)
        return std::nullopt;
    DeviceQueryReply r;
    r.canopenRole = d[9];
    r.firmwareMajor = Be16(d + 24);
    r.firmwareMinor = Be16(d + 26);
    r.ip = {d[36], d[37], d[38], d[39]};
    r.devicenetMode = d[64];
    return r;
}

DeviceModeResult QueryDeviceMode(const std::string& ipText, const QueryOptions& o)
{
    DeviceModeResult result;
    plat::UdpPeer peer;
    result.status = openPeer(ipText, o.port, &peer);
    if (result.status != QueryStatus::Ok)
        return result;
    const auto req = DeviceQueryRequest();
    if (peer.Send(req.data(), req.size()) != plat::NetStatus::Ok) {
        result.status = QueryStatus::SendFailed;
        return result;
    }
    // Each failure path returns with every value still at its default, so the values count only
    // with status Ok.
    const auto reply = receiveReply(peer, o.receiveTimeoutMs);
    if (!reply) {
        result.status = QueryStatus::NoReply;
        return result;
    }
    result.canopenRole = reply->canopenRole;
    result.scannerMode = reply->scannerMode();
    // Only the low byte is kept: a major number of 0x0102 gives 2.
    result.firmwareMajor = reply->firmwareMajor & 0xFF;
    return result;
}

std::optional<DeviceQueryReply> QueryDeviceInfo(const std::string& ipText, const QueryOptions& o)
{
    plat::UdpPeer peer;
    // Every open failure, including a bad address, gives the same empty result; the status is not
    // passed on.
    if (openPeer(ipText, o.port, &peer) != QueryStatus::Ok)
        return std::nullopt;
    const auto req = DeviceQueryRequest();
    for (int i = 0; i < o.tries; ++i) {
        // The pause comes before every send, the first included. With the defaults, 10 tries of
        // 200 ms plus up to 1000 ms give a wait of up to about 12 s.
        plat::Pause(o.pauseMs);
        peer.Send(req.data(), req.size());  // a failed send is followed by the try's receive
        if (auto r = receiveReply(peer, o.receiveTimeoutMs))
            return r;
    }
    return std::nullopt;
}

}  // namespace gw
