#include "gateway_link.h"

#include <chrono>

namespace gw {
namespace {

LinkError fromNet(plat::NetStatus s)
{
    switch (s) {
    case plat::NetStatus::Ok: return LinkError::None;
    case plat::NetStatus::TimedOut: return LinkError::NoReply;
    case plat::NetStatus::Closed:
    case plat::NetStatus::Refused: return LinkError::Closed;
    default: return LinkError::NoReply;
    }
}

}  // namespace

const char* LinkErrorName(LinkError e)
{
    switch (e) {
    case LinkError::None: return "none";
    case LinkError::NotConnected: return "not connected";
    case LinkError::SendFailed: return "send failed";
    case LinkError::NoReply: return "no reply";
    case LinkError::Closed: return "closed";
    case LinkError::WrongCommand: return "wrong command";
    case LinkError::TooLong: return "too long";
    case LinkError::BadSum: return "bad sum";
    }
    return "?";
}

plat::NetStatus GatewayLink::Connect(plat::Ipv4 address, uint16_t port, int connectTimeoutMs, int ioTimeoutMs)
{
    m_ioTimeoutMs = ioTimeoutMs;
    return m_tcp.Connect(address, port, connectTimeoutMs, ioTimeoutMs);
}

LinkError GatewayLink::Send(const Bytes& request, bool dontRoute)
{
    if (!m_tcp.IsConnected())
        return LinkError::NotConnected;
    if (request.empty())
        return LinkError::SendFailed;
    return m_tcp.SendAll(request.data(), request.size(), dontRoute, m_ioTimeoutMs) == plat::NetStatus::Ok
        ? LinkError::None
        : LinkError::SendFailed;
}

LinkError GatewayLink::ReadReply(const ReplyRule& rule, Bytes* reply)
{
    reply->clear();
    if (!m_tcp.IsConnected())
        return LinkError::NotConnected;
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(m_ioTimeoutMs);
    auto left = [&] {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        return ms < 0 ? 0 : int(ms);
    };
    const size_t h = HeaderSize(rule.form);
    reply->resize(h);
    LinkError e = fromNet(m_tcp.ReceiveExact(reply->data(), 1, left()));
    if (e != LinkError::None) {
        reply->clear();
        return e;
    }
    if ((*reply)[0] != rule.command) {
        reply->resize(1);
        return LinkError::WrongCommand;
    }
    e = fromNet(m_tcp.ReceiveExact(reply->data() + 1, h - 1, left()));
    if (e != LinkError::None) {
        reply->resize(1);
        return e;
    }
    const size_t total = TotalFromHeader(rule.form, reply->data());
    if (total > rule.maxSize)
        return LinkError::TooLong;
    reply->resize(total);
    e = fromNet(m_tcp.ReceiveExact(reply->data() + h, total - h, left()));
    if (e != LinkError::None)
        return e;
    if (FrameIsWhole(*reply, rule.form, SumRule::AllBytes))
        return LinkError::None;
    if (rule.lengthZeroedSumAccepted && FrameIsWhole(*reply, rule.form, SumRule::LengthZeroed))
        return LinkError::None;
    return LinkError::BadSum;
}

LinkError GatewayLink::Exchange(const Bytes& request, Bytes* reply, bool upload)
{
    reply->clear();
    if (request.empty())
        return LinkError::SendFailed;
    const uint8_t cmd = request[0];
    const LinkError e = Send(request, SentWithDontRoute(cmd, upload));
    if (e != LinkError::None)
        return e;
    return ReadReply(ReplyRuleFor(cmd, upload), reply);
}

}  // namespace gw
