// The measurements that compare the Windows build under Wine with the Linux build: one
// program from the same sources on both, so that scripts/bench can run the two in turn and
// set their figures side by side. Google Benchmark is not built for Windows, so each run is
// timed here and its figures printed as one JSON object on standard output.
//
//   qlm_side_by_side verify RUNS     artifact_file_matches of a page-cached 128 MiB file
//   qlm_side_by_side download RUNS   fetch_artifact of 128 MiB from the stand-in over loopback
//                                    TLS, and the process's peak memory above its size before
//   qlm_side_by_side frame FRAMES    the ready screen at 1000 x 600 (needs a display)
#include "process_figures.h"

#include "crypto/sha256.h"
#include "codec/hex.h"
#include "hub/hub.h"
#include "net/http_client.h"
#include "platform/target.h"
#include "screen/screen.h"
#include "shell/shell.h"
#include "support/devserver.h"
#include "updates/download.h"
#include "updates/install.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace qlm;

constexpr std::uint64_t kSize = 134217728;

double ms_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

std::string json_list(const std::vector<double>& values) {
    std::string out = "[";
    for (double v : values) {
        char figure[32];
        std::snprintf(figure, sizeof figure, "%s%.3f", out.size() > 1 ? ", " : "", v);
        out += figure;
    }
    return out + "]";
}

// 128 MiB of seeded noise written to `path` a mebibyte at a time, so that the process never
// holds the whole file (its peak memory is measured); the artifact that describes it.
std::optional<Artifact> write_noise(const std::filesystem::path& path, std::uint64_t seed) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::mt19937_64 random(seed);
    std::vector<std::uint64_t> chunk((1 << 20) / 8);
    crypto::Sha256 hasher;
    for (std::uint64_t written = 0; written < kSize; written += chunk.size() * 8) {
        for (auto& word : chunk) word = random();
        auto bytes = std::as_bytes(std::span(chunk));
        hasher.update(bytes);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    if (!out.flush()) return std::nullopt;
    return Artifact{codec::hex_encode(hasher.finish()), kSize};
}

void print_result(const char* measurement, const std::string& fields) {
    std::printf("{\"measurement\": \"%s\", \"platform\": \"%.*s\", %s}\n", measurement,
                static_cast<int>(platform::RELEASE_PLATFORM_NAME.size()), platform::RELEASE_PLATFORM_NAME.data(),
                fields.c_str());
}

int verify(int runs) {
    test::TempDir dir;
    auto file = dir.path() / "artifact.exe";
    auto artifact = write_noise(file, 7);
    if (!artifact) return std::fprintf(stderr, "side_by_side: cannot write %s\n", file.string().c_str()), 1;
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const bool ok = updates::artifact_file_matches(*artifact, file);
        times.push_back(ms_since(start));
        if (!ok) return std::fprintf(stderr, "side_by_side: the file did not match\n"), 1;
    }
    print_result("verify", "\"ms\": " + json_list(times));
    return 0;
}

// The progress goes nowhere: only the download is timed.
class IgnoredReport final : public updates::UpdateReport {
public:
    void progress(std::string_view, float) override {}
    void notice(const Message&) override {}
};

int download(int runs) {
    auto server = test::DevServer::start();
    if (!server) return std::fprintf(stderr, "side_by_side: %s\n", server.error().c_str()), 1;
    test::TempDir out;
    auto staged = server->root() / "releases" / "staged.bin";
    auto artifact = write_noise(staged, 11);
    if (!artifact) return std::fprintf(stderr, "side_by_side: cannot write the artifact\n"), 1;
    std::filesystem::rename(staged, server->root() / "releases" / (artifact->sha256 + ".bin"));
    auto client = net::make_service_client(server->ca_pem());
    if (!client) return std::fprintf(stderr, "side_by_side: %s\n", client.error().c_str()), 1;
    IgnoredReport report;

    const bool peak_was_reset = bench::reset_peak();
    const long baseline = bench::process_memory().resident_kib;
    long peak = -1;
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        std::filesystem::remove(out.path() / (artifact->sha256 + ".exe"));
        const auto start = std::chrono::steady_clock::now();
        auto fetched = updates::fetch_artifact(*artifact, out.path(), *client, server->base_url(), test::TEST_TICKET,
                                               report, "Downloading game");
        times.push_back(ms_since(start));
        if (!fetched) return std::fprintf(stderr, "side_by_side: %s\n", fetched.error().c_str()), 1;
        peak = std::max(peak, bench::process_memory().peak_kib);
    }
    char memory[160];
    std::snprintf(memory, sizeof memory,
                  ", \"baseline_kib\": %ld, \"peak_kib\": %ld, \"peak_above_baseline_kib\": %ld, \"peak_reset\": %s",
                  baseline, peak, peak - baseline, peak_was_reset ? "true" : "false");
    print_result("download", "\"ms\": " + json_list(times) + memory);
    return 0;
}

