/*
 * Address text helpers, an owning socket descriptor, and the two socket kinds the gateway
 * exchanges use, which share statusOfErrno to turn errno values into NetStatus. TcpLink connects
 * without blocking and waits in slices so that a stop flag is noticed. It supplies single
 * non-blocking read and write steps that DescriptorLink drives, mapping socket errors to Closed or
 * Failed. UdpPeer binds to a port the system chooses, sends each request to the peer, and keeps
 * only datagrams whose source address is the peer's.
 */
#include "net_socket.h"

#include <arpa/inet.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace plat {
namespace {

// How long a wait that can be given up goes without looking at its stop flag.
constexpr int kStopSliceMs = 50;

// Waits for events within the deadline: Ok when an event came, TimedOut when the time ran out,
// Failed when poll failed.
NetStatus waitUntil(int fd, short events, Deadline deadline)
{
    short revents = 0;
    const int r = PollUntil(fd, events, deadline, &revents);
    // Only poll's count is looked at: an error or hang-up event also counts as Ok and shows up in
    // the call that follows.
    return r > 0 ? NetStatus::Ok : r == 0 ? NetStatus::TimedOut : NetStatus::Failed;
}

sockaddr_in ipv4Address(uint32_t networkOrder, uint16_t port)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = networkOrder;
    sa.sin_port = htons(port);
    return sa;
}

// Never gives Closed: timeouts map to TimedOut, while refused, reset and broken-pipe errors map to
// Refused.
NetStatus statusOfErrno(int e)
{
    switch (e) {
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
    case ETIMEDOUT:
        return NetStatus::TimedOut;
    case ECONNREFUSED:
    case ECONNRESET:
    case EPIPE:
        return NetStatus::Refused;
    default:
        return NetStatus::Failed;
    }
}

}  // namespace

bool ParseIpv4(const char* text, Ipv4* out)
{
    if (!text)
        return false;
    unsigned parts[4];
    int n = 0;
    const char* p = text;
    // Each part must start with a digit. Leading zeros count toward the three-digit limit, so
    // "010" is read as 10 but "0010" is refused, and "256" fails at its third digit.
    for (; n < 4; ++n) {
        if (*p < '0' || *p > '9')
            return false;
        unsigned v = 0;
        int digits = 0;
        while (*p >= '0' && *p <= '9') {
            v = v * 10 + unsigned(*p - '0');
            if (++digits > 3 || v > 255)
                return false;
            ++p;
        }
        parts[n] = v;
        if (n < 3) {
            if (*p != '.')
                return false;
            ++p;
        }
    }
    if (*p != '\0')
        return false;
    if (parts[0] == 255 && parts[1] == 255 && parts[2] == 255 && parts[3] == 255)
        return false;
    // The bytes are laid out in text order, so the first octet is first in memory on any host.
    const uint8_t bytes[4] = {uint8_t(parts[0]), uint8_t(parts[1]), uint8_t(parts[2]), uint8_t(parts[3])};
    static_assert(sizeof out->networkOrder == 4);
    std::memcpy(&out->networkOrder, bytes, 4);
    return true;
}

std::string FormatIpv4(Ipv4 address)
{
    uint8_t b[4];
    std::memcpy(b, &address.networkOrder, 4);
    return FormatIpv4(b);
}

std::string FormatIpv4(const uint8_t* b)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
    return buf;
}

