// The pause of the paced gateway exchanges lasts its whole length, also the long ones for which a
// coarse timer would fire early.
#include "platform/core/pause.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

// Waits until the monotonic clock, which the event loop's timers run on, stands at this many
// milliseconds into a second.
void startAt(int msIntoSecond)
{
    using namespace std::chrono;
    const auto into = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()) % 1000;
    std::this_thread::sleep_for(milliseconds((msIntoSecond - into.count() + 1000) % 1000));
}

double measuredMs(int ms)
{
    const auto t0 = std::chrono::steady_clock::now();
    plat::Pause(ms);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

TEST(Pause, LastsAtLeastItsLength)
{
    plat::SetPauseScale(1.0);
    // Started 980 ms into a second, 2100 ms end 80 ms into one: a coarse timer would wake at the
    // whole second before.
    startAt(980);
    EXPECT_GE(measuredMs(2100), 2100.0);
    for (int ms : {30, 0})
        EXPECT_GE(measuredMs(ms), double(ms)) << ms;
}

TEST(Pause, AScaledPauseLastsItsScaledLength)
{
    plat::SetPauseScale(0.1);
    EXPECT_GE(measuredMs(2500), 250.0);
    plat::SetPauseScale(1.0);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
