// One interface for every medium a gateway is reached by: a TCP connection (net_socket.h) or a
// serial line (serial_link.h). A request is written once and runs over either: send; read exactly
// n bytes before a deadline; read what has arrived; close. Every call is bounded by its deadline
// and gives no more than it was asked for: bytes that arrived beyond that wait in the link for its
// next read.
//
// A link belongs to one thread at a time: the thread that reads it also closes it (stop a reading
// worker first, then close).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace plat {

using Deadline = std::chrono::steady_clock::time_point;
// Now plus ms (a negative ms counts as 0).
Deadline DeadlineIn(int ms);
// Milliseconds left from now until the deadline, rounded up, so that a wait of that many
// milliseconds (a poll, a sleep) never ends before the deadline; 0 once it has passed.
int MsUntil(Deadline deadline, Deadline now);
// The same from the clock's now.
int MsUntil(Deadline deadline);
// poll() on one descriptor until the deadline, started again with the time left when a signal
// interrupts it: poll's result, with the events it reported in *revents.
int PollUntil(int fd, short events, Deadline deadline, short* revents);

enum class LinkStatus {
    Ok,
    TimedOut,  // the deadline passed first
    Closed,    // the other end closed or reset the link, or the line hung up
    Failed,    // the link is not open, or the system reported another error
};

class ByteLink {
public:
    virtual ~ByteLink() = default;

    virtual bool IsOpen() const = 0;
    // Writes every byte before the deadline. dontRoute: a routed medium (TCP) reaches only hosts
    // on a directly attached network; other media ignore it.
    virtual LinkStatus Send(const uint8_t* data, size_t size, Deadline deadline, bool dontRoute) = 0;
    // Reads exactly size bytes, unless the deadline passes or the link ends first. *received (when
    // given) is the number of bytes read into data, also on failure.
    virtual LinkStatus ReadExact(uint8_t* data, size_t size, Deadline deadline, size_t* received = nullptr) = 0;
    // Reads what has arrived, at most capacity bytes, waiting until the deadline for the first
    // byte; a deadline that has passed takes only what is there already. Ok with *received > 0
    // (0 only for a capacity of 0); else *received == 0 and TimedOut when nothing arrived in time,
    // Closed when the other end closed or reset the link or the line hung up, Failed when the link
    // is not open or the system reported another error.
    virtual LinkStatus ReadAvailable(uint8_t* data, size_t capacity, size_t* received, Deadline deadline) = 0;
    // Ends the link; closing a closed link does nothing.
    virtual void Close() = 0;
};

// The reads and writes of a link over a non-blocking file descriptor, waiting with poll(); the
// TCP and serial links differ only in their single read and write steps.
//
// A read step takes everything that has arrived (as much as a buffer of the link's holds) with one
// system call, and the reads are served from that: a reader that takes a frame piece by piece (its
// first byte, its length, the rest) costs one wait and one read step for all of it, not one each.
// The step never waits for more than has arrived. What a read leaves in the buffer is the next
// read's, on the same link only: a link opened again, or a serial line purged, starts with nothing
// of it; a closed link gives nothing.
class DescriptorLink : public ByteLink {
public:
    LinkStatus Send(const uint8_t* data, size_t size, Deadline deadline, bool dontRoute) override;
    LinkStatus ReadExact(uint8_t* data, size_t size, Deadline deadline, size_t* received = nullptr) override;
    LinkStatus ReadAvailable(uint8_t* data, size_t capacity, size_t* received, Deadline deadline) override;

protected:
    // Forgets what was read from the descriptor and not yet taken: for a descriptor opened anew,
    // and when what waits on the medium is thrown away.
    void DropBuffered() { m_bufferedFrom = m_bufferedTo = 0; }

    // What one non-blocking step did: bytes moved (> 0), none for now (0), or how the link ended.
    struct Step {
        long bytes = 0;
        LinkStatus end = LinkStatus::Ok;  // Closed or Failed ends the call
    };
    virtual int descriptor() const = 0;
    // One read attempt; hungUp says that poll() reported a hang-up.
    virtual Step ReadStep(uint8_t* data, size_t capacity, bool hungUp) = 0;
    virtual Step WriteStep(const uint8_t* data, size_t size, bool dontRoute) = 0;

private:
    // Waits for events until the deadline: Ok (with what poll reported), TimedOut or Failed.
    LinkStatus wait(short events, Deadline deadline, short* revents) const;
    // Copies what the buffer holds, at most capacity bytes, into data: the bytes copied.
    size_t takeBuffered(uint8_t* data, size_t capacity);
    // Waits until the deadline for bytes to arrive, then reads what has arrived: into data when the
    // caller wants a buffer's worth or more, else into the buffer and on from there, at most capacity
    // bytes either way. Ok with *received > 0, TimedOut, Closed or Failed.
    LinkStatus receive(uint8_t* data, size_t capacity, size_t* received, Deadline deadline);

    // How much a read step takes at most: many of the gateway's frames.
    static constexpr size_t kReadBufferSize = 4096;
    uint8_t m_buffer[kReadBufferSize];
    size_t m_bufferedFrom = 0;  // the bytes not yet taken: m_buffer[m_bufferedFrom, m_bufferedTo)
    size_t m_bufferedTo = 0;
};

}  // namespace plat
