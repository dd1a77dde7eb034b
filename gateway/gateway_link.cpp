#include "gateway_link.h"

namespace gw {
namespace {

LinkError fromLink(plat::LinkStatus s)
{
    switch (s) {
    case plat::LinkStatus::Ok: return LinkError::None;
    case plat::LinkStatus::Closed: return LinkError::Closed;
    case plat::LinkStatus::TimedOut:
    case plat::LinkStatus::Failed: return LinkError::NoReply;
    }
    return LinkError::NoReply;
}

}  // namespace

plat::NetStatus GatewayLink::Connect(plat::Ipv4 address, uint16_t port, int connectTimeoutMs, int ioTimeoutMs)
{
    Close();
    m_ioTimeoutMs = ioTimeoutMs;
    auto tcp = std::make_unique<plat::TcpLink>();
    const plat::NetStatus s = tcp->Connect(address, port, connectTimeoutMs);
    if (s == plat::NetStatus::Ok)
        m_link = std::move(tcp);
    return s;
}

void GatewayLink::Attach(std::unique_ptr<plat::ByteLink> link, int ioTimeoutMs)
{
    Close();
    m_ioTimeoutMs = ioTimeoutMs;
    m_link = std::move(link);
}

void GatewayLink::Close()
{
    if (m_link)
        m_link->Close();
}

LinkError GatewayLink::Send(const Bytes& request, bool dontRoute)
{
    if (!IsConnected())
        return LinkError::NotConnected;
    if (request.empty())
        return LinkError::SendFailed;
    return m_link->Send(request.data(), request.size(), plat::DeadlineIn(m_ioTimeoutMs), dontRoute)
            == plat::LinkStatus::Ok
        ? LinkError::None
        : LinkError::SendFailed;
}

LinkError GatewayLink::ReadReply(const ReplyRule& rule, Bytes* reply)
{
    reply->clear();
    if (!IsConnected())
        return LinkError::NotConnected;
    const plat::Deadline deadline = plat::DeadlineIn(m_ioTimeoutMs);
    const size_t h = HeaderSize(rule.form);
    reply->resize(h);
    LinkError e = fromLink(m_link->ReadExact(reply->data(), 1, deadline));
    if (e != LinkError::None) {
        reply->clear();
        return e;
    }
    if ((*reply)[0] != rule.command) {
        reply->resize(1);
        return LinkError::WrongCommand;
    }
    e = fromLink(m_link->ReadExact(reply->data() + 1, h - 1, deadline));
    if (e != LinkError::None) {
        reply->resize(1);
        return e;
    }
    const size_t total = TotalFromHeader(rule.form, reply->data());
    if (total > rule.maxSize)
        return LinkError::TooLong;
    reply->resize(total);
    e = fromLink(m_link->ReadExact(reply->data() + h, total - h, deadline));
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
