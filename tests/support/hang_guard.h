// How long a test waits for something that must come (a reply, a log line, a browse's end, a
// device's answer, a step of another thread, a give-up a stand-in expects) before it stops waiting
// and fails with its own message: the condition, the file and the line. Every such wait ends as
// soon as what it waits for has come, so no test's pass depends on how long anything takes: what
// ends the wait is checked, never the clock.
//
// 60 s: the slowest of these waits takes under 5 s on a machine busy with two spinning processes
// a core beside the tests (a DCP search with over a hundred answers, about 3 s), so only a wait for
// what never comes reaches the guard. Qt Test's QTRY_ macros wait twice their bound again once it
// has run out, only to say how long would have been enough, so such a wait fails after three times
// the guard. ctest gives every test whose program includes this header at least four times the
// guard (tests/CMakeLists.txt checks it with check_hang_guard.py): a wait for what never comes
// fails with its own message before ctest ends the test, and the test's later functions still run.
//
// A check that something must NOT come keeps a short window of its own: a slow machine can only
// make a peer look more silent, so such a check passes there too. A short window never waits for
// what must come.
#pragma once

inline constexpr int kHangGuardMs = 60 * 1000;

// The guard as built, kept in every program that includes this header, whichever helper brought it
// in: check_hang_guard.py finds the tests that wait against the guard by this mark, and reads the
// guard from it. The layout is the check's: the tag with its terminating zero, then the value.
struct HangGuardMark {
    char tag[20];
    int ms;
};
[[gnu::used]] inline constexpr HangGuardMark kHangGuardMark{"tools hang guard ms", kHangGuardMs};
