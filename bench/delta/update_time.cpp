// qlm_delta_update_time: the launcher's download of a new file over a slow stand-in, once by
// its chunk index with the old file to take pieces from, once by a patch from the old file,
// and once whole as today; the wall time of each, the bytes the server sent, and the peak
// resident memory of the first two above the process's size before each. One JSON object on stdout. Built by bench/CMakeLists.txt
// only where the updates module has chunk indexes.
#include "support/devserver.h"
#include "updates/chunk_index.h"
#include "updates/delta.h"
#include "updates/download.h"
#include "updates/install.h"
#include "updates/patch.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace {

constexpr const char* kUsage =
    "usage: qlm_delta_update_time --old FILE --new FILE [--rate BYTES_PER_SECOND] [--delay-ms N]\n"
    "Serves FILE's new version and its chunk index from the stand-in with the rate and delay_ms\n"
    "knobs (default 2000000 and 50), downloads it by the index with the old file as the source\n"
    "of pieces, then by a patch from the old file, then whole, and prints {\"delta_seconds\",\n"
    "\"patch_seconds\",\"whole_seconds\",\"delta_sent_bytes\",\"patch_sent_bytes\",\"whole_sent_bytes\",\n"
    "\"delta_requests\",\"delta_peak_mib\",\"patch_peak_mib\"} as one JSON object.\n";

int usage_error() {
    std::cerr << kUsage;
    return 2;
}

// Resident set figures of this process in KiB ("VmRSS:" or "VmHWM:").
long status_kib(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::strlen(key)));
    return -1;
}

class IgnoredReport final : public qlm::updates::UpdateReport {
public:
    void progress(std::string_view, float) override {}
    void notice(const qlm::Message&) override {}
};

