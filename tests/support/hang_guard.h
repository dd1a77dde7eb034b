// How long a test waits for something that must come (a reply, a log line, a browse's end, a
// device's answer, a step of another thread, a give-up a stand-in expects) before it stops waiting
// so that the process ends all the same: longer than the time-out ctest gives any test (15 minutes
// at most), so that only a test that hangs reaches it, and ctest has ended that test first. Every
// such wait ends as soon as what it waits for has come, so no test's pass depends on how long
// anything takes: what ends the wait is checked, never the clock.
//
// A check that something must NOT come keeps a short window of its own: a slow machine can only
// make a peer look more silent, so such a check passes there too. A short window never waits for
// what must come.
#pragma once

inline constexpr int kHangGuardMs = 20 * 60 * 1000;
