// The tween manager's per-frame pass with many live tweens: time and heap allocations.
#include <benchmark/benchmark.h>

#include "alloc_counter.h"
#include "engine/core/core.h"
#include "engine/log/log.h"
#include "game/presentation/tween/Tween.h"
#include "game/presentation/tween/TweenManager.h"

namespace {

void BM_TweenManagerTick(benchmark::State& state) {
    engine::log::SetEcho(false);
    engine::Engine engine;
    auto& manager = engine.CreateObject("TweenManager").AddComponent<Zentrik::TweenManager>();
    const int count = static_cast<int>(state.range(0));
    float sink = 0.0f;
    for (int i = 0; i < count; ++i) {
        // Long enough to stay live for the whole run; a mix of eases and a delay.
        Zentrik::Tween::Create()
            ->SetStart(0)
            .SetEnd(static_cast<float>(i))
            .SetTime(1e9f)
            .SetDelay(i % 4 == 0 ? 0.0f : 0.05f)
            .SetEase(static_cast<Zentrik::Tween::Ease>(2 + i % 8))
            .SetOnUpdate([&sink](float v, float) { sink += v; });
    }
    engine.Step(1.0f / 60.0f);  // the clock now holds a frame time for the direct ticks

    bench::AllocationScope allocations;
    for (auto _ : state) {
        manager.Tick();
        benchmark::DoNotOptimize(sink);
    }
    state.counters["allocs_per_tick"] =
        benchmark::Counter(static_cast<double>(allocations.allocations()), benchmark::Counter::kAvgIterations);
    state.counters["live"] = static_cast<double>(manager.tweens.size());
}
BENCHMARK(BM_TweenManagerTick)->Arg(1000);

}  // namespace
