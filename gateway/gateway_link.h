// One link to a gateway's service, first dialect, over any byte link (a TCP connection to port
// 18801, or a link opened elsewhere). Each request is written whole; each reply is read as exactly
// one frame (its header, then as many bytes as its length field says) within the time-out, and is
// taken only when its command byte, size and sum are right.
#pragma once

#include "gateway/gateway_frame.h"
#include "platform/net_socket.h"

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
    BadSum,
};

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

    LinkError Send(const Bytes& request, bool dontRoute);
    // Reads one reply frame by the rule into *reply (which holds what was read, also on failure).
    LinkError ReadReply(const ReplyRule& rule, Bytes* reply);
    // Send, then ReadReply, with the rule and do-not-route flag of the request's command.
    LinkError Exchange(const Bytes& request, Bytes* reply, bool upload = false);

    int ioTimeoutMs() const { return m_ioTimeoutMs; }

private:
    std::unique_ptr<plat::ByteLink> m_link;
    int m_ioTimeoutMs = 2000;
};

}  // namespace gw
