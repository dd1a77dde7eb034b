// Opening and saving a full configuration: 63 nodes, 256 commands, 511 data blocks.
#include "halvex/config/chg_file.h"
#include "halvex/config/live_config.h"

#include <benchmark/benchmark.h>

namespace {

struct Full {
    LiveConfiguration live;
    ProfinetBlockTable blocks;
    Full()
    {
        ResetToDefaults(live, blocks);
        CONFIG& c = live.config;
        c.nodeCount = 63;
        for (int i = 0; i < 63; ++i) {
            c.nodes[size_t(i)].address = QByteArray::number(i);
            c.nodes[size_t(i)].name = "Node-" + QByteArray::number(i);
        }
        c.commandCount = 256;
        for (int j = 0; j < 256; ++j) {
            INSTRUCTION& cmd = c.commands[size_t(j)];
            cmd.nodeIndex = j % 63 + 1;
            cmd.nodeAddress = QByteArray::number(j % 63);
            cmd.type = QByteArray::number((j % 4 == 0) ? 3 : (j % 4 == 1) ? 4 : (j % 4 == 2) ? 15 : 16);
            cmd.byteCount = "8";
            cmd.mappingAddress = QByteArray::number(j * 8);
            cmd.mnemonic = "Process value " + QByteArray::number(j);
            cmd.byteSwap = "No swap";
        }
        QByteArray in = "0", out = "0";
        for (int k = 0; k < 511; ++k)
            blocks.AddBlock(1 + k % 3, 1, in, out, 1 << 30);
        live.fieldbus.inputBytes = in;
        live.fieldbus.outputBytes = out;
    }
    QByteArray save() const
    {
        const SaveRecords r = CollectIntoRecords(live, blocks);
        return StoreChgFile(2000, 0, live.config.role, live.config.adapter, 0, *r.fieldbus, *r.config);
    }
};

void BM_SaveFullConfiguration(benchmark::State& state)
{
    const Full full;
    for (auto _ : state)
        benchmark::DoNotOptimize(full.save());
}
BENCHMARK(BM_SaveFullConfiguration)->Unit(benchmark::kMillisecond);

void BM_OpenFullConfiguration(benchmark::State& state)
{
    const QByteArray image = Full().save();
    Full target;
    for (auto _ : state) {
        auto c = LoadChgFile(image);
        ResetToDefaults(target.live, target.blocks);
        ApplyRecords(target.live, target.blocks, c->fieldbus, c->config);
        benchmark::DoNotOptimize(target.live.config.commandCount);
    }
}
BENCHMARK(BM_OpenFullConfiguration)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
