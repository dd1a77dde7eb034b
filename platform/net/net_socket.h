// Sockets for the gateway exchanges: TCP as a byte link with a bounded connect, UDP bound to any
// port and tied to one peer. Every call is bounded by a time-out; sends never raise SIGPIPE; a
// descriptor is shut down before it is closed and closed exactly once.
#pragma once

#include "platform/net/byte_link.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace plat {

// An IPv4 address in network byte order (first octet first in memory).
struct Ipv4 {
    uint32_t networkOrder = 0;
};

// Dotted text to an address, as the Windows conversion does it: four decimal numbers 0..255
// separated by dots; "255.255.255.255" is refused like any other text that is not an address
// (the conversion cannot tell it from its error value).
bool ParseIpv4(const char* text, Ipv4* out);
std::string FormatIpv4(Ipv4 address);
// The same for four address bytes as they stand in a frame (network order).
std::string FormatIpv4(const uint8_t* bytes);

enum class NetStatus {
    Ok,
    TimedOut,   // nothing (or not enough) within the time-out
    Closed,     // the peer closed the connection
    Refused,    // connection refused or reset
    Failed,     // any other socket error
};

// One socket descriptor. Moving hands the descriptor over; Close() is idempotent.
class Socket {
public:
    Socket() = default;
    explicit Socket(int fd) : m_fd(fd) {}
    ~Socket() { Close(); }
    Socket(Socket&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    Socket& operator=(Socket&& other) noexcept;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    // Shuts both directions down (which wakes a receive blocked in another thread), then closes.
    void Close();

private:
    int m_fd = -1;
};

// A TCP connection as a byte link: connected within a bound, then every send and read bounded by
// its deadline. Sends never raise SIGPIPE; closing shuts the connection down first.
class TcpLink : public DescriptorLink {
public:
    TcpLink() = default;

    // Connects within connectTimeoutMs (a link open before is closed first). A raised stop flag
    // gives the connect up within 50 ms: TimedOut.
    NetStatus Connect(Ipv4 address, uint16_t port, int connectTimeoutMs, const std::atomic<bool>* stop = nullptr);
    bool IsOpen() const override { return m_socket.IsOpen(); }
    void Close() override { m_socket.Close(); }

protected:
    int descriptor() const override { return m_socket.fd(); }
    Step ReadStep(uint8_t* data, size_t capacity, bool hungUp) override;
    Step WriteStep(const uint8_t* data, size_t size, bool dontRoute) override;

private:
    Socket m_socket;
};

// A UDP socket bound to any local address and a port the system chooses, for one peer: requests
// go to the peer's address and port, and only datagrams from the peer's address are received,
// from whichever port it answers.
class UdpPeer {
public:
    enum class OpenStatus { Ok, SocketFailed, BindFailed };
    OpenStatus Open(Ipv4 peer, uint16_t peerPort);
    NetStatus Send(const void* data, size_t size);
    // Receives one datagram from the peer's address, of at most capacity bytes, within the
    // time-out; *received is its size (a longer datagram is cut to capacity and reported with its
    // full size). Datagrams of other hosts are dropped.
    NetStatus Receive(void* data, size_t capacity, size_t* received, int timeoutMs);
    void Close() { m_socket.Close(); }

private:
    Socket m_socket;
    Ipv4 m_peer;
    uint16_t m_peerPort = 0;
};

}  // namespace plat