// Body bytes the stand-in sent, and the artifact requests it answered, after `from` of its log.
std::pair<std::uint64_t, std::size_t> sent_since(const std::string& log, std::size_t from) {
    static const std::regex sent(R"( sent=(\d+))");
    std::uint64_t bytes = 0;
    std::size_t requests = 0;
    std::string rest = log.substr(std::min(from, log.size()));
    for (auto it = std::sregex_iterator(rest.begin(), rest.end(), sent); it != std::sregex_iterator(); ++it) {
        bytes += std::stoull((*it)[1].str());
        ++requests;
    }
    return {bytes, requests};
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path old_file, new_file;
    std::string rate = "2000000", delay_ms = "50";
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help") {
            std::cout << kUsage;
            return 0;
        }
        if (i + 1 >= argc) return usage_error();
        if (arg == "--old") old_file = argv[++i];
        else if (arg == "--new") new_file = argv[++i];
        else if (arg == "--rate") rate = argv[++i];
        else if (arg == "--delay-ms") delay_ms = argv[++i];
        else return usage_error();
    }
    if (old_file.empty() || new_file.empty()) return usage_error();

    auto server = qlm::test::DevServer::start({.misbehave = {"rate=" + rate, "delay_ms=" + delay_ms}});
    if (!server) {
        std::cerr << "qlm_delta_update_time: the stand-in did not start: " << server.error() << "\n";
        return 1;
    }
    qlm::Artifact artifact, index_artifact, patch_artifact, base_artifact;
    {
        auto read = [](const std::filesystem::path& path) {
            std::ifstream in(path, std::ios::binary);
            return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        };
        const std::string bytes = read(new_file), base = read(old_file);
        if (bytes.empty() || base.empty()) {
            std::cerr << "qlm_delta_update_time: cannot read " << new_file.string() << " and " << old_file.string()
                      << "\n";
            return 1;
        }
        auto as_bytes = [](const std::string& s) { return std::as_bytes(std::span(s.data(), s.size())); };
        std::string index = qlm::updates::write_chunk_index(qlm::updates::build_chunk_index(as_bytes(bytes)));
        std::string patch = qlm::updates::build_patch(as_bytes(bytes), as_bytes(base));
        artifact = {qlm::updates::sha256_hex(bytes), bytes.size()};
        index_artifact = {qlm::updates::sha256_hex(index), index.size()};
        patch_artifact = {qlm::updates::sha256_hex(patch), patch.size()};
        base_artifact = {qlm::updates::sha256_hex(base), base.size()};
        server->put_artifact(artifact.sha256, bytes);
        server->put_artifact(index_artifact.sha256, index);
        server->put_artifact(patch_artifact.sha256, patch);
    }
    auto client = qlm::net::make_service_client(server->ca_pem());
    IgnoredReport report;
    qlm::test::TempDir out;
    const qlm::updates::DeltaSource delta{index_artifact, {old_file}};

    // One download into a fresh folder: its wall time and what the server sent for it.
    auto download = [&](const qlm::updates::UpdateSources& source, const char* what, double& seconds,
                        std::uint64_t& sent, std::size_t& requests) {
        auto folder = out.path() / what;
        std::filesystem::create_directories(folder);
        // A patch applies to the player's installed file of the release before.
        if (source.patch) std::filesystem::copy_file(old_file, folder / (base_artifact.sha256 + ".exe"));
        std::size_t mark = server->log().size();
        auto started = std::chrono::steady_clock::now();
        auto result = qlm::updates::fetch_artifact(artifact, folder, *client, server->base_url(),
                                                   qlm::test::TEST_TICKET, report, "Downloading game", {}, source);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        if (!result || !qlm::updates::artifact_file_matches(artifact, *result)) {
            std::cerr << "qlm_delta_update_time: the " << what << " download failed"
                      << (result ? std::string() : ": " + result.error()) << "\n";
            return false;
        }
        std::tie(sent, requests) = sent_since(server->log(), mark);
        std::filesystem::remove_all(folder);
        return true;
    };

    // The peak of resident memory during `run`, above the size before it, in MiB.
    auto peak_of = [](auto run) -> std::optional<double> {
        long baseline = status_kib("VmRSS:");
        { std::ofstream("/proc/self/clear_refs") << "5"; }  // resets the peak to the current size
        if (!run()) return std::nullopt;
        return static_cast<double>(status_kib("VmHWM:") - baseline) / 1024.0;
    };
    double delta_seconds = 0, patch_seconds = 0, whole_seconds = 0;
    std::uint64_t delta_sent = 0, patch_sent = 0, whole_sent = 0;
    std::size_t delta_requests = 0, patch_requests = 0, whole_requests = 0;
    auto delta_peak = peak_of([&] { return download(delta, "delta", delta_seconds, delta_sent, delta_requests); });
    const qlm::updates::UpdateSources by_patch(std::nullopt, qlm::updates::PatchRoute{patch_artifact, base_artifact});
    auto patch_peak = peak_of([&] { return download(by_patch, "patch", patch_seconds, patch_sent, patch_requests); });
    if (!delta_peak || !patch_peak) return 1;
    if (!download({}, "whole", whole_seconds, whole_sent, whole_requests)) return 1;

    std::printf("{\"rate\":%s,\"delay_ms\":%s,\"delta_seconds\":%.3f,\"patch_seconds\":%.3f,\"whole_seconds\":%.3f,"
                "\"delta_sent_bytes\":%llu,\"patch_sent_bytes\":%llu,\"whole_sent_bytes\":%llu,\"delta_requests\":%zu,"
                "\"patch_requests\":%zu,\"whole_requests\":%zu,\"delta_peak_mib\":%.2f,\"patch_peak_mib\":%.2f}\n",
                rate.c_str(), delay_ms.c_str(), delta_seconds, patch_seconds, whole_seconds,
                static_cast<unsigned long long>(delta_sent), static_cast<unsigned long long>(patch_sent),
                static_cast<unsigned long long>(whole_sent), delta_requests, patch_requests, whole_requests, *delta_peak,
                *patch_peak);
    return 0;
}
