// UDP broadcast on each local IPv4 address: the machine's addresses, and a socket bound to one of
// them that may send to the limited broadcast address and receives the unicast answers. On Linux a
// broadcast from a socket bound to an address leaves through the interface that owns it.
#pragma once

#include "net_socket.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace plat {

// The IPv4 addresses of the interfaces that are up, loopback left out, in the system's order; at
// most maxCount.
std::vector<Ipv4> LocalIpv4Addresses(size_t maxCount);

class UdpBroadcastSocket {
public:
    // A UDP socket with broadcasting allowed, bound to the local address and port. False (and no
    // socket) when any step fails.
    bool Open(Ipv4 local, uint16_t port);
    bool IsOpen() const { return m_socket.IsOpen(); }
    void Close() { m_socket.Close(); }

    NetStatus SendTo(Ipv4 to, uint16_t port, const void* data, size_t size);
    // Waits at most timeoutMs for one datagram and reads at most capacity bytes of it; *length is
    // the datagram's real length (also when it was longer than capacity).
    NetStatus Receive(void* data, size_t capacity, size_t* length, int timeoutMs);

private:
    Socket m_socket;
};

}  // namespace plat
