/*
 * Converts IPv4 text and wraps an owning Socket as a TCP connection and as a connected UDP peer.
 * Every wait goes through waitUntil with an absolute steady-clock deadline, so retries after EINTR
 * or EAGAIN spend only what is left of one timeout. statusOfErrno maps failures to TimedOut,
 * Refused or Failed, and Closed is reported where the peer ended the stream. Each opener builds a
 * local Socket and moves it into the member only after every step succeeded.
 */
#include "net_socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace plat {
namespace {

using Clock = std::chrono::steady_clock;

int msLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // A deadline already passed gives 0, which makes poll return at once instead of blocking as a
    // negative timeout would.
    return left < 0 ? 0 : int(left);
}

void setTimeouts(int fd, int ms)
{
    timeval tv{};
    // For example 2500 ms becomes 2 s and 500000 µs. These bound each blocking recv and send once
    // the socket is in blocking mode.
    tv.tv_sec = ms / 1000;
    tv.tv_usec = (ms % 1000) * 1000;
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

// Waits for events within the deadline; EINTR restarts with the time that is left. Ok when an
// event came (the events in *revents), TimedOut when the time ran out, Failed when poll failed.
NetStatus waitUntil(int fd, short events, Clock::time_point deadline, short* revents = nullptr)
{
    for (;;) {
        pollfd p{fd, events, 0};
        const int r = ::poll(&p, 1, msLeft(deadline));
        if (r < 0 && errno == EINTR)
            continue;
        if (revents)
            *revents = p.revents;
        return r > 0 ? NetStatus::Ok : r == 0 ? NetStatus::TimedOut : NetStatus::Failed;
    }
}

sockaddr_in ipv4Address(uint32_t networkOrder, uint16_t port)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = networkOrder;
    sa.sin_port = htons(port);
    return sa;
}

