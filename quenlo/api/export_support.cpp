#include "export_support.h"

#include <algorithm>
#include <cmath>

namespace quenlo {
namespace {

// Reads what arrives before `until`, up to max bytes in all, looking at the stop flag every 50 ms.
bool readInto(plat::ByteLink& link, Bytes* into, size_t max, plat::Deadline until, const std::atomic<bool>* stop)
{
    bool any = false;
    while (into->size() < max) {
        if (stop && stop->load())
            return false;
        uint8_t buf[256];
        size_t n = 0;
        const plat::Deadline slice = std::min(until, plat::DeadlineIn(50));
        const plat::LinkStatus st = link.ReadAvailable(buf, std::min(sizeof buf, max - into->size()), &n, slice);
        if (st == plat::LinkStatus::TimedOut && slice < until)
            continue;
        if (st != plat::LinkStatus::Ok)
            break;
        into->insert(into->end(), buf, buf + n);
        any = true;
    }
    return any;
}

}  // namespace

void Pause(int ms)
{
    // In steps of at most 50 ms, so that a wait given up ends the pause too.
    const std::atomic<bool>& abandon = LinkState::Instance().abandon();
    const double scale = plat::PauseScale();
    const plat::Deadline end = plat::DeadlineIn(int(std::ceil(std::max(ms, 0) * scale)));
    do {
        if (abandon.load())
            return;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
        const int step = int(std::clamp<long long>(left, 0, 50));
        plat::Pause(scale > 0 ? int(std::ceil(step / scale)) : 0);
    } while (std::chrono::steady_clock::now() < end);
}

bool ReadQueued(plat::ByteLink& link, Bytes* into, size_t max)
{
    return readInto(link, into, max, plat::DeadlineIn(0), nullptr);
}

bool ReadFollowing(plat::ByteLink& link, Bytes* into, size_t max)
{
    const WaitBound bound = LinkState::Instance().bound();
    return readInto(link, into, max, std::min(plat::DeadlineIn(kFrameGapMs), bound.end), bound.stop);
}

}  // namespace quenlo
