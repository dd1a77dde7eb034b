// How fast the device library's plain code is where users wait for it:
//   ParseDriveEds: the registration check (lexer and every section reader) of a 115 KB drive EDS
//                  with 100 parameters and 40 enumerated ones; about 2 ms is where users stop
//                  noticing it.
//   LoadLibrary:   loading the index files of a library of 1,000 devices (with revisions) at
//                  start-up; about 100 ms.
//   LoadCrowdedTypes/N: the start that finds a vendtype.ind of N device types (ten million: 50 MB,
//                  within the bound of an index file), repairs it to what a library holds and
//                  keeps the file aside; a few seconds at most, also under the sanitizers.
//   LoadRepairedCrowdedTypes/N: the start after that repair, which finds nothing to say; well
//                  under half a second.
//   LoadLibraryOf/N: a program that only loads a library and ends, as a start does (a process of
//                  its own, so that the memory its records take is new to it), for a library of 5
//                  devices and one that holds as much as a library can (65,536 device types and
//                  vendors, 100,000 devices, all in order: 15 MB of records); the time is the
//                  process's processor time (user and system), and the program prints the ratio of
//                  the two. The full library costs about 0.1 s more than the small one.
//   ParseLongLine: the registration check of a file that names a device and holds one Param entry
//                  of "0,0,0,...", of 1 MB and of 10 MB (five million values); time and memory
//                  grow with the file's length alone: the 10 MB file about 1 s, and about ten
//                  times the 1 MB file's time (the program prints the ratio of the two medians).
// It links the library as the build compiled it: the figures of a Debug build are well above a
// release build's, so compare them with the targets in an optimised build (RelWithDebInfo).
// The program reports each median beside its target; it fails only when a case gives a wrong
// result, never on a clock, so that a slow or busy machine does not fail ctest (label "bench").
// Run by hand, it repeats each case (a minute or two in a Debug build); "--brief", as ctest runs
// it, runs each case once, a single iteration, only to see that it gives the right result: a
// crowded vendtype.ind of 100,000 types (still more than a library holds) and the 1 MB line alone,
// a few seconds in a Debug build.
#include "druvon/eds/eds_file_test.h"
#include "druvon/library/lib_manager.h"
#include "platform/core/safe_file.h"
#include "support/bench_reporter.h"
#include "support/library_test_support.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// 20 device types, 50 vendors and 1,000 devices, every fourth with two older revisions.
void WriteLibraryOf1000(const QString& root)
{
    QDir(root).mkpath(QStringLiteral("System/Index"));
    QByteArray types = Le32(20);
    for (int t = 0; t < 20; ++t)
        types += Le32(uint32_t(t + 1)) + Text(("Device type " + std::to_string(100 + t)).c_str());
    types += Le32(50);
    for (int v = 0; v < 50; ++v)
        types += Le32(uint32_t(1000 + v)) + Text(("Vendor " + std::to_string(100 + v)).c_str()) + Le32(1) + Le32(uint32_t(v % 20));
    const auto record = [](int d, int minor) {
        return Text(("2024" + std::to_string(d) + "-" + std::to_string(minor) + ".eds").c_str()) + Le32(uint32_t(d % 36)) +
               QByteArray(1, '\0') + Le32(uint32_t(1000 + d % 50)) + Le32(uint32_t(d % 50 % 20 + 1)) +
               Le32(uint32_t(d)) + Le32(1) + Le32(uint32_t(minor)) + Name40(("Product " + std::to_string(10000 + d)).c_str()) +
               Name40(("CAT-" + std::to_string(d)).c_str()) + Le32(uint32_t(d % 50)) + Le32(uint32_t(d % 50 % 20));
    };
    QByteArray devices = Le32(1000);
    for (int d = 0; d < 1000; ++d) {
        const int revisions = d % 4 == 0 ? 2 : 0;
        devices += record(d, 9) + Le32(uint32_t(revisions));
        for (int r = 0; r < revisions; ++r)
            devices += record(d, 8 - r);
    }
    QString error;
    plat::WriteFileAtomically(root + "/System/Index/vendtype.ind", types, &error);
    plat::WriteFileAtomically(root + "/System/Index/deviceindex.ind", devices, &error);
}

