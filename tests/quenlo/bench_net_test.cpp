// How fast the link is against the simulated gateway on loopback with every pause at zero: a
// browse of a full network (the gateway and 63 slaves) and the round trip of one enciphered
// request. The times are printed beside what loopback gives on a quiet machine (a browse about
// 100 ms, a round trip under 1 ms); only the results are checked, never the clock.
#include "quenlo_sim_fixture.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

using namespace quenlotest;

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

class Bench : public SimFixture {
protected:
    // The gateway at 0 and a slave at every other MAC id.
    bool startFull(int dialect)
    {
        std::vector<std::string> args;
        for (int mac = 1; mac < 64; ++mac)
            args.insert(args.end(), {"--dn-node", "mac=" + std::to_string(mac) + ",poll-in=4@" + std::to_string(4 * mac)});
        args.insert(args.end(), {"--model", "92", "--dialect", std::to_string(dialect)});
        return sim.Start(args);
    }
};

TEST_F(Bench, BrowseOfSixtyFourAddresses)
{
    ASSERT_TRUE(startFull(1));
    std::vector<double> runs;
    for (int i = 0; i < 5; ++i) {
        BrowseRecorder r;
        const auto t0 = Clock::now();
        ASSERT_EQ(EtherNetBrowse(1, &r.sink, "127.0.0.1", 0, 2, 1), 0);
        ASSERT_TRUE(r.WaitDone());
        runs.push_back(ms(Clock::now() - t0));
        ASSERT_EQ(r.Count(BrowseEvent::Node), 64);
        Disconnect();
    }
    std::sort(runs.begin(), runs.end());
    std::printf("browse of 64 addresses (connect, queries, 64 reports, end): median %.2f ms, best %.2f ms\n",
                runs[runs.size() / 2], runs.front());
}

TEST_F(Bench, EnciphericRoundTrip)
{
    ASSERT_TRUE(startFull(2));
    BrowseRecorder r;
    ASSERT_EQ(EtherNetBrowse2(1, &r.sink, "127.0.0.1", 0, 2, 4), 0);
    ASSERT_TRUE(r.WaitDone());
    std::vector<double> runs;
    int values[QUENLO_MAX_IO_BYTES];
    for (int i = 0; i < 300; ++i) {
        unsigned count = 0;
        const auto t0 = Clock::now();
        ASSERT_EQ(EtherNetGetPollInput2(1, 7, values, &count), 0);
        runs.push_back(ms(Clock::now() - t0));
        ASSERT_EQ(count, 4u);
    }
    std::sort(runs.begin(), runs.end());
    std::printf("enciphered poll-input round trip: median %.3f ms, 90th percentile %.3f ms\n", runs[runs.size() / 2],
                runs[runs.size() * 9 / 10]);
}

}  // namespace
