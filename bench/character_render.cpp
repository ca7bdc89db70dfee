// The whole character preview under the real GL driver (llvmpipe here): build, draw into
// the 784 x 784 target with its samples, sparkle and glow, and wait for the GPU; with the
// figure's triangle count and the draw calls it takes. Needs a display (Xvfb).
#include "appearance/appearance.h"
#include "harness.h"
#include "model/character/motion.h"
#include "screen/character_render.h"
#include "shell/draw.h"
#include "shell/window.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

using qlm::appearance::Appearance;

const Appearance LOOKS[] = {Appearance{}, Appearance{4, 1, 3, 3, 2, 0, 5, 4, 6}, Appearance{2, 5, 1, 0, 0, 4, 0, 0, 0}};

void BM_RenderCharacterPreview(benchmark::State& state) {
    qlm::shell::WindowConfig config;
    config.title = "character render bench";
    if (auto opened = qlm::shell::open_window(config); !opened) {
        state.SkipWithError(opened.error().c_str());
        return;
    }
    {
        qlm::screen::PreviewTarget target;
        qlm::model::MotionState motion;
        qlm::model::update_motion(motion, {.facing = -0.24f}, {0, 0, 0}, 1.0f / 60);
        const Appearance& look = LOOKS[state.range(0)];
        float time = 0;
        int draw_calls = 0;
        for (auto _ : state) {
            qlm::shell::begin_frame();
            qlm::screen::render_character_preview(target, look, motion, qlm::screen::Framing::full_figure, time += 1.0f / 60);
            qlm::shell::finish_drawing();
            draw_calls = qlm::shell::frame_stats().draw_calls;
            // Only the window's own end of frame is left out of the figure: it sleeps to pace.
            state.PauseTiming();
            qlm::shell::end_frame();
            state.ResumeTiming();
        }
        state.counters["draw_calls"] = draw_calls;
        state.counters["samples"] = target ? target->samples() : 0;
    }
    qlm::shell::close_window();
}
BENCHMARK(BM_RenderCharacterPreview)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(60);

}  // namespace

int main(int argc, char** argv) { return qlm::bench::run_main(argc, argv); }
