// What the exports share: the library's state, sending a whole frame within the time-out, the
// pauses, and reading what the serial line has queued.
#pragma once

#include "platform/pause.h"
#include "quenlo/link/link_io.h"
#include "quenlo/link/link_state.h"

namespace quenlo {

inline constexpr int kSendTimeoutMs = 10000;

inline bool SendAll(plat::ByteLink& link, const Bytes& frame, bool dontRoute = false)
{
    return !frame.empty()
        && link.Send(frame.data(), frame.size(), plat::DeadlineIn(kSendTimeoutMs), dontRoute) == plat::LinkStatus::Ok;
}

inline void Pause(int ms) { plat::Pause(ms); }

// Appends what the line holds now (nothing is waited for), up to max bytes in all; false when
// nothing came.
bool ReadQueued(plat::ByteLink& link, Bytes* into, size_t max);
// Appends what follows within the frame gap, up to max bytes in all; false when nothing came.
bool ReadFollowing(plat::ByteLink& link, Bytes* into, size_t max);

}  // namespace quenlo
