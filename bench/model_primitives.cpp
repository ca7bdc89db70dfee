// Building primitives in bulk: vertices per second for capsules, ellipsoids and lathes, and
// the heap allocations per primitive once a reused builder's chunks have grown (goal: none).
// A fresh builder per build, as a naive frame would do, is measured beside it.
#include "harness.h"
#include "mesh/mesh_builder.h"
#include "mesh/smooth/smooth_primitives.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<long long> g_allocations{0};

}  // namespace

void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"  // every delete here pairs with the malloc above
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

using namespace qlm::mesh;

constexpr int PRIMITIVES = 10000;

// A head-sized lathe: 13 rings, 32 segments (416 vertices, 2304 indices).
constexpr LatheSection HEAD[] = {
    {-0.203f, 0, 0, 0.098f},        {-0.198f, 0.048f, 0.06f, 0.086f}, {-0.18f, 0.091f, 0.103f, 0.064f},
    {-0.151f, 0.135f, 0.133f, 0.049f}, {-0.104f, 0.174f, 0.163f, 0.029f}, {-0.059f, 0.196f, 0.189f, 0.011f},
    {-0.018f, 0.205f, 0.205f, 0},   {0.048f, 0.205f, 0.205f, 0},      {0.105f, 0.202f, 0.195f, 0},
    {0.166f, 0.181f, 0.178f, -0.005f}, {0.209f, 0.146f, 0.146f, -0.007f}, {0.244f, 0.091f, 0.092f, -0.01f},
    {0.263f, 0, 0, -0.01f}};

void capsules(MeshBuilder& b) {
    for (int i = 0; i < PRIMITIVES; ++i) {
        const float x = 0.001f * static_cast<float>(i);
        add_capsule(b, {x, 0, 0}, {x + 0.1f, 0.4f, 0.05f}, 0.1f, 0.08f, 0x353147);
    }
}

void ellipsoids(MeshBuilder& b) {
    for (int i = 0; i < PRIMITIVES; ++i)
        add_ellipsoid(b, {0.001f * static_cast<float>(i), 0, 0}, {0.084f, 0.07f, 0.06f}, 0xE4A272);
}

void lathes(MeshBuilder& b) {
    for (int i = 0; i < PRIMITIVES; ++i) add_lathe(b, {0.001f * static_cast<float>(i), 0, 0}, HEAD, 32, 0xE4A272);
}

std::size_t vertices(const MeshBuilder& b) {
    std::size_t n = 0;
    for (const auto& c : b.chunks) n += c.vertices.size();
    return n;
}

const Quat TURN{0, 0.38268343f, 0, 0.92387953f};  // 45 degrees about +y, so the lighting rotates too

// Reused builder: reset() between builds keeps every chunk's storage.
void reused(benchmark::State& state, void (*build)(MeshBuilder&)) {
    MeshBuilder b;
    // Warm-up: the chunk vectors grow in the first build, the spare list in the first reset.
    build(b);
    reset(b);
    build(b);
    const std::size_t per_build = vertices(b);
    const long long before = g_allocations.load();
    for (auto _ : state) {
        reset(b, TURN, {0, 0.9f, 0});
        build(b);
        benchmark::DoNotOptimize(b.chunks.data());
    }
    const double allocations = static_cast<double>(g_allocations.load() - before);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * per_build));
    state.counters["allocs_per_primitive"] = allocations / (static_cast<double>(state.iterations()) * PRIMITIVES);
    state.counters["chunks"] = static_cast<double>(b.chunks.size());
}

// Fresh builder per build.
void fresh(benchmark::State& state, void (*build)(MeshBuilder&)) {
    std::size_t per_build = 0;
    const long long before = g_allocations.load();
    for (auto _ : state) {
        MeshBuilder b(TURN, {0, 0.9f, 0});
        build(b);
        per_build = vertices(b);
        benchmark::DoNotOptimize(b.chunks.data());
    }
    const double allocations = static_cast<double>(g_allocations.load() - before);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * per_build));
    state.counters["allocs_per_primitive"] = allocations / (static_cast<double>(state.iterations()) * PRIMITIVES);
}

BENCHMARK_CAPTURE(reused, capsules, capsules)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(reused, ellipsoids, ellipsoids)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(reused, lathes, lathes)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(fresh, capsules, capsules)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(fresh, ellipsoids, ellipsoids)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(fresh, lathes, lathes)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return qlm::bench::run_main(argc, argv); }
