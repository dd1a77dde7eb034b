// The serial byte link over a pseudo-terminal pair: the test holds the master end and plays the
// device; the link opens the slave end as its line.
#include "platform/net/serial_link.h"
#include "support/pty_pair.h"
#include "support/hang_guard.h"

#include <gtest/gtest.h>

#include <fstream>
#include <numeric>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;

long long msSince(Clock::time_point t0)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
}

class SerialLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pty.ok());
        ASSERT_EQ(line.Open(pty.slave(), 115200), plat::SerialLink::OpenStatus::Ok);
    }

    // Reads exactly n bytes from the line, which must come (within kHangGuardMs).
    Bytes readLine(size_t n)
    {
        Bytes got(n);
        size_t received = 0;
        EXPECT_EQ(line.ReadExact(got.data(), n, plat::DeadlineIn(kHangGuardMs), &received), plat::LinkStatus::Ok);
        got.resize(received);
        return got;
    }

    PtyPair pty;
    plat::SerialLink line;
};

}  // namespace

TEST_F(SerialLinkTest, EveryByteValuePassesUnchangedBothWaysWithoutEcho)
{
    // CR, NL, XON, XOFF, ^C, ^D, DEL, 0xFE and 0xFD among them: a line not in raw mode changes
    // or swallows some of these.
    Bytes all(256);
    std::iota(all.begin(), all.end(), 0);
    ASSERT_TRUE(pty.Write(all));
    EXPECT_EQ(readLine(all.size()), all);

    const Bytes back(all.rbegin(), all.rend());
    ASSERT_EQ(line.Send(back.data(), back.size(), plat::DeadlineIn(kHangGuardMs), false), plat::LinkStatus::Ok);
    // The device reads the line's bytes first: nothing of its own came back as an echo.
    EXPECT_EQ(pty.Read(back.size()), back);
}

