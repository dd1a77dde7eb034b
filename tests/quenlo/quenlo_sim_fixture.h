// A test fixture with the simulated gateway on loopback (inside the test's own network
// namespace) and the link library in a clean state: no link, no pauses, default settings.
#pragma once

#include "quenlo_test_support.h"
#include "support/simgw_process.h"

#include <string>
#include <vector>

namespace quenlotest {

class SimFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        QuenloSetPauseScale(0);
        ClearLinkSettings();
    }
    void TearDown() override
    {
        CancelNetBrowse(1);
        Disconnect();
        NetDisconnect(1);
        BrowseRecorder::Drain(5);
    }
    // The golden network (gateway at 0; slaves 3, 5 and 9) in the dialect, with the options.
    bool StartSim(std::vector<std::string> args, int dialect = 1)
    {
        args.insert(args.begin(), {"--dn-net", GOLDEN_NETWORK, "--dialect", std::to_string(dialect)});
        return sim.Start(args);
    }
    // The simulated gateway's log lines with every needle, after a bounded wait for one.
    std::vector<std::string> Log(const std::vector<std::string>& needles, int waitMs = kHangGuardMs)
    {
        sim.WaitForLog(needles, waitMs);
        return sim.LogLines(needles);
    }

    SimGatewayProcess sim;
};

}  // namespace quenlotest
