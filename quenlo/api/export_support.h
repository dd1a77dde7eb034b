// What the exports share: the library's state, the deadline of a call, sending a whole frame
// within the time-out, the pauses, and reading what the serial line has queued.
#pragma once

#include "platform/core/pause.h"
#include "quenlo/link/link_io.h"
#include "quenlo/link/link_state.h"

namespace quenlo {

inline constexpr int kSendTimeoutMs = 10000;

// The deadline of a whole call comes from the waits that the call is allowed: its pacing pauses
// at their full length, one receive time-out for each reply it waits for (a receive gives up after
// it, and its reply must be whole within it), the connect's time-out when the call connects, and a
// margin for its sends and for the scheduling of its pauses. So a gateway that trickles its replies
// holds a call no longer than one that does not answer at all: a poll input (a 100 ms pause, one
// reply) ends within 12.1 s, a mode query (500 ms, one reply) within 12.5 s, an upload (a connect,
// 3.5 s of pauses, four replies) within 55.5 s. A call that reaches its deadline fails as if the
// gateway had not answered (-1, or 20 for a send that cannot finish).
inline constexpr int kCallMarginMs = 2000;
constexpr int CallBudgetMs(int pausesMs, int replies, bool connects = false)
{
    return pausesMs + replies * kReceiveTimeoutMs + (connects ? kConnectTimeoutMs : 0) + kCallMarginMs;
}

// Sends within the send time-out and the call's deadline; nothing once the call's wait has been
// given up.
inline bool SendAll(plat::ByteLink& link, const Bytes& frame, bool dontRoute = false)
{
    const WaitBound bound = LinkState::Instance().bound();
    const plat::Deadline end = std::min(plat::DeadlineIn(kSendTimeoutMs), bound.end);
    return !frame.empty() && !bound.stop->load()
        && link.Send(frame.data(), frame.size(), end, dontRoute) == plat::LinkStatus::Ok;
}

// A pacing pause; it ends early when the call's wait is given up (QuenloAbandonWait).
void Pause(int ms);

// Appends what the line holds now (nothing is waited for), up to max bytes in all; false when
// nothing came.
bool ReadQueued(plat::ByteLink& link, Bytes* into, size_t max);
// Appends what follows within the frame gap (and the call's deadline), up to max bytes in all;
// false when nothing came or the wait was given up.
bool ReadFollowing(plat::ByteLink& link, Bytes* into, size_t max);

}  // namespace quenlo
