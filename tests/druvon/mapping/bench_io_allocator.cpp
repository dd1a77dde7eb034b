// Automatic placement of a full scan list: 63 slaves, each with strobe, poll and change-of-state
// connections, into empty tables (what ">>" does on the scan list page).
#include "scan_list_fixture.h"

#include <benchmark/benchmark.h>

namespace {

void BM_MapFullScanList(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        ScanListFixture f;
        for (int mac = 1; mac < 64; ++mac)
            f.Add(mac, {1, 4, 2, 1, 4, 2}, true);
        state.ResumeTiming();
        for (int mac = 1; mac < 64; ++mac)
            f.placement.MapNodeConnections(*f.list[size_t(mac)]);
        benchmark::DoNotOptimize(f.storage[63].connections[kCosOutput].start);
    }
}
BENCHMARK(BM_MapFullScanList)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
