// The console table of a benchmark program, which also keeps each case's time for the program's
// own summary, and whether any case gave a wrong result (SkipWithError): the program then fails,
// and only then, never on a clock.
#pragma once

#include <benchmark/benchmark.h>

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
