// build_character per frame (goal: under 1 ms here, a tenth of a 60 Hz frame before any
// drawing), with a reused builder as the preview does and with a fresh one, and the size of
// what one frame hands to the renderer: vertices, indices, triangles and chunks.
#include "appearance/appearance.h"
#include "harness.h"
#include "model/character/character.h"
#include "model/character/motion.h"

#include <benchmark/benchmark.h>

namespace {

using qlm::appearance::Appearance;

qlm::model::MotionState at_rest() {
    qlm::model::MotionState motion;
    qlm::model::update_motion(motion, {.facing = -0.24f}, {0, 0, 0}, 1.0f / 60);
    return motion;
}

// Looks from the lightest (bald, no headwear) to the heaviest (long hair, pointed hat, spiral).
const Appearance LOOKS[] = {
    Appearance{},
    Appearance{2, 5, 1, 0, 0, 4, 0, 0, 0},
    Appearance{4, 1, 3, 3, 2, 0, 5, 4, 6},
    Appearance{1, 2, 6, 2, 5, 2, 1, 2, 3},
};

void record_counts(benchmark::State& state, const qlm::mesh::MeshBuilder& builder) {
    std::size_t vertices = 0, indices = 0;
    for (const auto& chunk : builder.chunks) vertices += chunk.vertices.size(), indices += chunk.indices.size();
    state.counters["vertices"] = static_cast<double>(vertices);
    state.counters["indices"] = static_cast<double>(indices);
    state.counters["triangles"] = static_cast<double>(indices / 3);
    state.counters["chunks"] = static_cast<double>(builder.chunks.size());
}

void BM_BuildCharacterFresh(benchmark::State& state) {
    const Appearance& look = LOOKS[state.range(0)];
    qlm::model::MotionState motion = at_rest();
    float time = 0;
    for (auto _ : state) {
        qlm::model::Character figure = qlm::model::build_character(look, motion, {motion.facing, 0, 0, 0}, {0, 0, 0},
                                                                   time += 1.0f / 60, true, 0);
        benchmark::DoNotOptimize(figure.wand_tip);
        if (state.iterations() == 1) record_counts(state, figure.builder);
    }
    qlm::model::Character last = qlm::model::build_character(look, motion, {motion.facing, 0, 0, 0}, {0, 0, 0}, time, true, 0);
    record_counts(state, last.builder);
}
BENCHMARK(BM_BuildCharacterFresh)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

void BM_BuildCharacterReused(benchmark::State& state) {
    const Appearance& look = LOOKS[state.range(0)];
    qlm::model::MotionState motion = at_rest();
    qlm::mesh::MeshBuilder builder;
    float time = 0;
    for (auto _ : state) {
        auto tip = qlm::model::build_character_into(builder, look, motion, {motion.facing, 0, 0, 0}, {0, 0, 0},
                                                    time += 1.0f / 60, true, 0);
        benchmark::DoNotOptimize(tip);
    }
    record_counts(state, builder);
}
BENCHMARK(BM_BuildCharacterReused)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return qlm::bench::run_main(argc, argv); }
