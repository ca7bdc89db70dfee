// One frame of each launcher screen at 1000 x 600 under the display: the window thread's
// CPU time inside draw_launcher (building and sending the batches; on the signed-in
// screens also building the character), its wall time (which includes waiting for the
// character's off-screen render), the time until the GPU has finished the frame (llvmpipe
// renders on the CPU's cores), and the GL draw calls and vertices the frame sent.
// Screens: 0 sign-in, 1 news overlay, 2 ready, 3 sign-in error, 4 update. Then the ready
// frame pass by pass, each sent and waited for before the next starts, so that every
// pass's time includes its rasterising. Last, opening the window. Needs DISPLAY.
#include "harness.h"
#include "hub/hub.h"
#include "screen/background.h"
#include "screen/character_render.h"
#include "screen/news.h"
#include "screen/palette.h"
#include "screen/preview_panel.h"
#include "screen/screen.h"
#include "screen/text.h"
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
    screen::LauncherView view = staged(static_cast<Screen>(state.range(0)), hub);
    double wall = 0, cpu = 0, gpu = 0;
    shell::FrameStats stats;
    // Time runs as at 60 frames a second, so what is kept between frames is kept only as
    // long as the launcher would keep it.
    view.seconds = 10;
    for (auto _ : state) {
        view.seconds += 1.0f / 60;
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

// One pass's wall time until the renderer is done, and the window thread's CPU time in it.
struct PassClock {
    double wall = 0, cpu = 0;
    template <class Pass>
    void run(Pass&& pass) {
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = thread_cpu_ms();
        pass();
        shell::finish_drawing();
        cpu += thread_cpu_ms() - c0;
        wall += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }
};

// The labels of the ready screen at their sizes, as the panels draw them.
void draw_ready_labels(const screen::LauncherView& view, const hub::HubState& hub, const screen::ScreenResources& r) {
    using namespace screen;
    set_frame_camera(view.layout, view.layout.panel);
    const hub::Story& story = hub.stories[hub.index];
    draw_crisp_text("LATEST NEWS", bold_font(r), 77, 221, 13, GOLD);
    draw_crisp_text("1 / 3", regular_font(r), 238, 221, 13, LILAC);
    draw_fitted_text(story.title, display_font(r), 42, 288, TextAnchor::Left, 56, 271, CREAM);
    draw_wrapped_text(regular_font(r), story.summary, 56, 303, 288);
    draw_crisp_text("Read patch notes", bold_font(r), 56, 380, 14, GOLD);
    draw_fitted_text("Play", display_font(r), 26, 200, TextAnchor::Centre, 200, 440, GOLD);
    draw_crisp_text("Game v0.1.19", regular_font(r), 160, 492, 13, LILAC);
    set_frame_camera(view.layout, view.layout.figure);
    draw_fitted_text(view.account->user, display_font(r), 44, 178, TextAnchor::Centre, 0, 47, GOLD);
    set_frame_camera(view.layout, view.layout.corner);
    draw_crisp_text("World online", bold_font(r), 40, 569, 14, CREAM);
    draw_crisp_text("187/400 players", regular_font(r), 140, 569, 14, CREAM);
    draw_crisp_text("Launcher v1.0.16", regular_font(r), 730, 568, 12, LILAC);
    draw_crisp_text("Log out", display_font(r), 880, 570, 16, CREAM);
    shell::set_default_camera();
}

// savings 0: every pass as a GPU takes it (the whole picture lit, the figure rendered every
// frame); 1: the lights' boxes drawn every frame and the kept figure while it stands still;
// 2: the renderer's own choices (on a software renderer the kept backdrop, one part of it
// brought up to date a frame, and the kept figure). Time advances 1/60 s a frame.
void BM_ReadyFramePasses(benchmark::State& state) {
    const int savings = static_cast<int>(state.range(0));
    hub::HubState hub = hub::start_hub(
        {.game_server_url = {}, .account_url = {}, .ca_pem = {}, .kind = ServiceKind::local_sign_in_test});
    hub.status = hub::WorldStatus{hub::WorldStatus::Kind::online, 187, 400, 34};
    screen::PreviewState preview = screen::initial_preview_state({}, {});
    screen::advance_preview_motion(preview, 0.016f);
    screen::LauncherView view = staged(Ready, hub);
    const int side = screen::preview_target_side(shell::renderer_kind(), 388 * view.layout.figure.s * shell::display_scale());
    // The clear-and-resolve reference uses a target of its own, so the kept figure stays kept.
    auto scratch = shell::create_render_target(side, side, shell::multisample_resolve_supported() ? 4 : 1);
    resources->preview_shown.reset();
    resources->kept_backdrop = {};
    PassClock backdrop, unlit, embers, figure, target_only, panels, text;
    view.seconds = 10;
    for (auto _ : state) {
        shell::begin_frame();
        view.seconds += 1.0f / 60;
        const float seconds = view.seconds;
        backdrop.run([&] {
            shell::clear(shell::rgb(0x140F24));
            if (savings == 2 && shell::renderer_kind() == shell::RendererKind::software &&
                screen::draw_kept_backdrop(resources->kept_backdrop, *resources, view.layout, seconds))
                return;
            if (savings)
                screen::draw_backdrop_picture(*resources, view.layout, seconds);
            else
                screen::draw_backdrop_picture(*resources, view.layout, seconds, screen::BackdropLighting::whole_picture);
        });
        // What covering the window costs without the lighting: the same picture, plain.
        unlit.run([&] {
            shell::draw_texture(resources->background, shell::Rect{0, 0, view.layout.width, view.layout.height},
                                shell::Flip::None, shell::rgb(0xFFFFFF));
        });
        embers.run([&] { screen::draw_embers_and_stars(view.layout, seconds); });
        // The target's own cost: clearing it and resolving its samples with nothing drawn.
        target_only.run([&] {
            if (!scratch) return;
            shell::begin_target(*scratch);
            shell::clear({0, 0, 0, 0});
            shell::end_target();
        });
        const shell::RenderTarget* target = nullptr;
        figure.run([&] {
            if (savings)
                target = screen::preview_figure(view, preview, *resources);
            else
                target = screen::render_character_preview(resources->preview_target, preview.appearance, preview.motion,
                                                          screen::Framing::full_figure, seconds, side);
        });
        panels.run([&] {
            screen::draw_preview_around(view, target, *resources);
            screen::set_frame_camera(view.layout, view.layout.panel);
            screen::draw_signed_in_panel(view, hub, *resources);
            shell::set_default_camera();
        });
        text.run([&] { draw_ready_labels(view, hub, *resources); });
        shell::end_frame();
    }
    resources->preview_shown.reset();
    const double n = static_cast<double>(state.iterations());
    auto report = [&](const char* name, const PassClock& pass) {
        state.counters[std::string(name) + "_ms"] = pass.wall / n;
        state.counters[std::string(name) + "_cpu_ms"] = pass.cpu / n;
    };
    report("backdrop", backdrop);
    report("unlit_picture", unlit);
    report("embers_stars", embers);
    report("preview_clear_resolve", target_only);
    report("preview_figure", figure);
    report("panels_2d", panels);
    report("text", text);
    // The frame's own passes (the plain picture and the bare target are references only).
    state.counters["frame_ms"] = (backdrop.wall + embers.wall + figure.wall + panels.wall + text.wall) / n;
    state.counters["software_mode"] = shell::renderer_kind() == shell::RendererKind::software;
    state.counters["window_samples"] = shell::framebuffer_samples();
    if (resources->preview_target) {
        state.counters["preview_side"] = resources->preview_target->width();
        state.counters["preview_samples"] = resources->preview_target->samples();
    }
}
BENCHMARK(BM_ReadyFramePasses)->ArgName("savings")->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

shell::WindowConfig bench_window_config() {
    shell::WindowConfig config;
    config.title = "Quellmoor Launcher frame bench";
    config.resizable = false;
    config.software_samples = 1;  // as the launcher's window
    return config;
}

bool open_bench_window() {
    if (auto opened = shell::open_window(bench_window_config()); !opened) {
        std::fprintf(stderr, "screen_frame: %s\n", opened.error().c_str());
        return false;
    }
    auto loaded = screen::load_screen_resources();
    if (!loaded) {
        std::fprintf(stderr, "screen_frame: %s\n", loaded.error().c_str());
        return false;
    }
    resources.emplace(std::move(*loaded));
    return true;
}

// Opening the window until its first frame is shown: with QLM_RENDERER unset a software
// renderer is found by its first context and its window made again without multisampling,
// forced it is made once. Runs last: it closes the window the other benchmarks share.
void BM_OpenWindow(benchmark::State& state) {
    resources.reset();
    shell::close_window();
    int samples = 0;
    bool software = false;
    for (auto _ : state) {
        if (auto opened = shell::open_window(bench_window_config()); !opened) {
            state.SkipWithError(opened.error().c_str());
            break;
        }
        shell::begin_frame();
        shell::clear(shell::rgb(0x140F24));
        shell::finish_drawing();
        samples = shell::framebuffer_samples();
        software = shell::renderer_kind() == shell::RendererKind::software;
        shell::end_frame();
        shell::close_window();
    }
    state.counters["software_mode"] = software;
    state.counters["window_samples"] = samples;
    if (!open_bench_window()) state.SkipWithError("the shared window did not open again");
}
BENCHMARK(BM_OpenWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    if (auto status = qlm::bench::take_arguments(argc, argv)) return *status;
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "screen_frame: needs a display (DISPLAY unset)\n");
        return 1;
    }
    if (!open_bench_window()) return 1;
    qlm::bench::run_benchmarks();
    resources.reset();
    shell::close_window();
    return 0;
}
