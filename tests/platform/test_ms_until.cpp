// The milliseconds a wait is given until a deadline (a poll's time-out, a pause's sleep): computed
// from a given now, so that no clock is read. A wait of that many milliseconds never ends before
// the deadline, and is at most a millisecond longer.
#include "platform/net/byte_link.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

struct MsUntilCase {
    const char* name;
    nanoseconds left;  // from now to the deadline
    int ms;
};

class MsUntil : public testing::TestWithParam<MsUntilCase> {};

TEST_P(MsUntil, AWaitOfItsResultEndsNoEarlierThanTheDeadline)
{
    const plat::Deadline now{std::chrono::hours(1)};
    const plat::Deadline deadline = now + GetParam().left;
    const int ms = plat::MsUntil(deadline, now);
    EXPECT_EQ(ms, GetParam().ms);
    EXPECT_GE(now + milliseconds(ms), deadline);
}

INSTANTIATE_TEST_SUITE_P(
    Deadlines, MsUntil,
    testing::Values(MsUntilCase{"Passed", -microseconds(1500), 0},
                    MsUntilCase{"Now", nanoseconds(0), 0},
                    MsUntilCase{"ANanosecond", nanoseconds(1), 1},
                    MsUntilCase{"UnderAMillisecond", microseconds(900), 1},
                    MsUntilCase{"AMillisecond", milliseconds(1), 1},
                    MsUntilCase{"OverAMillisecond", milliseconds(1) + nanoseconds(1), 2},
                    // The browse's pauses, a fraction of a millisecond after they began.
                    MsUntilCase{"ASecondsPauseBegun", microseconds(999'100), 1000},
                    MsUntilCase{"TwoSecondsPauseBegun", microseconds(1'999'100), 2000},
                    MsUntilCase{"TwoSeconds", milliseconds(2000), 2000}),
    [](const testing::TestParamInfo<MsUntilCase>& info) { return std::string(info.param.name); });

}  // namespace
