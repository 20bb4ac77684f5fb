// The interface's share of a frame with the game's whole interface built: the dispatch
// (layout of every canvas, named actions, pointer routing) and a draw list for a backend.
#include <benchmark/benchmark.h>

#include <vector>

#include "alloc_counter.h"
#include "engine/core/core.h"
#include "engine/log/log.h"
#include "engine/ui/ui.h"
#include "game/flow/GameController.h"
#include "game/flow/GameData.h"
#include "game/scenes/FlowPrefabs.h"

namespace {

// The game scene's controller with its screens, the in-round display showing.
struct GameInterface {
    GameInterface() {
        engine::log::SetEcho(false);
        engine.RegisterScene("LevelTexture", [](engine::Engine& e) { game::prefabs::BuildGameController(e); });
        engine.LoadScene("LevelTexture");
        engine.Step(1.0f / 60.0f);
        game::GameController::instance->StartGame();
        engine.Step(1.0f / 60.0f);
        system = engine.FindObject("EventSystem")->GetComponent<engine::ui::EventSystem>();
    }
    engine::Engine engine;
    engine::ui::EventSystem* system = nullptr;
};

void BM_UiDispatchWhileSteering(benchmark::State& state) {
    GameInterface ui;
    engine::Input& input = ui.engine.input();
    input.PointerDown({540, 700});  // a drag on the tunnel: the game's, hit-tested once
    ui.system->Dispatch(input);
    input.EndFrame();
    float x = 540;
    for (int i = 0; i < 10; ++i) ui.system->Dispatch(input);  // warm the reused lists
    bench::AllocationScope allocations;
    for (auto _ : state) {
        x = x > 900 ? 200 : x + 3;
        input.PointerMove({x, 700});
        ui.system->Dispatch(input);
        input.EndFrame();
    }
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations.allocations()), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_UiDispatchWhileSteering);

void BM_UiDrawList(benchmark::State& state) {
    GameInterface ui;
    std::vector<engine::ui::DrawItem> items;
    engine::ui::CollectDrawList(ui.engine, {1080, 1920}, items);
    for (auto _ : state) {
        engine::ui::CollectDrawList(ui.engine, {1080, 1920}, items);
        benchmark::DoNotOptimize(items.data());
    }
    state.counters["items"] = static_cast<double>(items.size());
}
BENCHMARK(BM_UiDrawList);

}  // namespace
