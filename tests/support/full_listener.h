// A listener on loopback that never accepts, its queue filled: a further connect's request is
// dropped, as a peer behind a silent firewall drops it, and the connect waits.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

class FullListener {
public:
    // On this port, or on one the system chooses (0); port stays 0 when it cannot listen.
    explicit FullListener(uint16_t on = 0)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sa.sin_port = htons(on);
        socklen_t len = sizeof sa;
        const int one = 1;
        ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(m_fd, 0) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0)
            return;
        // Connects that complete and are never accepted, until the queue holds no more.
        for (int i = 0; i < 8; ++i) {
            const int c = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            m_clients.push_back(c);
            ::connect(c, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
        }
        // Lets the handshakes that can complete do so.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        port = ntohs(sa.sin_port);
    }
    ~FullListener()
    {
        for (int c : m_clients)
            ::close(c);
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FullListener(const FullListener&) = delete;
    FullListener& operator=(const FullListener&) = delete;

    uint16_t port = 0;

private:
    int m_fd = -1;
    std::vector<int> m_clients;
};
