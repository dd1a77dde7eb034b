// The one pause of every paced gateway exchange. While it waits the windows keep painting and
// timers and sockets keep firing, but user input is held back. Commands that talk to a gateway must
// therefore guard themselves against being entered again during a pause.
#pragma once

#include <functional>

namespace plat {

// Lasts at least the (scaled) milliseconds, never less: a gateway needs the whole wait.
void Pause(int milliseconds);

// What a pause does in one round, without waiting: windows paint, timers and sockets fire, user
// input is held back. For a wait that polls something else in short steps. Without an application
// object it does nothing.
void ServeEvents();
// Waits in pauses of stepMs until done() returns true. Meanwhile the windows keep painting and
// timers and sockets keep firing, but user input (keys, mouse, wheel, touch, drops, closing a
// window) is thrown away rather than held back: nothing the user does during the wait acts later.
void PauseUntil(const std::function<bool()>& done, int stepMs);

// Marks a flag for the lifetime of a command that pauses: entered() is false when the flag was set
// already (the same command runs further up the stack, inside one of its pauses); the flag is then
// left to that call, which clears it when it ends.
class ReentryGuard {
public:
    explicit ReentryGuard(bool& running) : m_running(running), m_entered(!running) { m_running = true; }
    ~ReentryGuard()
    {
        if (m_entered)
            m_running = false;
    }
    ReentryGuard(const ReentryGuard&) = delete;
    ReentryGuard& operator=(const ReentryGuard&) = delete;
    bool entered() const { return m_entered; }

private:
    bool& m_running;
    bool m_entered;
};

// Tests scale every pause down (0 makes them return at once after one round of events).
void SetPauseScale(double scale);
double PauseScale();

}  // namespace plat
