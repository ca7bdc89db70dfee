// Shared by the benchmark programs: Google Benchmark's command line with the exit statuses
// of our other tools, and the timing of our own code against a reference program doing the
// same work, summed up in one closing line that scripts/bench shows.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

namespace qlm::bench {

inline const char* g_program_name = "benchmark";

inline void print_help() {
    std::printf("usage: %s [FLAG...]   (Google Benchmark's flags:)\n", g_program_name);
    benchmark::PrintDefaultHelp();
}

// Takes Google Benchmark's flags (--help lists them and exits 0); the exit status when an
// argument is left over, none to go on. Call it before any setup that could fail.
inline std::optional<int> take_arguments(int& argc, char** argv) {
    g_program_name = argv[0];
    benchmark::Initialize(&argc, argv, print_help);
    if (argc <= 1) return std::nullopt;
    std::fprintf(stderr,
                 "%s: unknown argument %s\n"
                 "usage: %s [--benchmark_filter=REGEX] [--benchmark_repetitions=N] [--benchmark_out=FILE] ...\n"
                 "       (%s --help lists every flag)\n",
                 argv[0], argv[1], argv[0], argv[0]);
    return 2;
}

// Runs the benchmarks the command line chose.
inline void run_benchmarks() {
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}

// The whole main of a program that needs no setup of its own.
inline int run_main(int argc, char** argv) {
    if (auto status = take_arguments(argc, argv)) return *status;
    run_benchmarks();
    return 0;
}

// Every timed run of one contender, kept past Google Benchmark's own statistics so that the
// closing line can compare bests as well as means.
class Timings {
public:
    void add(double seconds) {
        best_ = count_ == 0 ? seconds : std::min(best_, seconds);
        sum_ += seconds;
        ++count_;
    }
    bool empty() const { return count_ == 0; }
    double best() const { return best_; }
    double mean() const { return count_ == 0 ? 0 : sum_ / count_; }

private:
    double best_ = 0, sum_ = 0;
    int count_ = 0;
};

// Runs `work` once as this iteration's manual time (register with UseManualTime) and keeps
// the time in `timings`; returns what `work` returned. Set-up before and checks after the
// call stay outside the measured time.
template <class Work>
auto time_run(benchmark::State& state, Timings& timings, Work&& work) {
    const auto start = std::chrono::steady_clock::now();
    auto result = std::forward<Work>(work)();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    timings.add(seconds);
    return result;
}

struct Contender {
    const char* name;
    const Timings& timings;
};

// The closing line: means and bests of both, and the speed ratio reference / ours (above 1:
// ours is faster) against the smallest ratio we accept. `more` is appended as it is.
inline void print_comparison(Contender ours, Contender reference, double goal, const std::string& more = {}) {
    if (ours.timings.empty() || reference.timings.empty()) return;
    const Timings &a = ours.timings, &b = reference.timings;
    std::printf("mean: %s %.1f ms, %s %.1f ms, speed ratio %.2f (goal >= %.1f); best: %.1f ms vs %.1f ms, "
                "ratio %.2f%s\n",
                ours.name, a.mean() * 1e3, reference.name, b.mean() * 1e3, b.mean() / a.mean(), goal, a.best() * 1e3,
                b.best() * 1e3, b.best() / a.best(), more.c_str());
}

}  // namespace qlm::bench
