#include "link_io.h"

#include <algorithm>

namespace quenlo {
namespace {

bool passed(plat::Deadline d) { return std::chrono::steady_clock::now() >= d; }

// Bytes a request's reply may be preceded by before it is given up.
constexpr size_t kReplyStrayBytes = 64;

}  // namespace

ReadEnd ReadBytes(plat::ByteLink& link, uint8_t* out, size_t size, plat::Deadline first, int gapMs,
                  const std::atomic<bool>* stop, size_t* got)
{
    size_t done = 0;
    auto finish = [&](ReadEnd e) {
        if (got)
            *got = done;
        return e;
    };
    plat::Deadline deadline = first;
    while (done < size) {
        if (stop && stop->load())
            return finish(ReadEnd::Stopped);
        const plat::Deadline slice = stop ? std::min(deadline, plat::DeadlineIn(50)) : deadline;
        size_t n = 0;
        switch (link.ReadAvailable(out + done, size - done, &n, slice)) {
        case plat::LinkStatus::Ok:
            done += n;
            deadline = plat::DeadlineIn(gapMs);
            break;
        case plat::LinkStatus::TimedOut:
            if (passed(deadline))
                return finish(ReadEnd::TimedOut);
            break;
        case plat::LinkStatus::Closed: return finish(ReadEnd::Closed);
        case plat::LinkStatus::Failed: return finish(ReadEnd::Failed);
        }
    }
    return finish(ReadEnd::Ok);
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

bool ReadPlainReply(plat::ByteLink& link, PlainForm form, size_t max, Bytes* reply, size_t need)
{
    reply->clear();
    if (max == 0)
        return false;
    uint8_t b = 0;
    if (ReadBytes(link, &b, 1, plat::DeadlineIn(kReceiveTimeoutMs), kFrameGapMs) != ReadEnd::Ok)
        return false;
    reply->push_back(b);
    const size_t header = form == PlainForm::Short ? 2 : 3;
    need = std::min(need, max);
    while (reply->size() < max) {
        const Bytes& r = *reply;
        size_t total = 0;  // unknown until the length field is in
        if (r.size() >= header)
            total = form == PlainForm::Short ? size_t(r[1]) + 3 : ((size_t(r[1]) << 8) | r[2]) + 3;
        // Once the frame its length field announces is in, and the bytes the caller reads, only
        // what has arrived with it is taken: a gateway may send more than its length field counts,
        // and those bytes must not be taken for the next reply.
        const bool whole = total != 0 && r.size() >= total && r.size() >= need;
        uint8_t buf[256];
        size_t n = 0;
        if (link.ReadAvailable(buf, std::min(max - r.size(), sizeof buf), &n, plat::DeadlineIn(whole ? 0 : kFrameGapMs))
                != plat::LinkStatus::Ok
            || n == 0)
            break;  // nothing more came: what came is the reply
        reply->insert(reply->end(), buf, buf + n);
    }
    return true;
}

SecuredRead ReadSecuredFrame(plat::ByteLink& link, plat::Deadline first, size_t maxSkip, const std::atomic<bool>* stop)
{
    SecuredRead r;
    uint8_t h[3] = {};
    for (size_t skipped = 0;; ++skipped) {
        r.end = ReadBytes(link, h, 1, first, kFrameGapMs, stop);
        if (r.end != ReadEnd::Ok)
            return r;
        if (h[0] == kSecuredStart)
            break;
        if (skipped >= maxSkip) {
            r.end = ReadEnd::TimedOut;  // no frame where one was due
            return r;
        }
    }
    r.end = ReadBytes(link, h + 1, 2, plat::DeadlineIn(kFrameGapMs), kFrameGapMs, stop);
    if (r.end != ReadEnd::Ok)
        return r;
    r.frame.assign(h, h + 3);
    const SecuredHeader header = ReadSecuredHeader(h);
    if (!header.valid)
        return r;
    r.headerValid = true;
    r.frame.resize(3 + header.restSize());
    r.end = ReadBytes(link, r.frame.data() + 3, header.restSize(), plat::DeadlineIn(kFrameGapMs), kFrameGapMs, stop);
    return r;
}

bool ReadSecuredReply(plat::ByteLink& link, Bytes* frame, const std::atomic<bool>* stop)
{
    SecuredRead r = ReadSecuredFrame(link, plat::DeadlineIn(kReceiveTimeoutMs), kReplyStrayBytes, stop);
    if (r.end != ReadEnd::Ok || !r.headerValid)
        return false;
    *frame = std::move(r.frame);
    return true;
}

}  // namespace quenlo
