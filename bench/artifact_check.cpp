// Verifying a 128 MiB installed file: artifact_file_matches against `sha256sum` and
// `openssl dgst -sha256` of the same (page-cached) file, and the ratios of their speeds.
// sha256sum here does not use the processor's SHA instructions; OpenSSL does, so it is the
// speed limit of SHA-256 on this machine.
#include "harness.h"
#include "support/devserver.h"
#include "updates/install.h"

#include <benchmark/benchmark.h>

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

qlm::bench::Timings g_ours, g_sha256sum, g_openssl;

void BM_ArtifactFileMatches(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        bool ok = qlm::bench::time_run(state, g_ours, [&] { return qlm::updates::artifact_file_matches(f.artifact, f.file); });
        if (!ok) state.SkipWithError("the file did not match");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}

void BM_Sha256sum(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        int rc = qlm::bench::time_run(state, g_sha256sum, [&] {
            return qlm::test::run_and_wait({"/usr/bin/sha256sum", f.file.string()}, f.dir.path() / "sha256sum.out");
        });
        if (rc != 0) state.SkipWithError("sha256sum failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}

void BM_OpensslDgst(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        int rc = qlm::bench::time_run(state, g_openssl, [&] {
            return qlm::test::run_and_wait({"/usr/bin/openssl", "dgst", "-sha256", f.file.string()},
                                           f.dir.path() / "openssl.out");
        });
        if (rc != 0) state.SkipWithError("openssl dgst failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}

BENCHMARK(BM_ArtifactFileMatches)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sha256sum)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpensslDgst)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (auto status = qlm::bench::take_arguments(argc, argv)) return *status;
    qlm::bench::run_benchmarks();
    qlm::bench::print_comparison({"artifact_file_matches", g_ours}, {"sha256sum", g_sha256sum}, 0.9);
    qlm::bench::print_comparison({"artifact_file_matches", g_ours}, {"openssl dgst", g_openssl}, 0.9);
}
