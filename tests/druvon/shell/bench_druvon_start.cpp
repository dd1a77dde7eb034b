// How much processor time a start of Druvon costs: a process of its own that starts the program
// as main() does, shows its window, processes every event the start left, closes the window and
// ends (this program started again with "--one-start"; the library lives in the user's folders).
//   StartWithFiveDevices: a library of 5 devices: the two gateways of the library that comes
//                         with the program (copied into the user's data folder by a first start
//                         before the runs) and three more devices registered.
//   StartWithFullLibrary: a library at its limits: 65,536 device types and vendors and 100,000
//                         devices, all of it consistent.
// The goal: the full library's start costs at most 2.5 times the small library's; the program
// prints the ratio of the two medians. Beside them, in this process, the two parts of the full
// library's start that grow with the library:
//   LoadFullLibrary: reading its index files alone;
//   TreeOfFullLibrary: the library tree alone over the library read once before: filled, shown
//                      in a bar's size, drawn, and closed.
// Times are processor time (user and system, every thread), so that waiting for the window
// system counts for nothing and a busy machine changes the figures less than the clock's. It
// links the program as the build compiled it: a Debug build's figures are well above a release
// build's. It fails only when a start goes wrong, never on a clock (ctest runs each case once,
// label "bench"); "--benchmark_repetitions=N" gives medians of N runs.
#include "druvon/library_ui/device_lib_tree.h"
#include "support/bench_reporter.h"
#include "support/library_test_support.h"
#include "support/shell_fixture.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The argument that makes a process of one start.
constexpr char kOneStart[] = "--one-start";

