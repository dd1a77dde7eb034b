// Reading and writing the gateway's frames on a byte link, bounded in bytes and time: exactly n
// bytes (the first within the receive time-out, the rest of a frame without a long pause), one
// plain reply by its length field, one enciphered frame by its header, and an enciphered request
// with its reply. Every wait also ends at the deadline of the call it belongs to, and when its
// stop flag is raised.
#pragma once

#include "platform/net/byte_link.h"
#include "quenlo/link/secured_frame.h"

#include <atomic>

namespace quenlo {

// How long a receive waits for its frame: the whole frame (its first byte and every byte after
// it) must have arrived within this time of the start of the wait, as any receive of the link
// gives up after it. And how long the rest of a frame that has begun may pause.
inline constexpr int kReceiveTimeoutMs = 10000;
inline constexpr int kFrameGapMs = 500;

// What bounds a wait besides its own time-outs: the deadline of the whole call it is part of, and
// a flag that gives it up (looked at every 50 ms).
struct WaitBound {
    plat::Deadline end = plat::Deadline::max();
    const std::atomic<bool>* stop = nullptr;
};

enum class ReadEnd {
    Ok,
    TimedOut,  // nothing (or not all) within the time
    Closed,    // the gateway closed the link, or the line hung up
    Failed,    // the link is not open or failed
    Stopped,   // the stop flag was raised while waiting
};

// Reads exactly size bytes: the first before `first`, each later piece within gapMs of the one
// before, all before bound.end. *got: the bytes read, also on failure.
ReadEnd ReadBytes(plat::ByteLink& link, uint8_t* out, size_t size, plat::Deadline first, int gapMs,
                  const WaitBound& bound = {}, size_t* got = nullptr);

// Throws away what has arrived and not been read (a late reply to an earlier request).
void DropPending(plat::ByteLink& link);

// How a plain reply's length field gives its size.
enum class PlainForm {
    Short,     // first dialect: command, one length byte n, n bytes, sum (n + 3)
    Dialect2,  // second dialect: command, 16-bit length L that counts the bytes after it (L + 3)
};
// Reads one plain reply of at most max bytes, whole within the receive time-out: bytes are taken
// until its length field's size and need bytes are in (and then what has arrived with them), or
// until no byte has come for the frame gap. need: the bytes the caller reads, for replies whose
// bytes 1-2 are no length field. False, with *reply empty, when nothing came, the wait was given
// up, or the reply is shorter than its length field says: a gateway may leave out the sum at its
// end (its reset reply is four bytes whose length field counts five), but a reply that lacks more
// than that claims data it does not carry.
bool ReadPlainReply(plat::ByteLink& link, PlainForm form, size_t max, Bytes* reply, size_t need = 0,
                    const WaitBound& bound = {});

// One enciphered frame read from the link, whole before `by`: up to maxSkip stray bytes before its
// start byte are skipped; a header that is none (its LEN of no form) is given back with headerValid
// false and its three bytes consumed.
struct SecuredRead {
    ReadEnd end = ReadEnd::Failed;  // Ok: frame holds a whole frame, or a bad header
    bool headerValid = false;
    Bytes frame;
};
SecuredRead ReadSecuredFrame(plat::ByteLink& link, plat::Deadline by, size_t maxSkip, const WaitBound& bound = {});

// Stray bytes a request's reply may be preceded by before it is given up.
inline constexpr size_t kReplyStrayBytes = 64;

// A request's reply: one whole enciphered frame within the receive time-out, a few stray bytes
// before it skipped. False when none came, or when the wait was given up.
bool ReadSecuredReply(plat::ByteLink& link, Bytes* frame, const WaitBound& bound = {});

}  // namespace quenlo
