// The benchmark programs' main. It runs the benchmarks as Google Benchmark's own main does and
// then exits with 1 when any of them stopped with an error (state.SkipWithError): the
// library's main (1.7) prints such a run as an error but still exits with 0, and a bench whose
// result is wrong must fail its run. Every bench/*.cpp ends with FL_BENCHMARK_MAIN(); (or calls
// bench::runBenchmarks from a main of its own).
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace bench {

// Hands every report on to the reporter the command line chose (console, JSON, CSV) and keeps
// the names of the runs that failed.
class FailureCountingReporter final : public benchmark::BenchmarkReporter {
  public:
    explicit FailureCountingReporter(benchmark::BenchmarkReporter* shown) : shown_(shown) {}

    bool ReportContext(const Context& context) override { return shown_->ReportContext(context); }
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.error_occurred)
                failed_.push_back(run.benchmark_name() + ": " + run.error_message);
        shown_->ReportRuns(runs);
    }
    void Finalize() override { shown_->Finalize(); }

    const std::vector<std::string>& failed() const { return failed_; }

  private:
    benchmark::BenchmarkReporter* shown_;  // the library's own, kept by it
    std::vector<std::string> failed_;
};

// Runs the benchmarks the command line selects: 0 when every one ran to its end, 1 when one
// failed (or the command line was wrong).
inline int runBenchmarks(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    FailureCountingReporter reporter(benchmark::CreateDefaultDisplayReporter());
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (const std::string& f : reporter.failed()) std::fprintf(stderr, "FAILED %s\n", f.c_str());
    return reporter.failed().empty() ? 0 : 1;
}

}  // namespace bench

// The declaration after the body takes the semicolon that follows the macro.
#define FL_BENCHMARK_MAIN()                      \
    int main(int argc, char** argv) {            \
        return bench::runBenchmarks(argc, argv); \
    }                                            \
    int main(int, char**)
