// A connect to a peer that drops the request (a listener on loopback whose queue is full and which
// never accepts): it ends at its deadline, and when it is given up, well before its deadline. The
// system itself gives such a connect up only after about two minutes.
#include "platform/net/net_socket.h"
#include "support/full_listener.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

long MsSince(Clock::time_point start)
{
    return long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

plat::Ipv4 Loopback()
{
    plat::Ipv4 a;
    EXPECT_TRUE(plat::ParseIpv4("127.0.0.1", &a));
    return a;
}

TEST(TcpLinkConnect, ADroppedRequestEndsAtItsDeadline)
{
    FullListener peer;
    ASSERT_NE(peer.port, 0);
    plat::TcpLink link;
    const auto start = Clock::now();
    EXPECT_EQ(link.Connect(Loopback(), peer.port, 400), plat::NetStatus::TimedOut);
    EXPECT_GE(MsSince(start), 350);
    // Ended by its deadline, not by the system's own give-up, which comes minutes later.
    EXPECT_LT(MsSince(start), 60000);
    EXPECT_FALSE(link.IsOpen());
}

TEST(TcpLinkConnect, AGivenUpConnectEndsAtOnce)
{
    FullListener peer;
    ASSERT_NE(peer.port, 0);
    plat::TcpLink link;
    std::atomic<bool> stop{false};
    std::thread giveUp([&stop] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        stop = true;
    });
    // A deadline of two minutes: a connect that went on after the give-up runs into it (or into the
    // system's own give-up), far beyond the minute it is allowed here, whatever the machine's load.
    const auto start = Clock::now();
    const plat::NetStatus status = link.Connect(Loopback(), peer.port, 120000, &stop);
    const long took = MsSince(start);
    giveUp.join();
    EXPECT_EQ(status, plat::NetStatus::TimedOut);
    EXPECT_LT(took, 60000) << "the connect went on after it was given up";
    EXPECT_FALSE(link.IsOpen());
}

}  // namespace
