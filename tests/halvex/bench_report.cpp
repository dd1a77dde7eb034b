// The spreadsheet report of a full configuration: 63 nodes, 256 commands, 511 data blocks.
#include "document_fixtures.h"

#include "halvex/config/mapping.h"
#include "halvex/ui/report.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// What Document Output does once the name is chosen: pack the addresses, write the workbook.
void BM_ReportFullConfiguration(benchmark::State& state)
{
    FullConfiguration full;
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
    const FullConfiguration full;
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildReportSheets(full.live.fieldbus, full.live.config, full.blocks));
}
BENCHMARK(BM_ReportCells)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
