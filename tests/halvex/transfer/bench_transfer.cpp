// How long a whole download and a whole upload take against the simulated gateway on loopback:
// at full pace they should take the pacing waits the gateway needs and little more; with the
// pauses scaled to zero, only the exchanges. Counters per transfer: paced_ms (the waits, before
// scaling), waited_ms, shortest_wait_ms and least_wait_margin_ms (the waits as measured) and
// overhead_ms (wall time beyond the scaled waits).
//
// It talks TCP and UDP, so it runs only inside a network namespace of its own:
//   tests/netns/netns_run.sh --lo -- build/tests/halvex/transfer/bench_transfer
#include "transfer_fixture.h"

#include "platform/core/pause.h"

#include <benchmark/benchmark.h>

#include <net/if.h>

#include <chrono>
#include <cstdio>
#include <cstring>

using namespace transfer_test;

namespace {

// True when the only network interface is loopback: nothing sent here can leave.
bool InOwnNamespace()
{
    struct if_nameindex* names = if_nameindex();
    if (!names)
        return false;
    bool onlyLoopback = true;
    for (struct if_nameindex* n = names; n->if_index != 0; ++n)
        onlyLoopback = onlyLoopback && std::strcmp(n->if_name, "lo") == 0;
    if_freenameindex(names);
    return onlyLoopback;
}

class NullScreen : public gw::TransferScreen {
public:
    void SetLine(int, const QString&) override {}
    void ShowCheck(int, bool) override {}
    void EnableStartButton(bool) override {}
    int Message(int, const QString&, plat::Buttons b) override
    {
        return b == plat::Buttons::YesNo ? plat::IDYES : plat::IDOK;
    }
};

// 17 nodes with a poll input and a poll output each: two node-table pages.
Configuration SeventeenNodes()
{
    Configuration c = SmallScanner();
    c.live.config.nodeCount = 0;
    c.live.config.commandCount = 0;
    c.live.fieldbus.inputBytes = "64";
    c.live.fieldbus.outputBytes = "64";
    for (int k = 0; k < 17; ++k)
        c.addNode(10 + k, {{"3", 2, "No swap"}, {"4", 2, "No swap"}});
    return c;
}

// Per transfer: the waits asked for, the waits as measured (their sum, the shortest, and the least
// by which one outlasted its scaled length: below 0 means a wait ended early), and the wall time
// beyond the scaled waits.
void Report(benchmark::State& state, const gw::TransferSession& t, double wallMs, double scale)
{
    state.counters["paced_ms"] = double(t.pacedMs());
    state.counters["waited_ms"] = t.waitedMs();
    state.counters["shortest_wait_ms"] = t.shortestWaitMs();
    state.counters["least_wait_margin_ms"] = t.leastWaitMarginMs();
    state.counters["overhead_ms"] = wallMs - double(t.pacedMs()) * scale;
}

void BM_Download(benchmark::State& state)
{
    const double scale = double(state.range(0)) / 100.0;
    plat::SetPauseScale(scale);
    SimGatewayProcess sim;
    if (!sim.Start({"--model", "20", "--mode", "scanner"})) {
        state.SkipWithError("the simulated gateway did not start");
        return;
    }
    Configuration c = SeventeenNodes();
    for (auto _ : state) {
        NullScreen screen;
        LoopbackDevice device;
        gw::ConfigurationDownload d(screen, device, c.source(), LoopbackTarget());
        const auto t0 = std::chrono::steady_clock::now();
        const gw::DownloadOutcome o = d.OnDownload();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        if (o != gw::DownloadOutcome::Completed)
            state.SkipWithError("the download did not complete");
        Report(state, d, ms, scale);
    }
}

void BM_Upload(benchmark::State& state)
{
    const double scale = double(state.range(0)) / 100.0;
    plat::SetPauseScale(scale);
    SimGatewayProcess sim;
    if (!sim.Start({"--model", "20", "--mode", "scanner", "--nodes", "17"})) {
        state.SkipWithError("the simulated gateway did not start");
        return;
    }
    ProfinetBlockTable blocks;
    for (auto _ : state) {
        NullScreen screen;
        LoopbackDevice device;
        gw::UploadTarget sink{&blocks, [](gw::UploadedConfiguration&) {}};
        gw::ConfigurationUpload u(screen, device, sink, LoopbackTarget());
        const auto t0 = std::chrono::steady_clock::now();
        const gw::UploadOutcome o = u.OnUpload();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        if (o != gw::UploadOutcome::Completed)
            state.SkipWithError("the upload did not complete");
        Report(state, u, ms, scale);
    }
}

// Argument: the pause scale in percent (100 = the gateway's own pace).
BENCHMARK(BM_Download)->Arg(0)->Arg(100)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Upload)->Arg(0)->Arg(100)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    if (!InOwnNamespace()) {
        std::fprintf(stderr, "bench_transfer talks to a simulated gateway; run it inside a namespace of its own:\n"
                             "  tests/netns/netns_run.sh --lo -- %s\n",
                     argv[0]);
        return 77;
    }
    LoadHalvexTexts();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