TEST_F(SerialLinkTest, AFrameSentInPiecesIsReadWhole)
{
    const Bytes frame = {0xFE, 0x81, 0x05, 0x00, 0x11, 0x13, 0x0D, 0x0A, 0x22, 0xFD};
    std::thread device([this, frame] {
        for (size_t at = 0; at < frame.size(); at += 4) {
            pty.Write(Bytes(frame.begin() + long(at), frame.begin() + long(std::min(at + 4, frame.size()))));
            // Time passes on purpose: each piece arrives on its own.
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
    });
    EXPECT_EQ(readLine(frame.size()), frame);
    device.join();

    // What is there is taken as it is, also less than asked for.
    ASSERT_TRUE(pty.Write({0x01, 0x02, 0x03}));
    Bytes got(16);
    size_t received = 0;
    ASSERT_EQ(line.ReadAvailable(got.data(), got.size(), &received, plat::DeadlineIn(kHangGuardMs)), plat::LinkStatus::Ok);
    ASSERT_GE(received, 1u);
    got.resize(received);
    const Bytes rest = readLine(3 - received);
    got.insert(got.end(), rest.begin(), rest.end());
    EXPECT_EQ(got, (Bytes{0x01, 0x02, 0x03}));
}

TEST_F(SerialLinkTest, ADeadlineEndsAShortReadAndKeepsWhatCame)
{
    // The three bytes go out in one write behind a byte that is read first: the terminal passes a
    // write on whole, so they are on the line before the short read begins, however slow the machine.
    ASSERT_TRUE(pty.Write({0x00, 0xFE, 0x0E, 0x01}));
    ASSERT_EQ(readLine(1), Bytes{0x00});
    Bytes got(5);
    size_t received = 0;
    const auto t0 = Clock::now();
    EXPECT_EQ(line.ReadExact(got.data(), got.size(), plat::DeadlineIn(200), &received), plat::LinkStatus::TimedOut);
    // Ended by the deadline (nothing else gives TimedOut), not before it.
    EXPECT_GE(msSince(t0), 190);
    EXPECT_EQ(received, 3u);
    EXPECT_EQ(Bytes(got.begin(), got.begin() + 3), (Bytes{0xFE, 0x0E, 0x01}));

    // Nothing there: TimedOut with nothing, also for a deadline that has passed (a read that waited
    // for data regardless would wait for good: nothing comes).
    EXPECT_EQ(line.ReadAvailable(got.data(), got.size(), &received, plat::DeadlineIn(100)), plat::LinkStatus::TimedOut);
    EXPECT_EQ(received, 0u);
    EXPECT_EQ(line.ReadAvailable(got.data(), got.size(), &received, Clock::now()), plat::LinkStatus::TimedOut);
    EXPECT_EQ(received, 0u);
}

TEST_F(SerialLinkTest, PurgeDropsWhatWaits)
{
    ASSERT_TRUE(pty.Write({0x41, 0x42, 0x43}));
    EXPECT_EQ(readLine(1), Bytes{0x41});  // the bytes have reached the line
    EXPECT_TRUE(line.Purge());
    uint8_t b = 0;
    size_t received = 0;
    EXPECT_EQ(line.ReadAvailable(&b, 1, &received, Clock::now()), plat::LinkStatus::TimedOut);
}

// A read takes what has arrived from the line at once and gives what it was asked for: the rest is
// the next read's, in order. A line opened again starts with nothing of what came before.
TEST_F(SerialLinkTest, WhatCameBeyondAReadIsTheNextReadsUntilTheLineIsOpenedAgain)
{
    ASSERT_TRUE(pty.Write({0x10, 0x11, 0x12, 0x13, 0x14}));
    EXPECT_EQ(readLine(1), Bytes{0x10});
    EXPECT_EQ(readLine(2), (Bytes{0x11, 0x12}));
    uint8_t got[8] = {};
    size_t received = 0;
    ASSERT_EQ(line.ReadAvailable(got, sizeof got, &received, plat::DeadlineIn(kHangGuardMs)), plat::LinkStatus::Ok);
    ASSERT_GE(received, 1u);
    EXPECT_EQ(got[0], 0x13);

    ASSERT_TRUE(pty.Write({0x20, 0x21, 0x22}));
    EXPECT_EQ(readLine(1), Bytes{0x20});
    ASSERT_EQ(line.Open(pty.slave(), 115200), plat::SerialLink::OpenStatus::Ok);
    EXPECT_EQ(line.ReadAvailable(got, sizeof got, &received, Clock::now()), plat::LinkStatus::TimedOut);
}

TEST_F(SerialLinkTest, AHungUpDeviceEndsAReadAtOnce)
{
    pty.CloseMaster();
    uint8_t b = 0;
    // Ended by the hang-up, well before its deadline of two minutes.
    const auto t0 = Clock::now();
    EXPECT_EQ(line.ReadExact(&b, 1, plat::DeadlineIn(120000)), plat::LinkStatus::Closed);
    EXPECT_LT(msSince(t0), 60000);
}

TEST_F(SerialLinkTest, ClosingEndsTheLineForBothEnds)
{
    line.Close();
    EXPECT_FALSE(line.IsOpen());
    EXPECT_TRUE(pty.SlaveHungUp());
    line.Close();  // a second close does nothing
    const uint8_t b = 0x01;
    uint8_t in = 0;
    size_t received = 7;
    EXPECT_EQ(line.Send(&b, 1, plat::DeadlineIn(100), false), plat::LinkStatus::Failed);
    EXPECT_EQ(line.ReadExact(&in, 1, plat::DeadlineIn(100), &received), plat::LinkStatus::Failed);
    EXPECT_EQ(received, 0u);
}

TEST(SerialLinkOpen, RefusesWhatItCannotUse)
{
    plat::SerialLink line;
    EXPECT_EQ(line.Open("/dev/no-such-line", 115200), plat::SerialLink::OpenStatus::CannotOpen);
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    EXPECT_EQ(line.Open(pty.slave(), 12345), plat::SerialLink::OpenStatus::SetupFailed);
    const std::string file = ::testing::TempDir() + "not-a-line";
    std::ofstream(file) << "x";
    EXPECT_EQ(line.Open(file, 115200), plat::SerialLink::OpenStatus::SetupFailed);
    EXPECT_FALSE(line.IsOpen());
    EXPECT_EQ(line.Open(pty.slave(), 115200), plat::SerialLink::OpenStatus::Ok);
}