void ParseDriveEds(benchmark::State& state)
{
    QFile f(QStringLiteral(EDS_FIXTURES "/ac_drive_lf_110k.eds"));
    f.open(QIODevice::ReadOnly);
    const QByteArray bytes = f.readAll();
    for (auto _ : state) {
        CEDSPraser parser;
        if (RunEdsFileTest(parser, MakeEdsText(std::string_view(bytes.constData(), size_t(bytes.size())))) !=
                kEdsTestPassed ||
            parser.paramClass.params.size() != 100) {
            state.SkipWithError("the drive EDS did not pass");
            break;
        }
    }
    state.counters["bytes"] = double(bytes.size());
}

// The argument: the file's length in MB. The file names its device first, as the check reads no
// further in a file that names none.
void ParseLongLine(benchmark::State& state)
{
    const size_t length = size_t(state.range(0)) * 1'000'000;
    std::string text = "[Device]\nVendCode = 417;\n[Params]\nParam1 = ";
    text.reserve(length + 32);
    while (text.size() < length)
        text += "0,";
    text += "0;\n";
    for (auto _ : state) {
        CEDSPraser parser;
        if (RunEdsFileTest(parser, MakeEdsText(text)) != kEdsTestPassed || parser.paramClass.params.size() != 1) {
            state.SkipWithError("the long line did not pass");
            break;
        }
    }
    state.counters["bytes"] = double(text.size());
}

// A vendtype.ind of this many device types with empty names under that count, more than a
// library holds, and no vendors.
QByteArray CrowdedTypes(uint32_t types)
{
    QByteArray b = Le32(types);
    b.resize(4 + qsizetype(types) * 5);
    for (uint32_t i = 0; i < types; ++i) {
        char* at = b.data() + 4 + qsizetype(i) * 5;
        const QByteArray code = Le32(i);
        std::memcpy(at, code.constData(), 4);
        at[4] = '\0';
    }
    return b + Le32(0);
}

// A library of no devices whose vendtype.ind is CrowdedTypes(N).
bool WriteCrowdedLibrary(const QString& root, const QByteArray& types)
{
    QDir(root).mkpath(QStringLiteral("System/Index"));
    QString error;
    return plat::WriteFileAtomically(root + "/System/Index/vendtype.ind", types, &error) &&
           plat::WriteFileAtomically(root + "/System/Index/deviceindex.ind", Le32(0), &error);
}

