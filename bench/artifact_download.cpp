// Downloading a 128 MiB artifact from the stand-in over loopback TLS: fetch_artifact
// against `curl` writing the same URL to a file, the download's peak resident memory
// above the process's baseline, and a download that resumes from a partial file holding
// the first half (the held half is hashed again, the rest comes over the network).
#include "harness.h"
#include "platform/files.h"
#include "support/devserver.h"
#include "updates/download.h"
#include "updates/install.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <vector>

namespace {

constexpr std::size_t kSize = 134217728;

struct Fixture {
    qlm::test::DevServer server = std::move(*qlm::test::DevServer::start());
    qlm::test::TempDir out;
    qlm::Artifact artifact;
    Fixture() {
        std::string bytes(kSize, '\0');
        std::mt19937_64 random(11);
        for (std::size_t i = 0; i + 8 <= bytes.size(); i += 8) {
            auto v = random();
            std::memcpy(bytes.data() + i, &v, 8);
        }
        artifact = {qlm::updates::sha256_hex(bytes), kSize};
        server.put_artifact(artifact.sha256, bytes);
    }
    std::string url() const { return server.base_url() + "/releases/" + artifact.sha256 + ".bin"; }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// Resident set figures of this process in KiB ("VmRSS:" or "VmHWM:").
long status_kib(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::strlen(key)));
    return -1;
}

qlm::bench::Timings g_ours, g_curl;
long g_peak_above_baseline_kib = -1;

// The progress goes nowhere: only the download is timed.
class IgnoredReport final : public qlm::updates::UpdateReport {
public:
    void progress(std::string_view, float) override {}
    void notice(const qlm::Message&) override {}
};

void BM_FetchArtifact(benchmark::State& state) {
    auto& f = fixture();
    auto client = qlm::net::make_service_client(f.server.ca_pem());
    IgnoredReport report;
    for (auto _ : state) {
        std::filesystem::remove(f.out.path() / (f.artifact.sha256 + ".exe"));
        long baseline = status_kib("VmRSS:");
        { std::ofstream("/proc/self/clear_refs") << "5"; }  // resets the peak to the current size
        auto result = qlm::bench::time_run(state, g_ours, [&] {
            return qlm::updates::fetch_artifact(f.artifact, f.out.path(), *client, f.server.base_url(),
                                                qlm::test::TEST_TICKET, report, "Downloading game");
        });
        long peak = status_kib("VmHWM:");
        if (!result) state.SkipWithError(result.error().c_str());
        g_peak_above_baseline_kib = std::max(g_peak_above_baseline_kib, peak - baseline);
    }
    state.counters["peak_rss_above_baseline_MiB"] = static_cast<double>(g_peak_above_baseline_kib) / 1024.0;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}

qlm::bench::Timings g_resumed;

// The first `length` bytes of `from` as `to`.
void copy_prefix(const std::filesystem::path& from, const std::filesystem::path& to, std::size_t length) {
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    std::vector<char> chunk(1 << 20);
    while (length > 0 && in) {
        in.read(chunk.data(), static_cast<std::streamsize>(std::min(chunk.size(), length)));
        out.write(chunk.data(), in.gcount());
        length -= static_cast<std::size_t>(in.gcount());
    }
}

void BM_FetchArtifactResumed(benchmark::State& state) {
    auto& f = fixture();
    auto client = qlm::net::make_service_client(f.server.ca_pem());
    IgnoredReport report;
    auto target = f.out.path() / (f.artifact.sha256 + ".exe");
    auto whole = f.out.path() / "whole.bin";
    if (!qlm::updates::artifact_file_matches(f.artifact, target)) {
        auto fetched = qlm::updates::fetch_artifact(f.artifact, f.out.path(), *client, f.server.base_url(),
                                                    qlm::test::TEST_TICKET, report, "Downloading game");
        if (!fetched) state.SkipWithError(fetched.error().c_str());
    }
    std::filesystem::rename(target, whole);
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(target);
        auto partial = qlm::updates::partial_path_for(f.out.path(), f.artifact);
        copy_prefix(whole, partial, kSize / 2);
        // A partial file of an earlier run is on the disk by now, not in dirty pages.
        if (auto held = qlm::platform::File::open_read(partial)) (void)held->sync();
        state.ResumeTiming();
        auto result = qlm::bench::time_run(state, g_resumed, [&] {
            return qlm::updates::fetch_artifact(f.artifact, f.out.path(), *client, f.server.base_url(),
                                                qlm::test::TEST_TICKET, report, "Downloading game");
        });
        if (!result) state.SkipWithError(result.error().c_str());
    }
    std::filesystem::remove(whole);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize / 2));
}

void BM_Curl(benchmark::State& state) {
    auto& f = fixture();
    auto ca = f.out.path() / "ca.pem";
    qlm::test::write_text(ca, f.server.ca_pem());
    for (auto _ : state) {
        int rc = qlm::bench::time_run(state, g_curl, [&] {
            return qlm::test::run_and_wait({"/usr/bin/curl", "-sf", "--cacert", ca.string(), "-H",
                                            "Authorization: Bearer " + std::string(qlm::test::TEST_TICKET), "-o",
                                            (f.out.path() / "curl.bin").string(), f.url()},
                                           f.out.path() / "curl.log");
        });
        if (rc != 0) state.SkipWithError("curl failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}

BENCHMARK(BM_FetchArtifact)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FetchArtifactResumed)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Curl)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (auto status = qlm::bench::take_arguments(argc, argv)) return *status;
    qlm::bench::run_benchmarks();
    char peak[80];
    std::snprintf(peak, sizeof peak, "; peak RSS above baseline %.1f MiB (goal < 32)", g_peak_above_baseline_kib / 1024.0);
    qlm::bench::print_comparison({"fetch_artifact", g_ours}, {"curl", g_curl}, 0.8, peak);
    if (!g_resumed.empty() && !g_ours.empty())
        std::printf("resumed from half: fetch_artifact %.1f ms (%.2f of a fresh download's time)\n",
                    g_resumed.mean() * 1e3, g_resumed.mean() / g_ours.mean());
}
