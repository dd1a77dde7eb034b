// Reading and writing the gateway's frames on a byte link, bounded in bytes and time: exactly n
// bytes (the first within the receive time-out, the rest of a frame without a long pause), one
// plain reply by its length field, one enciphered frame by its header, and an enciphered request
// with its reply.
#pragma once

#include "platform/byte_link.h"
#include "quenlo/link/secured_frame.h"

#include <atomic>

namespace quenlo {

// How long a receive waits for a reply to begin, and how long the rest of a frame that has begun
// may pause before it is given up.
inline constexpr int kReceiveTimeoutMs = 10000;
inline constexpr int kFrameGapMs = 500;

enum class ReadEnd {
    Ok,
    TimedOut,  // nothing (or not all) within the time
    Closed,    // the gateway closed the link, or the line hung up
    Failed,    // the link is not open or failed
    Stopped,   // the stop flag was raised while waiting
};

// Reads exactly size bytes: the first before `first`, each later piece within gapMs of the one
// before. stop (when given) is looked at every 50 ms. *got: the bytes read, also on failure.
ReadEnd ReadBytes(plat::ByteLink& link, uint8_t* out, size_t size, plat::Deadline first, int gapMs,
                  const std::atomic<bool>* stop = nullptr, size_t* got = nullptr);

// Throws away what has arrived and not been read (a late reply to an earlier request).
void DropPending(plat::ByteLink& link);

// How a plain reply's length field gives its size.
enum class PlainForm {
    Short,     // first dialect: command, one length byte n, n bytes, sum (n + 3)
    Dialect2,  // second dialect: command, 16-bit length L that counts the bytes after it (L + 3)
};
// Reads one plain reply of at most max bytes: it must begin within the receive time-out; then bytes
// are taken until no byte has come for the frame gap (a reply shorter than its length field says),
// or, once the length field's size and need bytes are in, until what has arrived with them is taken.
// need: the bytes the caller reads, for replies whose bytes 1-2 are no length field. False when
// nothing came.
bool ReadPlainReply(plat::ByteLink& link, PlainForm form, size_t max, Bytes* reply, size_t need = 0);

// One enciphered frame read from the link: up to maxSkip stray bytes before its start byte are
// skipped; a header that is none (its LEN of no form) is given back with headerValid false and
// its three bytes consumed.
struct SecuredRead {
    ReadEnd end = ReadEnd::Failed;  // Ok: frame holds a whole frame, or a bad header
    bool headerValid = false;
    Bytes frame;
};
SecuredRead ReadSecuredFrame(plat::ByteLink& link, plat::Deadline first, size_t maxSkip,
                             const std::atomic<bool>* stop = nullptr);

// A request's reply: one whole enciphered frame within the receive time-out, a few stray bytes
// before it skipped. False when none came, or when stop (looked at every 50 ms) was raised.
bool ReadSecuredReply(plat::ByteLink& link, Bytes* frame, const std::atomic<bool>* stop = nullptr);

}  // namespace quenlo