// The argument: the device types of the crowded vendtype.ind.
void LoadCrowdedTypes(benchmark::State& state)
{
    const QByteArray types = CrowdedTypes(uint32_t(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        const bool written = WriteCrowdedLibrary(dir.path(), types);
        state.ResumeTiming();
        CEDSLibManager lib(dir.path());
        if (!written || lib.Load() != 1 || lib.DeviceTypes().size() > 65536) {
            state.SkipWithError("the crowded library did not load");
            break;
        }
    }
}

// The argument: the device types of the crowded vendtype.ind before its repair.
void LoadRepairedCrowdedTypes(benchmark::State& state)
{
    QTemporaryDir dir;
    if (!WriteCrowdedLibrary(dir.path(), CrowdedTypes(uint32_t(state.range(0)))) || CEDSLibManager(dir.path()).Load() != 1) {
        state.SkipWithError("the crowded library did not load");
        return;
    }
    for (auto _ : state) {
        CEDSLibManager lib(dir.path());
        if (lib.Load() != 1) {
            state.SkipWithError("the repaired library did not load");
            break;
        }
    }
}

void LoadLibrary(benchmark::State& state)
{
    QTemporaryDir dir;
    WriteLibraryOf1000(dir.path());
    for (auto _ : state) {
        CEDSLibManager lib(dir.path());
        if (lib.Load() != 1 || lib.Devices().size() != 1000) {
            state.SkipWithError("the library did not load");
            break;
        }
    }
}

// This program, started again to load one library (see LoadOnly).
const char* g_self = nullptr;
constexpr const char* kLoadOnly = "--load-library-only";

// What the started program does: loads the library at root, which must hold `devices` devices
// and say nothing. Its exit status: 0 when it did.
int LoadOnly(const char* root, const char* devices)
{
    struct Said : LibraryEvents {
        bool any = false;
        void Message(int, const std::string&, const std::string&) override { any = true; }
    } said;
    CEDSLibManager lib(QString::fromLocal8Bit(root), &said);
    return lib.Load() == 1 && lib.Devices().size() == size_t(std::stoul(devices)) && !said.any ? 0 : 1;
}

// The argument: the library's devices (and device types and vendors: as many, at most 65,536).
void LoadLibraryOf(benchmark::State& state)
{
    const int devices = int(state.range(0));
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("System/Index"));
    QDir(dir.path()).mkpath(QStringLiteral("System/EDS"));
    {
        const FullLibraryFiles files = FullLibrary(std::min(devices, 65536), devices);
        writeFile(dir.path() + "/System/Index/vendtype.ind", files.vendtype);
        writeFile(dir.path() + "/System/Index/deviceindex.ind", files.deviceindex);
    }
    const QByteArray root = QFile::encodeName(dir.path());
    const std::string count = std::to_string(devices);
    for (auto _ : state) {
        const pid_t child = ::fork();
        if (child == 0) {
            ::execl(g_self, g_self, kLoadOnly, root.constData(), count.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        rusage usage{};
        if (child < 0 || ::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the library did not load without a word");
            break;
        }
        const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
        state.SetIterationTime(seconds(usage.ru_utime) + seconds(usage.ru_stime));
    }
}

// A case, with the sizes (arguments) that a run by hand measures and those of a brief run.
struct Case {
    const char* name;
    void (*run)(benchmark::State&);
    std::vector<int64_t> sizes;  // none: the case takes no argument
    std::vector<int64_t> briefSizes;
    int repetitions;
    bool oneIteration;  // a run by hand times a single iteration of each repetition
    bool manualTime;
};

const Case kCases[] = {
    {"ParseDriveEds", ParseDriveEds, {}, {}, 5, false, false},
    {"LoadLibrary", LoadLibrary, {}, {}, 5, false, false},
    {"LoadLibraryOf", LoadLibraryOf, {5, 100000}, {5, 100000}, 5, false, true},
    {"ParseLongLine", ParseLongLine, {1, 10}, {1}, 3, true, false},
    {"LoadCrowdedTypes", LoadCrowdedTypes, {10000000}, {100000}, 3, true, false},
    {"LoadRepairedCrowdedTypes", LoadRepairedCrowdedTypes, {10000000}, {100000}, 3, false, false},
};

// Brief: each case once, a single iteration at its brief sizes; else each repeated, its medians
// reported.
void RegisterCases(bool brief)
{
    for (const Case& c : kCases) {
        benchmark::internal::Benchmark* b = benchmark::RegisterBenchmark(c.name, c.run)->Unit(benchmark::kMillisecond);
        for (const int64_t size : brief ? c.briefSizes : c.sizes)
            b->Arg(size);
        if (c.manualTime)
            b->UseManualTime();
        if (brief || c.oneIteration)
            b->Iterations(1);
        if (!brief)
            b->Repetitions(c.repetitions)->ReportAggregatesOnly(true);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], kLoadOnly) == 0)
        return LoadOnly(argv[2], argv[3]);
    g_self = argv[0];
    const bool brief = TakeBrief(&argc, argv);
    RegisterCases(brief);
    CaseTimeReporter reporter;
    if (!RunCases(&argc, argv, brief, reporter))
        return 1;
    if (brief)
        return reporter.failed ? 1 : 0;
    const std::map<std::string, double> targets = {
        {"ParseDriveEds", 2.0},        {"LoadLibrary", 100.0},
        {"ParseLongLine/10", 1000.0}, {"LoadCrowdedTypes/10000000", 5000.0},
        {"LoadRepairedCrowdedTypes/10000000", 500.0}};
    for (const auto& [name, target] : targets) {
        const double median = reporter.Time(name);
        if (median < 0)
            continue;  // filtered out
        std::printf("%s: median %.3f ms (target %.0f ms%s)\n", name.c_str(), median, target,
                    median <= target ? "" : ", over it on this machine");
    }
    const double oneMb = reporter.Time("ParseLongLine/1"), tenMb = reporter.Time("ParseLongLine/10");
    if (oneMb > 0 && tenMb >= 0)
        std::printf("ParseLongLine: 10 MB takes %.1f times the 1 MB time (10 when the time grows linearly)\n",
                    tenMb / oneMb);
    const double small = reporter.Time("LoadLibraryOf/5"), full = reporter.Time("LoadLibraryOf/100000");
    if (small > 0 && full >= 0)
        std::printf("LoadLibraryOf: a program that loads a library of 5 devices takes %.1f ms of processor time, "
                    "one that loads a full library %.1f ms (%.1f times, %.1f ms more)\n",
                    small, full, full / small, full - small);
    return reporter.failed ? 1 : 0;
}
