#include "link_io.h"

#include <algorithm>

namespace quenlo {
namespace {

bool passed(plat::Deadline d) { return std::chrono::steady_clock::now() >= d; }

// Reads what arrives before `until` (at most capacity bytes), looking at the stop flag every
// 50 ms: Ok with *n > 0, TimedOut, Closed, Failed or Stopped.
ReadEnd readSome(plat::ByteLink& link, uint8_t* out, size_t capacity, size_t* n, plat::Deadline until,
                 const std::atomic<bool>* stop)
{
    *n = 0;
    for (;;) {
        if (stop && stop->load())
            return ReadEnd::Stopped;
        const plat::Deadline slice = stop ? std::min(until, plat::DeadlineIn(50)) : until;
        switch (link.ReadAvailable(out, capacity, n, slice)) {
        case plat::LinkStatus::Ok: return ReadEnd::Ok;
        case plat::LinkStatus::TimedOut:
            if (passed(until))
                return ReadEnd::TimedOut;
            break;
        case plat::LinkStatus::Closed: return ReadEnd::Closed;
        case plat::LinkStatus::Failed: return ReadEnd::Failed;
        }
    }
}

}  // namespace

ReadEnd ReadBytes(plat::ByteLink& link, uint8_t* out, size_t size, plat::Deadline first, int gapMs,
                  const WaitBound& bound, size_t* got)
{
    size_t done = 0;
    plat::Deadline deadline = first;
    ReadEnd end = ReadEnd::Ok;
    while (done < size) {
        size_t n = 0;
        end = readSome(link, out + done, size - done, &n, std::min(deadline, bound.end), bound.stop);
        if (end != ReadEnd::Ok)
            break;
        done += n;
        deadline = plat::DeadlineIn(gapMs);
    }
    if (got)
        *got = done;
    return end;
}

void DropPending(plat::ByteLink& link)
{
    uint8_t sink[512];
    for (int i = 0; i < 128; ++i) {
        size_t n = 0;
        if (link.ReadAvailable(sink, sizeof sink, &n, plat::DeadlineIn(0)) != plat::LinkStatus::Ok || n == 0)
            return;
    }
}

bool ReadPlainReply(plat::ByteLink& link, PlainForm form, size_t max, Bytes* reply, size_t need, const WaitBound& bound)
{
    reply->clear();
    if (max == 0)
        return false;
    // The whole reply within the receive time-out of the start of its wait.
    const WaitBound whole{std::min(bound.end, plat::DeadlineIn(kReceiveTimeoutMs)), bound.stop};
    uint8_t b = 0;
    if (ReadBytes(link, &b, 1, whole.end, kFrameGapMs, whole) != ReadEnd::Ok)
        return false;
    reply->push_back(b);
    const size_t header = form == PlainForm::Short ? 2 : 3;
    // The size its length field announces; 0 until the field is in.
    auto announced = [&]() -> size_t {
        const Bytes& r = *reply;
        if (r.size() < header)
            return 0;
        return form == PlainForm::Short ? size_t(r[1]) + 3 : ((size_t(r[1]) << 8) | r[2]) + 3;
    };
    need = std::min(need, max);
    while (reply->size() < max) {
        const size_t total = announced();
        // Once the frame its length field announces is in, and the bytes the caller reads, only
        // what has arrived with it is taken: a gateway may send more than its length field counts,
        // and those bytes must not be taken for the next reply.
        const bool complete = total != 0 && reply->size() >= total && reply->size() >= need;
        uint8_t buf[256];
        size_t n = 0;
        const plat::Deadline until = complete ? plat::DeadlineIn(0) : std::min(plat::DeadlineIn(kFrameGapMs), whole.end);
        const ReadEnd end = readSome(link, buf, std::min(max - reply->size(), sizeof buf), &n, until, whole.stop);
        if (end == ReadEnd::Stopped) {
            reply->clear();
            return false;
        }
        if (end != ReadEnd::Ok)
            break;  // nothing more came: what came is the reply
        reply->insert(reply->end(), buf, buf + n);
    }
    if (announced() > reply->size() + 1) {
        reply->clear();  // it claims more than it carries
        return false;
    }
    return true;
}

SecuredRead ReadSecuredFrame(plat::ByteLink& link, plat::Deadline by, size_t maxSkip, const WaitBound& bound)
{
    SecuredRead r;
    const WaitBound whole{std::min(bound.end, by), bound.stop};
    uint8_t h[3] = {};
    for (size_t skipped = 0;; ++skipped) {
        r.end = ReadBytes(link, h, 1, whole.end, kFrameGapMs, whole);
        if (r.end != ReadEnd::Ok)
            return r;
        if (h[0] == kSecuredStart)
            break;
        if (skipped >= maxSkip) {
            r.end = ReadEnd::TimedOut;  // no frame where one was due
            return r;
        }
    }
    r.end = ReadBytes(link, h + 1, 2, plat::DeadlineIn(kFrameGapMs), kFrameGapMs, whole);
    if (r.end != ReadEnd::Ok)
        return r;
    r.frame.assign(h, h + 3);
    const SecuredHeader header = ReadSecuredHeader(h);
    if (!header.valid)
        return r;
    r.headerValid = true;
    r.frame.resize(3 + header.restSize());
    r.end = ReadBytes(link, r.frame.data() + 3, header.restSize(), plat::DeadlineIn(kFrameGapMs), kFrameGapMs, whole);
    return r;
}

bool ReadSecuredReply(plat::ByteLink& link, Bytes* frame, const WaitBound& bound)
{
    SecuredRead r = ReadSecuredFrame(link, plat::DeadlineIn(kReceiveTimeoutMs), kReplyStrayBytes, bound);
    if (r.end != ReadEnd::Ok || !r.headerValid)
        return false;
    *frame = std::move(r.frame);
    return true;
}

}  // namespace quenlo
