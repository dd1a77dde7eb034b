/*
 * Moves bytes over a descriptor against a steady-clock deadline: each step is tried first, and
 * when it moves nothing, poll waits for readiness until the deadline. Reads smaller than the
 * link's buffer fill the whole buffer and hand out a part, keeping the rest between m_bufferedFrom
 * and m_bufferedTo for the next read, which takes it before touching the descriptor.
 */
#include "byte_link.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>

namespace plat {

Deadline DeadlineIn(int ms)
{
    // A negative wait counts as zero, so the deadline is now.
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(ms < 0 ? 0 : ms);
}

int MsUntil(Deadline deadline, Deadline now)
{
    // Rounds up, so 2.3 ms left gives 3 and poll still waits; truncating would give 0 and poll
    // without waiting during the last millisecond.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
    return left < 0 ? 0 : int(left);
}

int MsUntil(Deadline deadline)
{
    return MsUntil(deadline, std::chrono::steady_clock::now());
}

int PollUntil(int fd, short events, Deadline deadline, short* revents)
{
    for (;;) {
        pollfd p{fd, events, 0};
        const int r = ::poll(&p, 1, MsUntil(deadline));
        // A signal that interrupts poll retries it with the time left recomputed from the
        // deadline.
        if (r < 0 && errno == EINTR)
            continue;
        *revents = r > 0 ? p.revents : 0;
        return r;
    }
}

LinkStatus DescriptorLink::wait(short events, Deadline deadline, short* revents) const
{
    const int r = PollUntil(descriptor(), events, deadline, revents);
    // POLLNVAL means the descriptor is not open, which counts as failure rather than readiness.
    if (r < 0 || (r > 0 && (*revents & POLLNVAL)))
        return LinkStatus::Failed;
    return r == 0 ? LinkStatus::TimedOut : LinkStatus::Ok;
}

LinkStatus DescriptorLink::Send(const uint8_t* data, size_t size, Deadline deadline, bool dontRoute)
{
    if (!IsOpen())
        return LinkStatus::Failed;
    size_t done = 0;
    while (done < size) {
        const Step step = WriteStep(data + done, size - done, dontRoute);
        if (step.end != LinkStatus::Ok)
            return step.end;
        if (step.bytes > 0) {
            done += size_t(step.bytes);
            continue;
        }
        short revents = 0;
        // A step that wrote nothing waits until the descriptor accepts more; a timeout ends the
        // send with part of the bytes possibly already written.
        if (const LinkStatus w = wait(POLLOUT, deadline, &revents); w != LinkStatus::Ok)
            return w;
    }
    return LinkStatus::Ok;
}

size_t DescriptorLink::takeBuffered(uint8_t* data, size_t capacity)
{
    const size_t n = std::min(capacity, m_bufferedTo - m_bufferedFrom);
    if (n == 0)
        return 0;
    std::memcpy(data, m_buffer + m_bufferedFrom, n);
    m_bufferedFrom += n;
    if (m_bufferedFrom == m_bufferedTo)
        DropBuffered();
    return n;
}

LinkStatus DescriptorLink::receive(uint8_t* data, size_t capacity, size_t* received, Deadline deadline)
{
    *received = 0;
    // Large reads go straight into the caller's memory; smaller ones read a whole buffer so that
    // extra bytes are kept for later.
    const bool direct = capacity >= kReadBufferSize;
    for (;;) {
        short revents = 0;
        if (const LinkStatus w = wait(POLLIN, deadline, &revents); w != LinkStatus::Ok)
            return w;
        const Step step = direct ? ReadStep(data, capacity, (revents & POLLHUP) != 0)
                                 : ReadStep(m_buffer, kReadBufferSize, (revents & POLLHUP) != 0);
        if (step.end != LinkStatus::Ok)
            return step.end;
        if (step.bytes > 0) {
            if (direct) {
                *received = size_t(step.bytes);
            } else {
                // The buffer is empty here: ReadExact drains it first and ReadAvailable returns
                // buffered bytes without calling receive, so refilling from index 0 loses nothing.
                m_bufferedFrom = 0;
                m_bufferedTo = size_t(step.bytes);
                *received = takeBuffered(data, capacity);
            }
            return LinkStatus::Ok;
        }
        // A ready descriptor whose step brought no bytes is polled again until the deadline runs
        // out.
        if (MsUntil(deadline) == 0)
            return LinkStatus::TimedOut;
    }
}

LinkStatus DescriptorLink::ReadExact(uint8_t* data, size_t size, Deadline deadline, size_t* received)
{
    size_t done = 0;
    auto end = [&](LinkStatus s) {
        if (received)
            *received = done;
        return s;
    };
    if (!IsOpen())
        return end(LinkStatus::Failed);
    // Buffered bytes come first, keeping the stream in order.
    done = takeBuffered(data, size);
    while (done < size) {
        size_t n = 0;
        if (const LinkStatus s = receive(data + done, size - done, &n, deadline); s != LinkStatus::Ok)
            return end(s);
        done += n;
    }
    return end(LinkStatus::Ok);
}

LinkStatus DescriptorLink::ReadAvailable(uint8_t* data, size_t capacity, size_t* received, Deadline deadline)
{
    *received = 0;
    if (!IsOpen())
        return LinkStatus::Failed;
    if (capacity == 0)
        return LinkStatus::Ok;
    if (m_bufferedFrom != m_bufferedTo) {
        *received = takeBuffered(data, capacity);
        return LinkStatus::Ok;
    }
    return receive(data, capacity, received, deadline);
}

}  // namespace plat
