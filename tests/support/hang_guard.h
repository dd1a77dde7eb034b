// How long a stand-in waits for a give-up the test expects, and a test for a step of another
// thread that must come, before it stops waiting so that the process ends all the same: longer
// than the time-out ctest gives any test (15 minutes at most), so that only a test that hangs
// reaches it, and ctest has ended that test first. No test's pass depends on how long anything
// takes: what ends such a wait is checked (given up, stepped), never the clock.
#pragma once

inline constexpr int kHangGuardMs = 20 * 60 * 1000;
