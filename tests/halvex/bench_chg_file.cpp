// Opening and saving a full configuration: 63 nodes, 256 commands, 511 data blocks.
#include "document_fixtures.h"

#include <benchmark/benchmark.h>

namespace {

void BM_SaveFullConfiguration(benchmark::State& state)
{
    // The configuration is built once, outside the loop, so only the save is timed.
    const FullConfiguration full;
    for (auto _ : state)
        benchmark::DoNotOptimize(SaveAsDocument(full));
}
BENCHMARK(BM_SaveFullConfiguration)->Unit(benchmark::kMillisecond);

void BM_OpenFullConfiguration(benchmark::State& state)
{
    // The image is saved once; each pass then loads it and applies it into the same target.
    const QByteArray image = SaveAsDocument(FullConfiguration());
    DocumentConfig target;
    for (auto _ : state) {
        auto c = LoadChgFile(image);
        ApplyAsDocument(*c, target);
        // Reading the command count keeps the load and apply from being dropped as unused.
        benchmark::DoNotOptimize(target.live.config.commandCount);
    }
}
BENCHMARK(BM_OpenFullConfiguration)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
