#include "gateway_link.h"

#include <algorithm>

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

void GatewayLink::DiscardPending(int quietMs)
{
    if (!IsConnected())
        return;
    const plat::Deadline end = plat::DeadlineIn(m_ioTimeoutMs);
    uint8_t sink[512];
    for (int reads = 0; reads < 10000; ++reads) {
        const plat::Deadline quiet = std::min(plat::DeadlineIn(quietMs), end);
        size_t got = 0;
        if (m_link->ReadAvailable(sink, sizeof sink, &got, quiet) != plat::LinkStatus::Ok || got == 0)
            return;
    }
}

LinkError GatewayLink::Send(const Bytes& request, bool dontRoute)
{
    if (!IsConnected())
        return LinkError::NotConnected;
    if (request.empty())
        return LinkError::SendFailed;
    // A reply is read only as far as it is used: what a gateway sent beyond it must not be taken
    // for the answer to this request.
    DiscardPending(0);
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
    if (!rule.framed) {
        reply->resize(1);
        return readOpenForm(rule, deadline, reply);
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
    return fromLink(m_link->ReadExact(reply->data() + h, total - h, deadline));
}

LinkError GatewayLink::readOpenForm(const ReplyRule& rule, plat::Deadline deadline, Bytes* reply)
{
    // The first bytes are read as a short frame would announce its size; a reply that is no such
    // frame ends when nothing more comes for a while, or at its largest size.
    const auto announced = [&rule](const Bytes& r) -> size_t {
        return r.size() < 2 ? 0 : std::min(TotalFromHeader(FrameForm::Short, r.data()), rule.maxSize);
    };
    uint8_t chunk[256];
    while (reply->size() < rule.maxSize) {
        const size_t want = announced(*reply);
        // Once the announced frame is whole only what has arrived with it is taken.
        const plat::Deadline until = want && reply->size() >= want
            ? plat::DeadlineIn(0)
            : std::min(plat::DeadlineIn(kReplyQuietMs), deadline);
        size_t got = 0;
        const plat::LinkStatus s =
            m_link->ReadAvailable(chunk, std::min(sizeof chunk, rule.maxSize - reply->size()), &got, until);
        if (s != plat::LinkStatus::Ok || got == 0)
            break;  // quiet, or the link ended: what came is the reply
        reply->insert(reply->end(), chunk, chunk + got);
    }
    return LinkError::None;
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
