// Verifying a 128 MiB installed file: artifact_file_matches against `sha256sum` of the
// same (page-cached) file, and the ratio of their speeds.
#include "support/devserver.h"
#include "updates/install.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>

namespace {

constexpr std::size_t kSize = 134217728;

struct Fixture {
    qlm::test::TempDir dir;
    std::filesystem::path file = dir.path() / "artifact.exe";
    qlm::Artifact artifact;
    Fixture() {
        std::string bytes(kSize, '\0');
        std::mt19937_64 random(7);
        for (std::size_t i = 0; i + 8 <= bytes.size(); i += 8) {
            auto v = random();
            std::memcpy(bytes.data() + i, &v, 8);
        }
        qlm::test::write_text(file, bytes);
        artifact = {qlm::updates::sha256_hex(bytes), kSize};
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

double g_ours = 0, g_theirs = 0;            // best of each
double g_ours_sum = 0, g_theirs_sum = 0;    // for the means
int g_ours_n = 0, g_theirs_n = 0;

void BM_ArtifactFileMatches(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        bool ok = qlm::updates::artifact_file_matches(f.artifact, f.file);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!ok) state.SkipWithError("the file did not match");
        state.SetIterationTime(seconds);
        g_ours = g_ours == 0 ? seconds : std::min(g_ours, seconds);
        g_ours_sum += seconds;
        ++g_ours_n;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}

void BM_Sha256sum(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        int rc = qlm::test::run_and_wait({"/usr/bin/sha256sum", f.file.string()}, f.dir.path() / "sha256sum.out");
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (rc != 0) state.SkipWithError("sha256sum failed");
        state.SetIterationTime(seconds);
        g_theirs = g_theirs == 0 ? seconds : std::min(g_theirs, seconds);
        g_theirs_sum += seconds;
        ++g_theirs_n;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}

BENCHMARK(BM_ArtifactFileMatches)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sha256sum)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_ours_n > 0 && g_theirs_n > 0) {
        double ours = g_ours_sum / g_ours_n, theirs = g_theirs_sum / g_theirs_n;
        std::printf("mean: artifact_file_matches %.1f ms, sha256sum %.1f ms, speed ratio %.2f (goal >= 0.9); "
                    "best: %.1f ms vs %.1f ms, ratio %.2f\n",
                    ours * 1e3, theirs * 1e3, theirs / ours, g_ours * 1e3, g_theirs * 1e3, g_theirs / g_ours);
    }
}