int frame(int frames) {
    shell::WindowConfig config;
    config.title = "Quellmoor Launcher frame bench";
    config.resizable = false;
    if (auto opened = shell::open_window(config); !opened)
        return std::fprintf(stderr, "side_by_side: %s\n", opened.error().c_str()), 1;
    auto resources = screen::load_screen_resources();
    if (!resources) return std::fprintf(stderr, "side_by_side: %s\n", resources.error().c_str()), 1;

    hub::HubState hub = hub::start_hub(
        {.game_server_url = {}, .account_url = {}, .ca_pem = {}, .kind = ServiceKind::local_sign_in_test});
    hub.status = hub::WorldStatus{hub::WorldStatus::Kind::online, 187, 400, 34};
    const screen::PreviewState preview = screen::initial_preview_state({}, {});
    screen::LauncherView view;
    view.layout = compute_screen_layout(1000, 600);
    view.pointer = {-100, -100};
    view.account = screen::AccountView{"quindle", "0.1.19"};
    // Time runs as at 60 frames a second, so what is kept between frames is kept only as
    // long as the launcher would keep it.
    view.seconds = 10;
    std::vector<double> draw, draw_cpu, until_done;
    for (int i = 0; i < frames; ++i) {
        view.seconds += 1.0f / 60;
        shell::begin_frame();
        const auto start = std::chrono::steady_clock::now();
        const double cpu = bench::thread_cpu_ms();
        screen::draw_launcher(view, hub, preview, *resources);
        draw.push_back(ms_since(start));
        draw_cpu.push_back(bench::thread_cpu_ms() - cpu);
        shell::finish_drawing();
        until_done.push_back(ms_since(start));
        shell::end_frame();
    }
    std::string renderer(shell::renderer_kind() == shell::RendererKind::software ? "software" : "hardware");
    print_result("frame", "\"draw_launcher_ms\": " + json_list(draw) + ", \"draw_launcher_cpu_ms\": " +
                              json_list(draw_cpu) + ", \"until_done_ms\": " +
                              json_list(until_done) + ", \"path\": \"" + renderer + "\"");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const char* usage =
        "usage: qlm_side_by_side verify|download|frame COUNT\n"
        "Times COUNT runs and prints their figures as one JSON object (scripts/bench runs the\n"
        "Linux and the Windows build of this program in turn):\n"
        "  verify RUNS     artifact_file_matches of a page-cached 128 MiB file\n"
        "  download RUNS   fetch_artifact of 128 MiB from the stand-in over loopback TLS, and the\n"
        "                  process's peak memory above its size before the first download\n"
        "  frame FRAMES    the ready screen at 1000 x 600 (needs a display)\n";
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0))
        return std::fputs(usage, stdout), 0;
    if (argc != 3) return std::fputs(usage, stderr), 2;
    char* end = nullptr;
    const long count = std::strtol(argv[2], &end, 10);
    if (*end != '\0' || count < 1 || count > 100000) return std::fputs(usage, stderr), 2;
    const std::string what = argv[1];
    if (what == "verify") return verify(static_cast<int>(count));
    if (what == "download") return download(static_cast<int>(count));
    if (what == "frame") {
        const int status = frame(static_cast<int>(count));
        shell::close_window();
        return status;
    }
    return std::fputs(usage, stderr), 2;
}
