// One end of a socket pair as a byte link, for tests that play the gateway at the other end. It
// counts its receive calls (one recv each), so that a test can tell how many a read took.
#pragma once

#include "platform/net/byte_link.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

class SocketLink : public plat::DescriptorLink {
public:
    explicit SocketLink(int fd) : m_fd(fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }
    ~SocketLink() override { Close(); }
    bool IsOpen() const override { return m_fd >= 0; }
    void Close() override
    {
        if (m_fd >= 0)
            ::close(std::exchange(m_fd, -1));
    }
    // The receive calls made so far (read on any thread once the reader has been joined).
    long Receives() const { return m_receives.load(); }

protected:
    int descriptor() const override { return m_fd; }
    Step ReadStep(uint8_t* data, size_t capacity, bool) override
    {
        ++m_receives;
        const ssize_t n = ::recv(m_fd, data, capacity, 0);
        if (n > 0)
            return {long(n)};
        if (n == 0)
            return {0, plat::LinkStatus::Closed};
        return {0, errno == EAGAIN || errno == EINTR ? plat::LinkStatus::Ok : plat::LinkStatus::Failed};
    }
    Step WriteStep(const uint8_t* data, size_t size, bool) override
    {
        const ssize_t n = ::send(m_fd, data, size, MSG_NOSIGNAL);
        return n >= 0 ? Step{long(n)} : Step{0, plat::LinkStatus::Failed};
    }

private:
    int m_fd;
    std::atomic<long> m_receives{0};
};