Socket& Socket::operator=(Socket&& other) noexcept
{
    // Without this guard, a self-move would close the descriptor it is meant to keep.
    if (this != &other) {
        Close();
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

void Socket::Close()
{
    if (m_fd < 0)
        return;
    const int fd = m_fd;
    m_fd = -1;  // never closed twice: the number may be reused at once
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
}

NetStatus TcpLink::Connect(Ipv4 address, uint16_t port, int connectTimeoutMs, const std::atomic<bool>* stop)
{
    m_socket.Close();
    DropBuffered();  // nothing of an earlier connection is read on this one
    // Non-blocking from the start: every later step waits with poll() until its deadline.
    Socket s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!s.IsOpen())
        return NetStatus::Failed;
    const sockaddr_in sa = ipv4Address(address.networkOrder, port);
    const Deadline deadline = DeadlineIn(connectTimeoutMs);
    // A non-blocking connect normally reports EINPROGRESS. An immediate success skips the wait.
    if (::connect(s.fd(), reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
        if (errno != EINPROGRESS)
            return statusOfErrno(errno);
        // A peer that drops the request keeps the connect waiting until its deadline, unless it is
        // given up: the flag is looked at between slices of the wait.
        for (;;) {
            if (stop && stop->load())
                return NetStatus::TimedOut;
            // For example, with a stop flag and a 3000 ms deadline, each wait lasts at most 50 ms.
            // Only the last slice reaches the deadline itself, so only its TimedOut ends the
            // connect.
            const Deadline slice = stop ? std::min(deadline, DeadlineIn(kStopSliceMs)) : deadline;
            const NetStatus w = waitUntil(s.fd(), POLLOUT, slice);
            if (w == NetStatus::Ok)
                break;
            // A shortened slice that times out goes back to check the flag; a poll failure returns
            // at once.
            if (w != NetStatus::TimedOut || slice == deadline)
                return w;
        }
        int err = 0;
        socklen_t len = sizeof err;
        // POLLOUT only says the attempt has finished. SO_ERROR tells whether it failed, for
        // example ECONNREFUSED gives Refused.
        getsockopt(s.fd(), SOL_SOCKET, SO_ERROR, &err, &len);
        if (err != 0)
            return statusOfErrno(err);
    }
    int one = 1;
    // Small request frames are then sent at once rather than held back to be merged; a failure
    // here is ignored.
    setsockopt(s.fd(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // The link is open only after a full success. Every early return lets s close the new
    // descriptor, so the link stays closed.
    m_socket = std::move(s);
    return NetStatus::Ok;
}

DescriptorLink::Step TcpLink::ReadStep(uint8_t* data, size_t capacity, bool)
{
    // hungUp is not needed here: after a hang-up, recv itself returns 0 or an error.
    const ssize_t n = ::recv(m_socket.fd(), data, capacity, MSG_DONTWAIT);
    if (n > 0)
        return {long(n)};
    if (n == 0)
        return {0, LinkStatus::Closed};
    if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
        return {};
    // Reset, refused and broken-pipe errors end the link as Closed; anything else, ETIMEDOUT
    // included, is Failed.
    return {0, statusOfErrno(errno) == NetStatus::Refused ? LinkStatus::Closed : LinkStatus::Failed};
}

DescriptorLink::Step TcpLink::WriteStep(const uint8_t* data, size_t size, bool dontRoute)
{
    // MSG_NOSIGNAL turns a broken connection into EPIPE instead of a signal. A partial write
    // returns its count, so the caller can go on with the rest.
    const ssize_t n = ::send(m_socket.fd(), data, size, MSG_NOSIGNAL | MSG_DONTWAIT | (dontRoute ? MSG_DONTROUTE : 0));
    if (n >= 0)
        return {long(n)};
    if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
        return {};
    return {0, statusOfErrno(errno) == NetStatus::Refused ? LinkStatus::Closed : LinkStatus::Failed};
}

UdpPeer::OpenStatus UdpPeer::Open(Ipv4 peer, uint16_t peerPort)
{
    m_socket.Close();
    // The socket blocks by default, but Receive waits with poll and reads with MSG_DONTWAIT, so no
    // call can hang.
    Socket s(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!s.IsOpen())
        return OpenStatus::SocketFailed;
    const sockaddr_in local = ipv4Address(htonl(INADDR_ANY), 0);
    if (::bind(s.fd(), reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0)
        return OpenStatus::BindFailed;
    // Not connected: a connected socket would take replies from the peer's port only.
    m_peer = peer;
    m_peerPort = peerPort;
    m_socket = std::move(s);
    return OpenStatus::Ok;
}

NetStatus UdpPeer::Send(const void* data, size_t size)
{
    if (!m_socket.IsOpen())
        return NetStatus::Failed;
    for (;;) {
        // The destination goes with every sendto because the socket is never connected.
        const sockaddr_in remote = ipv4Address(m_peer.networkOrder, m_peerPort);
        const ssize_t n = ::sendto(m_socket.fd(), data, size, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&remote),
                                   sizeof remote);
        // A datagram sent only in part counts as Failed.
        if (n == ssize_t(size))
            return NetStatus::Ok;
        if (n < 0 && errno == EINTR)
            continue;
        return n < 0 ? statusOfErrno(errno) : NetStatus::Failed;
    }
}

NetStatus UdpPeer::Receive(void* data, size_t capacity, size_t* received, int timeoutMs)
{
    *received = 0;
    if (!m_socket.IsOpen())
        return NetStatus::Failed;
    // The deadline is fixed once, so retries and dropped datagrams from other hosts do not
    // lengthen the total wait.
    const Deadline deadline = DeadlineIn(timeoutMs);
    for (;;) {
        if (const NetStatus w = waitUntil(m_socket.fd(), POLLIN, deadline); w != NetStatus::Ok)
            return w;
        sockaddr_in from{};
        socklen_t fromLen = sizeof from;
        // With MSG_TRUNC, n is the datagram's full length, so *received can exceed capacity when
        // the datagram was cut.
        const ssize_t n = ::recvfrom(m_socket.fd(), data, capacity, MSG_DONTWAIT | MSG_TRUNC,
                                     reinterpret_cast<sockaddr*>(&from), &fromLen);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
                continue;
            // An ICMP "port unreachable" of an earlier send shows here: no reply from the peer.
            if (errno == ECONNREFUSED)
                return NetStatus::Refused;
            return statusOfErrno(errno);
        }
        // Only the address is compared, so a reply from any port of the peer is accepted.
        if (from.sin_family != AF_INET || from.sin_addr.s_addr != m_peer.networkOrder)
            continue;  // not from the peer: not a reply
        *received = size_t(n);
        return NetStatus::Ok;
    }
}

}  // namespace plat
