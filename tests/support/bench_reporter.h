// The console table of a benchmark program, which also keeps each case's time for the program's
// own summary, and whether any case gave a wrong result (SkipWithError): the program then fails,
// and only then, never on a clock. And the run of a program's cases, by hand or brief.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

class CaseTimeReporter : public benchmark::ConsoleReporter {
public:
    // Each case's time in its unit, by its name and argument ("ParseLongLine/10"): the median when
    // the runs were repeated, else the one run's. The time is the one the case measures: its own
    // (UseManualTime), the process's processor time (MeasureProcessCPUTime), or the real time.
    std::map<std::string, double> times;
    bool failed = false;

    // The case's time, or -1 when it did not run (filtered out, or it went wrong).
    double Time(const std::string& name) const
    {
        const auto it = times.find(name);
        return it == times.end() ? -1.0 : it->second;
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs) {
            if (r.error_occurred) {
                failed = true;
                continue;
            }
            const std::string& args = r.run_name.args;
            const std::string name = r.run_name.function_name + (args.empty() ? "" : "/" + args);
            if (r.aggregate_name == "median" || (r.run_type == Run::RT_Iteration && !times.count(name)))
                times[name] = TimeOf(r);
        }
        ConsoleReporter::ReportRuns(runs);
    }

private:
    static double TimeOf(const Run& r)
    {
        const std::string& type = r.run_name.time_type;
        const auto has = [&type](const char* part) { return type.find(part) != std::string::npos; };
        return has("process_time") && !has("manual_time") && !has("real_time") ? r.GetAdjustedCPUTime()
                                                                               : r.GetAdjustedRealTime();
    }
};

// Takes "--brief" out of a benchmark program's arguments; true when it was there. A brief run, as
// ctest makes it, runs each case once, only to see that it still gives the right result.
inline bool TakeBrief(int* argc, char** argv)
{
    char** end = std::remove_if(argv + 1, argv + *argc, [](const char* a) { return std::strcmp(a, "--brief") == 0; });
    const bool brief = end != argv + *argc;
    *argc = int(end - argv);
    return brief;
}

// Runs the registered cases with the program's other arguments into the reporter; false (said by
// the library) when an argument is not one it knows. A brief run ends with a word that its times
// are no measurement.
inline bool RunCases(int* argc, char** argv, bool brief, CaseTimeReporter& reporter)
{
    benchmark::Initialize(argc, argv);
    if (benchmark::ReportUnrecognizedArguments(*argc, argv))
        return false;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (brief)
        std::printf("A brief run: each case once, to see that it gives the right result; its times are no "
                    "measurement.\n");
    return true;
}