// The #if keeps the switch from having two equal case labels where EWOULDBLOCK and EAGAIN are the
// same value.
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
    for (; n < 4; ++n) {
        // Each of the four parts must start with a digit, so empty parts as in "1..2.3" and signs
        // fail here.
        if (*p < '0' || *p > '9')
            return false;
        unsigned v = 0;
        int digits = 0;
        while (*p >= '0' && *p <= '9') {
            v = v * 10 + unsigned(*p - '0');
            // A part has at most three digits and at most the value 255. Leading zeros are
            // accepted, so "010" reads as 10.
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
    // The all-ones limited broadcast address is refused even though it is well formed.
    if (parts[0] == 255 && parts[1] == 255 && parts[2] == 255 && parts[3] == 255)
        return false;
    const uint8_t bytes[4] = {uint8_t(parts[0]), uint8_t(parts[1]), uint8_t(parts[2]), uint8_t(parts[3])};
    static_assert(sizeof out->networkOrder == 4);
    std::memcpy(&out->networkOrder, bytes, 4);
    return true;
}

std::string FormatIpv4(Ipv4 address)
{
    uint8_t b[4];
    std::memcpy(b, &address.networkOrder, 4);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
    return buf;
}

Socket& Socket::operator=(Socket&& other) noexcept
{
    if (this != &other) {
        // The old descriptor is closed before taking the other's. The other is left at -1, so only
        // one object closes it.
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

NetStatus TcpConnection::Connect(Ipv4 address, uint16_t port, int connectTimeoutMs, int ioTimeoutMs)
{
    m_socket.Close();
    Socket s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!s.IsOpen())
        return NetStatus::Failed;
    const int flags = fcntl(s.fd(), F_GETFL);
    // The socket is non-blocking only for the connect, so that connectTimeoutMs can bound it;
    // blocking mode is restored once connected.
    fcntl(s.fd(), F_SETFL, flags | O_NONBLOCK);
    const sockaddr_in sa = ipv4Address(address.networkOrder, port);
    const auto deadline = Clock::now() + std::chrono::milliseconds(connectTimeoutMs);
    if (::connect(s.fd(), reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
        if (errno != EINPROGRESS)
            return statusOfErrno(errno);
        // POLLOUT signals that the attempt ended, not that it succeeded; SO_ERROR tells which.
        if (const NetStatus w = waitUntil(s.fd(), POLLOUT, deadline); w != NetStatus::Ok)
            return w;
        int err = 0;
        socklen_t len = sizeof err;
        getsockopt(s.fd(), SOL_SOCKET, SO_ERROR, &err, &len);
        if (err != 0)
            return statusOfErrno(err);
    }
    // From here on the descriptor blocks and each call is bounded by ioTimeoutMs. TCP_NODELAY
    // sends small writes at once instead of batching them.
    fcntl(s.fd(), F_SETFL, flags & ~O_NONBLOCK);
    setTimeouts(s.fd(), ioTimeoutMs);
    int one = 1;
    setsockopt(s.fd(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    m_socket = std::move(s);
    return NetStatus::Ok;
}

NetStatus TcpConnection::SendAll(const void* data, size_t size, bool dontRoute, int timeoutMs)
{
    if (!m_socket.IsOpen())
        return NetStatus::Failed;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    const auto* p = static_cast<const uint8_t*>(data);
    size_t done = 0;
    // MSG_DONTWAIT makes each send non-blocking whatever the descriptor's mode. A full send buffer
    // then shows as EAGAIN and is waited out by poll within the one deadline.
    const int flags = MSG_NOSIGNAL | MSG_DONTWAIT | (dontRoute ? MSG_DONTROUTE : 0);
    while (done < size) {
        const ssize_t n = ::send(m_socket.fd(), p + done, size - done, flags);
        if (n > 0) {
            done += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (const NetStatus w = waitUntil(m_socket.fd(), POLLOUT, deadline); w != NetStatus::Ok)
                return w;
            continue;
        }
        return statusOfErrno(errno);
    }
    return NetStatus::Ok;
}

NetStatus TcpConnection::WaitReadable(int timeoutMs)
{
    if (!m_socket.IsOpen())
        return NetStatus::Failed;
    short rev = 0;
    const NetStatus w = waitUntil(m_socket.fd(), POLLIN, Clock::now() + std::chrono::milliseconds(timeoutMs), &rev);
    if (w != NetStatus::Ok)
        return w;
    // poll can report only POLLHUP or POLLERR; without readable data that counts as the connection
    // being closed.
    if (rev & POLLIN)
        return NetStatus::Ok;
    return NetStatus::Closed;
}

NetStatus TcpConnection::ReceiveExact(void* data, size_t size, int timeoutMs)
{
    if (!m_socket.IsOpen())
        return NetStatus::Failed;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    auto* p = static_cast<uint8_t*>(data);
    size_t done = 0;
    while (done < size) {
        // Each round waits for readability first, so a short read is followed by another bounded
        // wait rather than a spin.
        if (const NetStatus w = waitUntil(m_socket.fd(), POLLIN, deadline); w != NetStatus::Ok)
            return w;
        const ssize_t n = ::recv(m_socket.fd(), p + done, size - done, MSG_DONTWAIT);
        if (n > 0) {
            done += size_t(n);
            continue;
        }
        // A recv of 0 means the peer ended the stream before size bytes arrived.
        if (n == 0)
            return NetStatus::Closed;
        if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
            continue;
        return statusOfErrno(errno);
    }
    return NetStatus::Ok;
}

UdpPeer::OpenStatus UdpPeer::Open(Ipv4 peer, uint16_t peerPort)
{
    m_socket.Close();
    Socket s(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!s.IsOpen())
        return OpenStatus::SocketFailed;
    // Port 0 on any address lets the system pick a free local port, which LocalPort reports.
    const sockaddr_in local = ipv4Address(htonl(INADDR_ANY), 0);
    if (::bind(s.fd(), reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0)
        return OpenStatus::BindFailed;
    const sockaddr_in remote = ipv4Address(peer.networkOrder, peerPort);
    // Connecting a UDP socket sets the default destination for send and lets an ICMP refusal show
    // as ECONNREFUSED on this socket.
    if (::connect(s.fd(), reinterpret_cast<const sockaddr*>(&remote), sizeof remote) != 0)
        return OpenStatus::ConnectFailed;
    m_peer = peer;
    m_peerPort = peerPort;
    m_socket = std::move(s);
    return OpenStatus::Ok;
}

uint16_t UdpPeer::LocalPort() const
{
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    if (!m_socket.IsOpen() || getsockname(m_socket.fd(), reinterpret_cast<sockaddr*>(&sa), &len) != 0)
        return 0;
    return ntohs(sa.sin_port);
}

NetStatus UdpPeer::Send(const void* data, size_t size)
{
    if (!m_socket.IsOpen())
        return NetStatus::Failed;
    for (;;) {
        const ssize_t n = ::send(m_socket.fd(), data, size, MSG_NOSIGNAL);
        if (n == ssize_t(size))
            return NetStatus::Ok;
        if (n < 0 && errno == EINTR)
            continue;
        // A send that reports fewer bytes than size is Failed, since the datagram did not go out
        // whole.
        return n < 0 ? statusOfErrno(errno) : NetStatus::Failed;
    }
}

NetStatus UdpPeer::Receive(void* data, size_t capacity, size_t* received, int timeoutMs)
{
    *received = 0;
    if (!m_socket.IsOpen())
        return NetStatus::Failed;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (const NetStatus w = waitUntil(m_socket.fd(), POLLIN, deadline); w != NetStatus::Ok)
            return w;
        sockaddr_in from{};
        socklen_t fromLen = sizeof from;
        // With MSG_TRUNC, n is the datagram's real length and may exceed capacity; that value goes
        // to *received.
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
        if (from.sin_family != AF_INET || from.sin_addr.s_addr != m_peer.networkOrder
            || ntohs(from.sin_port) != m_peerPort)
            continue;  // not from the peer: not a reply
        *received = size_t(n);
        return NetStatus::Ok;
    }
}

}  // namespace plat
