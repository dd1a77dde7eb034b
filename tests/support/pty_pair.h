// A pseudo-terminal pair for the serial tests: the test holds the master end and plays the device
// at the far end of the line; the code under test opens the slave end as its serial line.
#pragma once

#include "support/hang_guard.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

class PtyPair {
public:
    PtyPair()
    {
        m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0)
            return;
        if (const char* name = ptsname(m_master))
            m_slave = name;
    }
    ~PtyPair() { CloseMaster(); }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool ok() const { return m_master >= 0 && !m_slave.empty(); }
    const std::string& slave() const { return m_slave; }

    bool Write(const std::vector<uint8_t>& bytes)
    {
        return ::write(m_master, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    }

    // Reads until n bytes came or timeoutMs passed; what came.
    std::vector<uint8_t> Read(size_t n, int timeoutMs = kHangGuardMs)
    {
        std::vector<uint8_t> out;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (out.size() < n) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                break;
            pollfd p{m_master, POLLIN, 0};
            if (::poll(&p, 1, int(left.count())) <= 0)
                break;
            uint8_t buf[512];
            const ssize_t got = ::read(m_master, buf, std::min(sizeof buf, n - out.size()));
            if (got <= 0)
                break;
            out.insert(out.end(), buf, buf + got);
        }
        return out;
    }

    // True once the slave end has been closed by everyone who had it open: the master then reads
    // end of line (EIO) at once.
    bool SlaveHungUp(int timeoutMs = kHangGuardMs)
    {
        pollfd p{m_master, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0 || (p.revents & POLLHUP) == 0)
            return false;
        uint8_t b = 0;
        return ::read(m_master, &b, 1) < 0 && errno == EIO;
    }

    void CloseMaster()
    {
        if (m_master >= 0)
            ::close(m_master);
        m_master = -1;
    }

private:
    int m_master = -1;
    std::string m_slave;
};
