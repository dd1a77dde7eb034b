/*
 * Finds the machine's usable IPv4 addresses and drives one broadcast-capable UDP socket per
 * address. A caller takes an address from LocalIpv4Addresses, opens a UdpBroadcastSocket bound to
 * it, sends with SendTo and collects answers with Receive until it times out.
 */
#include "udp_broadcast.h"

#include <arpa/inet.h>
#include <cerrno>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

namespace plat {

std::vector<Ipv4> LocalIpv4Addresses(size_t maxCount)
{
    std::vector<Ipv4> out;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return out;
    // The size test in the loop condition stops the walk at maxCount, so 0 gives an empty vector,
    // and freeifaddrs still runs after the loop.
    for (const ifaddrs* a = list; a != nullptr && out.size() < maxCount; a = a->ifa_next) {
        if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_INET)
            continue;
        if ((a->ifa_flags & IFF_UP) == 0 || (a->ifa_flags & IFF_LOOPBACK) != 0)
            continue;
        // sin_addr is already in network byte order and is stored as it is.
        out.push_back({reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr.s_addr});
    }
    freeifaddrs(list);
    return out;
}

bool UdpBroadcastSocket::Open(Ipv4 local, uint16_t port)
{
    Close();
    Socket s(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!s.IsOpen())
        return false;
    // Without SO_BROADCAST the kernel refuses a sendto to a broadcast address.
    const int on = 1;
    if (::setsockopt(s.fd(), SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0)
        return false;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = local.networkOrder;
    sa.sin_port = htons(port);
    if (::bind(s.fd(), reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0)
        return false;
    m_socket = std::move(s);
    return true;
}

NetStatus UdpBroadcastSocket::SendTo(Ipv4 to, uint16_t port, const void* data, size_t size)
{
    if (!IsOpen())
        return NetStatus::Failed;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = to.networkOrder;
    sa.sin_port = htons(port);
    ssize_t n;
    do
        n = ::sendto(m_socket.fd(), data, size, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
    while (n < 0 && errno == EINTR);
    // A datagram goes out whole or not at all, so any other count, and any error but EINTR, is
    // Failed.
    return n == ssize_t(size) ? NetStatus::Ok : NetStatus::Failed;
}

NetStatus UdpBroadcastSocket::Receive(void* data, size_t capacity, size_t* length, int timeoutMs)
{
    *length = 0;
    if (!IsOpen())
        return NetStatus::Failed;
    const Deadline end = DeadlineIn(timeoutMs);
    for (;;) {
        short revents = 0;
        const int ready = PollUntil(m_socket.fd(), POLLIN, end, &revents);
        if (ready <= 0)
            return ready == 0 ? NetStatus::TimedOut : NetStatus::Failed;
        // MSG_TRUNC makes recv return the datagram's full length even when only capacity bytes
        // were copied. MSG_DONTWAIT keeps a datagram that vanished after poll from blocking past
        // the deadline; the loop then polls again.
        const ssize_t n = ::recv(m_socket.fd(), data, capacity, MSG_DONTWAIT | MSG_TRUNC);
        if (n >= 0) {
            *length = size_t(n);
            return NetStatus::Ok;
        }
        if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)
            return NetStatus::Failed;
    }
}

}  // namespace plat
