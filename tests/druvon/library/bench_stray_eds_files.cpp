// What files in the EDS folder that no device names cost the start: the library's reading (Load)
// of three devices with their EDS files, alone and beside stray files longer than any EDS file,
// which the start says with their lengths and does not read:
//   StartAlone:                the library and nothing else;
//   StartBesideJunkLine/1/64:  beside junk.eds, a [Device] header and one line of 64 MB;
//   StartBesideLongFiles/100/N: beside a hundred files (as many as the start looks at) of N MB
//                              each: 9, just past what an EDS file may be, and 200.
// The big files are sparse, in a temporary folder: they take no disk. The start's cost must not
// grow with what a stray file holds (before the start refused such files, a single file of 200 MB
// cost 2.3 s and 425 MB): the junk line costs about what the start alone does, and a hundred
// files of 200 MB what a hundred of 9 MB do, a few milliseconds for their names and notice. The
// program prints the ratios, and each case shows how many bytes a start reads (counter "read").
// It links the library as the build compiled it: a Debug build's figures are above a release
// build's. It fails only when a start goes wrong (it must load and say each stray file with its
// length), never on a clock. Run by hand, it repeats each case; "--brief", as ctest runs it (label
// "bench"), runs each case once, only to see that it still gives the right result.
#include "druvon/eds/eds_file_test.h"
#include "support/bench_reporter.h"
#include "support/library_test_support.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

// Bytes this process has read so far (rchar of /proc/self/io).
long long BytesRead()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value) {
        if (key == "rchar:")
            return value;
    }
    return 0;
}

// A library of three devices with their EDS files, and the stray files beside them: each a
// [Device] header and then zeros, sparse, to its length.
struct StrayFiles {
    QTemporaryDir dir;
    LibraryFolder library;
    bool laid = true;

    StrayFiles(int files, qint64 length)
    {
        const DeviceSpec devices[] = {
            {7, "Discrete I/O", 417, "Kessler", 16, 1, 0, "KDN-16", "", "a.eds", 0},
            {7, "Discrete I/O", 417, "Kessler", 32, 1, 0, "KDN-32", "", "b.eds", 0},
            {2, "AC Drive", 2620, "Orsteg", 550, 1, 0, "VF-550", "", "c.eds", 0},
        };
        const QString eds = library.root() + QStringLiteral("/System/EDS/");
        {
            CEDSLibManager lib(library.root());
            laid = lib.Load() == 1;
            for (const DeviceSpec& d : devices) {
                laid = laid && Register(lib, d) == 1 &&
                       writeFile(eds + QLatin1String(d.edsFile),
                                 EdsOf(d.vendorCode, d.vendorName, d.typeCode, d.typeName, d.productCode, d.productName));
            }
        }
        for (int i = 0; i < files && laid; ++i) {
            const QString path = eds + (files == 1 ? QStringLiteral("junk.eds") : QStringLiteral("long-%1.eds").arg(i));
            laid = writeFile(path, "[Device] ") && QFile::resize(path, length);
        }
    }
};

// The arguments: how many stray files, and how many MB each.
void Start(benchmark::State& state)
{
    const int files = int(state.range(0));
    const qint64 length = state.range(1) << 20;
    StrayFiles folder(files, length);
    if (!folder.laid) {
        state.SkipWithError("the library could not be laid out");
        return;
    }
    long long read = 0;
    for (auto _ : state) {
        RecordedEvents events;
        const long long before = BytesRead();
        CEDSLibManager lib(folder.library.root(), &events);
        const int loaded = lib.Load();
        read = BytesRead() - before;
        // Each stray file is said, with its length, and nothing else is.
        const std::string said = events.messages.empty() ? std::string() : events.messages[0].second;
        const std::string lengthSaid = "is " + std::to_string(length) + " bytes long";
        const bool right = files == 0 ? events.messages.empty()
                                      : events.messages.size() == 1 && said.find(lengthSaid) != std::string::npos &&
                                            (files == 1 || said.find(std::to_string(files) + " files") != std::string::npos);
        if (loaded != 1 || lib.Devices().size() != 3 || !right) {
            state.SkipWithError(("the start went wrong: " + said.substr(0, 500)).c_str());
            break;
        }
    }
    state.counters["read"] = double(read);
}

struct Case {
    const char* name;
    int files;
    int64_t megabytes;
};

const Case kCases[] = {
    {"StartAlone", 0, 0},
    {"StartBesideJunkLine", 1, 64},
    {"StartBesideLongFiles", 100, 9},
    {"StartBesideLongFiles", 100, 200},
};

// Brief: each case once, a single iteration; else each repeated, its medians reported.
void RegisterCases(bool brief)
{
    for (const Case& c : kCases) {
        benchmark::internal::Benchmark* b =
            benchmark::RegisterBenchmark(c.name, Start)->Args({c.files, c.megabytes})->Unit(benchmark::kMillisecond);
        if (brief)
            b->Iterations(1);
        else
            b->Repetitions(5)->ReportAggregatesOnly(true);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const bool brief = TakeBrief(&argc, argv);
    RegisterCases(brief);
    CaseTimeReporter reporter;
    if (!RunCases(&argc, argv, brief, reporter))
        return 1;
    const double alone = reporter.Time("StartAlone/0/0"), junk = reporter.Time("StartBesideJunkLine/1/64");
    if (alone > 0 && junk >= 0)
        std::printf("StartBesideJunkLine: %.3f ms, %.2f times the start alone (%.3f ms)\n", junk, junk / alone, alone);
    const double short9 = reporter.Time("StartBesideLongFiles/100/9"), long200 = reporter.Time("StartBesideLongFiles/100/200");
    if (alone > 0 && short9 > 0 && long200 >= 0)
        std::printf("StartBesideLongFiles: a hundred files of 200 MB %.3f ms, %.2f times a hundred of 9 MB (%.3f ms) "
                    "and %.2f times the start alone\n",
                    long200, long200 / short9, short9, long200 / alone);
    return reporter.failed ? 1 : 0;
}
