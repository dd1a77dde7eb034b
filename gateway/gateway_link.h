// One link to a gateway's service, first dialect, over any byte link (a TCP connection to port
// 18801, or a link opened elsewhere). Each request is written whole, after what is left unread of
// earlier replies has been dropped. A reply of a known frame form is read whole by its length
// field; a reply of an open form is taken as it arrives (ReplyRule). A reply is taken when its
// command byte is right: neither its sum nor, for an open form, its size is judged.
#pragma once

#include "gateway/gateway_frame.h"
#include "platform/net/net_socket.h"

#include <memory>

namespace gw {

enum class LinkError {
    None,
    NotConnected,
    SendFailed,
    NoReply,       // nothing, or not the whole frame, within the time-out
    Closed,        // the gateway closed the connection
    WrongCommand,  // byte 0 is not the expected command
    TooLong,       // the length field claims more than the reply may hold
};

// How long an open-form reply may pause before it counts as complete.
inline constexpr int kReplyQuietMs = 200;

class GatewayLink {
public:
    // Connects to the gateway by TCP within connectTimeoutMs; ioTimeoutMs bounds every later send
    // and every reply (2000 ms in the download, 10000 ms in the upload).
    plat::NetStatus Connect(plat::Ipv4 address, uint16_t port, int connectTimeoutMs, int ioTimeoutMs);
    // Runs over a link opened elsewhere; ioTimeoutMs as above. A link open before is closed.
    void Attach(std::unique_ptr<plat::ByteLink> link, int ioTimeoutMs);
    bool IsConnected() const { return m_link && m_link->IsOpen(); }
    // Closing a closed link does nothing.
    void Close();

    // Drops what is left unread of earlier replies, then writes the request.
    LinkError Send(const Bytes& request, bool dontRoute);
    // Drops what has arrived and what still comes until the link is quiet for quietMs (bounded by
    // the time-out): the rest of a reply that was refused.
    void DiscardPending(int quietMs);
    // Reads one reply frame by the rule into *reply (which holds what was read, also on failure).
    LinkError ReadReply(const ReplyRule& rule, Bytes* reply);
    // Send, then ReadReply, with the rule and do-not-route flag of the request's command.
    LinkError Exchange(const Bytes& request, Bytes* reply, bool upload = false);

    int ioTimeoutMs() const { return m_ioTimeoutMs; }

private:
    // Reads the rest of an open-form reply whose first byte is in *reply.
    LinkError readOpenForm(const ReplyRule& rule, plat::Deadline deadline, Bytes* reply);

    std::unique_ptr<plat::ByteLink> m_link;
    int m_ioTimeoutMs = 2000;
};

}  // namespace gw
