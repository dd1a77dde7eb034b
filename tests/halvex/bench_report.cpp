// The spreadsheet report of a full configuration: 63 nodes, 256 commands, 511 data blocks.
#include "halvex/config/live_config.h"
#include "halvex/config/mapping.h"
#include "halvex/ui/report.h"

#include <QTemporaryDir>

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
            cmd.mnemonic = "Process value " + QByteArray::number(j);
            cmd.byteSwap = "No swap";
        }
        QByteArray in = "0", out = "0";
        for (int k = 0; k < 511; ++k)
            blocks.AddBlock(1 + k % 3, 1, in, out, 1 << 30);
        live.fieldbus.inputBytes = in;
        live.fieldbus.outputBytes = out;
    }
};

// What Document Output does once the name is chosen: pack the addresses, write the workbook.
void BM_ReportFullConfiguration(benchmark::State& state)
{
    Full full;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("full.xlsx"));
    for (auto _ : state) {
        RecalculateMappedAddresses(full.live.config, 1 << 30, 1 << 30);
        const QString error = WriteReportWorkbook(path, full.live.fieldbus, full.live.config, full.blocks);
        if (!error.isEmpty()) {
            state.SkipWithError(qPrintable(error));
            break;
        }
    }
}
BENCHMARK(BM_ReportFullConfiguration)->Unit(benchmark::kMillisecond);

// The cells alone, without the file.
void BM_ReportCells(benchmark::State& state)
{
    const Full full;
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildReportSheets(full.live.fieldbus, full.live.config, full.blocks));
}
BENCHMARK(BM_ReportCells)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
