// One frame of each launcher screen at 1000 x 600 under the display: the window thread's
// CPU time inside draw_launcher (building and sending the batches; on the signed-in
// screens also building the character), its wall time (which includes waiting for the
// character's off-screen render), the time until the GPU has finished the frame (llvmpipe
// renders on the CPU's cores), and the GL draw calls and vertices the frame sent.
// Screens: 0 sign-in, 1 news overlay, 2 ready, 3 sign-in error, 4 update. Needs DISPLAY.
#include "harness.h"
#include "hub/hub.h"
#include "screen/screen.h"
#include "shell/shell.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

using namespace qlm;

// CPU time of this thread alone: llvmpipe's own threads do the rasterising.
double thread_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

std::optional<screen::ScreenResources> resources;

enum Screen { SignIn, News, Ready, Error, Update };

screen::LauncherView staged(Screen which, hub::HubState& hub) {
    screen::LauncherView view;
    view.layout = compute_screen_layout(1000, 600);
    view.pointer = {-100, -100};
    switch (which) {
    case SignIn: break;
    case Error: view.message = "Sign-in timed out. Try again."; break;
    case Update: view.status = screen::StatusView{"Downloading game", 0.64f}; break;
    case News: hub.notes_open = true; [[fallthrough]];
    case Ready: view.account = screen::AccountView{"quindle", "0.1.19"}; break;
    }
    return view;
}

void BM_LauncherFrame(benchmark::State& state) {
    hub::HubState hub = hub::start_hub(
        {.game_server_url = {}, .account_url = {}, .ca_pem = {}, .kind = ServiceKind::local_sign_in_test});
    const screen::PreviewState preview = screen::initial_preview_state({}, {});
    hub.status = hub::WorldStatus{hub::WorldStatus::Kind::online, 187, 400, 34};
    const screen::LauncherView view = staged(static_cast<Screen>(state.range(0)), hub);
    double wall = 0, cpu = 0, gpu = 0;
    shell::FrameStats stats;
    for (auto _ : state) {
        shell::begin_frame();
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = thread_cpu_ms();
        screen::draw_launcher(view, hub, preview, *resources);
        cpu += thread_cpu_ms() - c0;
        const auto t1 = std::chrono::steady_clock::now();
        shell::finish_drawing();
        const auto t2 = std::chrono::steady_clock::now();
        stats = shell::frame_stats();
        shell::end_frame();
        wall += std::chrono::duration<double, std::milli>(t1 - t0).count();
        gpu += std::chrono::duration<double, std::milli>(t2 - t0).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["draw_launcher_cpu_ms"] = cpu / n;
    state.counters["draw_launcher_wall_ms"] = wall / n;
    state.counters["until_gpu_done_ms"] = gpu / n;
    state.counters["draw_calls"] = stats.draw_calls;
    state.counters["vertices"] = stats.vertices;
}
BENCHMARK(BM_LauncherFrame)->ArgName("screen")->DenseRange(SignIn, Update)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (auto status = qlm::bench::take_arguments(argc, argv)) return *status;
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "screen_frame: needs a display (DISPLAY unset)\n");
        return 1;
    }
    shell::WindowConfig config;
    config.title = "Quellmoor Launcher frame bench";
    config.resizable = false;
    if (auto opened = shell::open_window(config); !opened) {
        std::fprintf(stderr, "screen_frame: %s\n", opened.error().c_str());
        return 1;
    }
    auto loaded = screen::load_screen_resources();
    if (!loaded) {
        std::fprintf(stderr, "screen_frame: %s\n", loaded.error().c_str());
        return 1;
    }
    resources.emplace(std::move(*loaded));
    qlm::bench::run_benchmarks();
    resources.reset();
    shell::close_window();
    return 0;
}
