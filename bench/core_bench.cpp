// The engine core's cost per scene object, with no game and no services: a scene of
// 10,240 small objects (a transform and one component without frame steps, like a
// level's tiles) under 160 parents of 64, built, started, unloaded and freed.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "alloc_counter.h"
#include "engine/core/core.h"
#include "engine/log/log.h"

namespace {

constexpr int kParents = 160;
constexpr int kChildren = 64;

// What a tile is to the engine: no Start, no frame step, nothing to hear.
class Marker : public engine::Component {
public:
    Marker() { SkipFrameSteps(); }
    int value = 0;
};

void BuildMany(engine::Engine& e) {
    engine::GameObject& root = e.CreateObject("Many");
    for (int p = 0; p < kParents; ++p) {
        engine::GameObject& parent = e.CreateObject("Parent", &root.transform());
        parent.AddComponent<Marker>();
        for (int c = 0; c < kChildren; ++c) {
            engine::GameObject& o = e.CreateObject("Tile", &parent.transform());
            o.transform().SetLocalPosition({static_cast<float>(c), 0.0f, static_cast<float>(p)});
            o.SetTag("Wall");
            o.AddComponent<Marker>().value = c;
        }
    }
}

void Register(engine::Engine& e) {
    e.RegisterScene("Many", BuildMany);
    e.RegisterScene("Empty", [](engine::Engine&) {});
}

// A fresh engine's first frame with the scene: creating, activating and starting.
void BM_CoreBuildManyObjects(benchmark::State& state) {
    engine::log::SetEcho(false);
    for (auto _ : state) {
        state.PauseTiming();
        auto e = std::make_unique<engine::Engine>();
        Register(*e);
        e->LoadScene("Many");
        state.ResumeTiming();
        e->Step(1.0f / 60.0f);
        state.PauseTiming();
        state.counters["objects"] = static_cast<double>(e->objectCount());
        e.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CoreBuildManyObjects)->Unit(benchmark::kMillisecond);

// The frame that unloads the scene (deactivating, destroying and freeing every object)
// and builds nothing in its place.
void BM_CoreUnloadManyObjects(benchmark::State& state) {
    engine::log::SetEcho(false);
    engine::Engine e;
    Register(e);
    for (auto _ : state) {
        state.PauseTiming();
        e.LoadScene("Many");
        e.Step(1.0f / 60.0f);
        e.LoadScene("Empty");
        state.ResumeTiming();
        e.Step(1.0f / 60.0f);
    }
}
BENCHMARK(BM_CoreUnloadManyObjects)->Unit(benchmark::kMillisecond);

// Leaving the scene for a fresh copy of it in one frame, as "continue" does; the blocks
// the old one frees are the ones the new one takes.
void BM_CoreReloadManyObjects(benchmark::State& state) {
    engine::log::SetEcho(false);
    engine::Engine e;
    Register(e);
    e.LoadScene("Many");
    e.Step(1.0f / 60.0f);
    uint64_t allocations = 0;
    for (auto _ : state) {
        const bench::AllocationScope reload;
        e.LoadScene("Many");
        e.Step(1.0f / 60.0f);
        allocations += reload.allocations();
    }
    state.counters["allocs_per_reload"] = benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CoreReloadManyObjects)->Unit(benchmark::kMillisecond);

}  // namespace