// The user's folders of one kind of start: settings, run-time files and the data folder that
// holds the library.
struct UserFolders {
    QTemporaryDir home;
    QString library() const { return home.path() + QStringLiteral("/data/Druvon"); }
    void use() const { use(home.path()); }
    static void use(const QString& home)
    {
        qputenv("XDG_DATA_HOME", QFile::encodeName(home + QStringLiteral("/data")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/config")));
        const QString runtime = home + QStringLiteral("/runtime");
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    }
};

// The folders of the starts with five devices and with the full library.
UserFolders* g_small = nullptr;
UserFolders* g_full = nullptr;

// The devices registered beside the two gateways that come with the program.
const DeviceSpec kMoreDevices[] = {
    {7, "General Purpose Discrete I/O", 417, "Kestrel Automation", 16, 1, 5, "KDN-16 I/O", "KDN-16", "kdn15.eds", 2},
    {6, "Photoelectric Sensor", 673, "Feldmann Sensorik", 1052, 2, 3, "FS-42", "FS-42-DN", "fs42.eds", 5},
    {22, "Motor Starter", 673, "Feldmann Sensorik", 77, 3, 0, "Soft Starter SX", "SX-3", "sx.eds", 11},
};

// Lets the event loop run what the start left for it: posted events, zero timers (a view's
// delayed layout), the paint of what was shown, objects deleted later.
void ProcessLeftOverEvents()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// One start, window and close (in a process of one start); false when it went wrong (a message, a start
// that failed, another count of devices).
bool StartShowClose(size_t devices)
{
    bool ok = false;
    {
        ShellFixture f;
        ok = f.start();
        ProcessLeftOverEvents();
        ok = ok && f.prompts.messages.isEmpty() && f.app->library().Devices().size() == devices;
    }
    ProcessLeftOverEvents();
    return ok;
}

// The processor time, in seconds, of a process of this program that starts Druvon once with the
// user's folders under home; none when the start went wrong.
std::optional<double> StartInAProcess(const UserFolders& folders, size_t devices)
{
    const QByteArray home = QFile::encodeName(folders.home.path());
    const std::string count = std::to_string(devices);
    const pid_t pid = ::fork();
    if (pid == 0) {
        char* const args[] = {const_cast<char*>("bench_druvon_start"), const_cast<char*>(kOneStart),
                              const_cast<char*>(home.constData()), const_cast<char*>(count.c_str()), nullptr};
        ::execv("/proc/self/exe", args);
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void StartIn(benchmark::State& state, const UserFolders& folders, size_t devices)
{
    for (auto _ : state) {
        const std::optional<double> seconds = StartInAProcess(folders, devices);
        if (!seconds) {
            state.SkipWithError("the start went wrong");
            break;
        }
        state.SetIterationTime(*seconds);
    }
}

void StartWithFiveDevices(benchmark::State& state)
{
    StartIn(state, *g_small, 5);
}

void StartWithFullLibrary(benchmark::State& state)
{
    StartIn(state, *g_full, 100000);
}

void LoadFullLibrary(benchmark::State& state)
{
    for (auto _ : state) {
        CEDSLibManager library(g_full->library());
        if (library.Load() != 1 || library.Devices().size() != 100000) {
            state.SkipWithError("the full library did not load");
            break;
        }
    }
}

void TreeOfFullLibrary(benchmark::State& state)
{
    CEDSLibManager library(g_full->library());
    if (library.Load() != 1) {
        state.SkipWithError("the full library did not load");
        return;
    }
    const LibraryImages images;
    for (auto _ : state) {
        {
            CDeviceLibTree tree;
            tree.setLibrary(&library, &images);
            tree.Fill();
            tree.resize(250, 600);
            tree.show();
            if (!QTest::qWaitForWindowExposed(&tree)) {
                state.SkipWithError("the tree was not shown");
                break;
            }
            ProcessLeftOverEvents();
        }
        ProcessLeftOverEvents();
    }
}

BENCHMARK(StartWithFiveDevices)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(StartWithFullLibrary)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(LoadFullLibrary)->Unit(benchmark::kMillisecond)->Iterations(1)->MeasureProcessCPUTime();
BENCHMARK(TreeOfFullLibrary)->Unit(benchmark::kMillisecond)->Iterations(1)->MeasureProcessCPUTime();

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A process of one start: exit code 0 when it went right.
    if (argc == 4 && std::strcmp(argv[1], kOneStart) == 0) {
        int one = 1;
        QApplication app(one, argv);
        UserFolders::use(QFile::decodeName(argv[2]));
        return StartShowClose(size_t(std::stoul(argv[3]))) ? 0 : 1;
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    UserFolders small, full;
    g_small = &small;
    g_full = &full;
    // The library that comes with the program is copied by a first start, which the runs do not
    // count; three devices are registered after it.
    small.use();
    {
        ShellFixture first;
        if (!first.start() || first.app->library().Devices().size() != 2) {
            std::fprintf(stderr, "the first start did not set up the library\n");
            return 1;
        }
    }
    ProcessLeftOverEvents();
    {
        CEDSLibManager library(small.library());
        library.Load();
        for (const DeviceSpec& s : kMoreDevices)
            Register(library, s);
        if (library.Devices().size() != 5) {
            std::fprintf(stderr, "the small library has %d devices\n", int(library.Devices().size()));
            return 1;
        }
    }
    QDir().mkpath(full.library() + QStringLiteral("/System/Index"));
    QDir().mkpath(full.library() + QStringLiteral("/System/EDS"));
    {
        const auto [types, devices] = FullLibrary();
        if (!writeFile(full.library() + QStringLiteral("/System/Index/vendtype.ind"), types) ||
            !writeFile(full.library() + QStringLiteral("/System/Index/deviceindex.ind"), devices)) {
            std::fprintf(stderr, "the full library could not be written\n");
            return 1;
        }
    }

    CaseTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double smallStart = reporter.Time("StartWithFiveDevices"), fullStart = reporter.Time("StartWithFullLibrary");
    const double load = reporter.Time("LoadFullLibrary"), tree = reporter.Time("TreeOfFullLibrary");
    if (smallStart > 0 && fullStart > 0)
        std::printf("A start with the full library costs %.2f times the processor time of a start with five "
                    "devices (%.0f ms against %.0f ms; the goal is at most 2.5 times)\n",
                    fullStart / smallStart, fullStart, smallStart);
    if (fullStart > 0 && load >= 0)
        std::printf("  reading the full library's index files: %.0f ms (%.0f %% of its start)\n", load,
                    100 * load / fullStart);
    if (fullStart > 0 && tree >= 0)
        std::printf("  the library tree over it: %.0f ms (%.0f %% of its start)\n", tree, 100 * tree / fullStart);
    benchmark::Shutdown();
    return reporter.failed ? 1 : 0;
}
