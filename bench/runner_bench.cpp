// The real runner in the game scene: a running frame in a generated level and in the
// 40-section image level, and the frames of quarter turns with the runner on board.
// Heap allocations are counted per frame (the goal in steady running is none).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "alloc_counter.h"
#include "engine/core/core.h"
#include "game/flow/GameController.h"
#include "game/level/LevelController.h"
#include "game/player/PlayerController.h"
#include "game/scenes/LevelProbe.h"
#include "game/scenes/Scenes.h"
#include "tools/autopilot/Autopilot.h"

namespace {

using game::LevelController;

constexpr float kDt = 1.0f / 60.0f;

void Quiet() { game::probe::QuietProcess(); }

int LongestImageLevel() { return game::probe::LongestImageLevel(); }

// The game scene built, the round started and the runner running.
engine::GameObject& StartRound(engine::Engine& e, game::LevelMode mode, int level) {
    game::probe::LoadLevelScene(e, mode, level);
    e.Step(kDt);
    game::GameController::instance->StartGame();
    for (int i = 0; i < 30; ++i) e.Step(kDt);
    return *e.FindObject("Player");
}

// Runs over the level's first, full stretch and is put back at its start when it gets to
// the end of it (or would fall), outside the timing.
void RunningFrames(benchmark::State& state, game::LevelMode mode, int level, float stretch) {
    Quiet();
    engine::Engine e;
    engine::GameObject& runner = StartRound(e, mode, level);
    const glm::vec3 start = runner.transform().position();
    bench::AllocationScope allocations;
    for (auto _ : state) {
        e.Step(kDt);
        const glm::vec3 p = runner.transform().position();
        if (p.z > start.z + stretch || p.y < -0.3f) {
            state.PauseTiming();
            runner.transform().SetPosition(start);
            state.ResumeTiming();
        }
    }
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations.allocations()), benchmark::Counter::kAvgIterations);
}

void BM_RunnerFrameGenerated(benchmark::State& state) { RunningFrames(state, game::LevelMode::Generator, 7, 75.0f); }
BENCHMARK(BM_RunnerFrameGenerated);

void BM_RunnerFrameImageLevel40(benchmark::State& state) { RunningFrames(state, game::LevelMode::Image, LongestImageLevel(), 40.0f); }
BENCHMARK(BM_RunnerFrameImageLevel40);

// Quarter turns one after another with the runner running in the 40-section level: the
// worst frame, and allocations per turn.
void BM_RunnerTurnsImageLevel40(benchmark::State& state) {
    Quiet();
    engine::Engine e;
    engine::GameObject& runner = StartRound(e, game::LevelMode::Image, LongestImageLevel());
    LevelController& level = *LevelController::instance;
    const glm::vec3 start = runner.transform().position();
    bool left = true;
    double worst = 0.0;
    int turns = 0;
    bench::AllocationScope allocations;
    for (auto _ : state) {
        if (level.canRotateLevel()) {
            left ? level.RotateLevelLeft() : level.RotateLevelRight();
            left = !left;
            ++turns;
        }
        const auto t0 = std::chrono::steady_clock::now();
        e.Step(kDt);
        worst = std::max(worst, std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
        const glm::vec3 p = runner.transform().position();
        if (p.z > start.z + 40.0f || p.y < -0.3f) {
            state.PauseTiming();
            runner.transform().SetPosition({p.x, 0.0f, start.z});
            state.ResumeTiming();
        }
    }
    // Read before the counters are written: each new counter allocates.
    const double made = static_cast<double>(allocations.allocations());
    state.counters["worst_frame_us"] = worst;
    state.counters["turns"] = turns;
    state.counters["allocs_per_turn"] = turns ? made / turns : 0.0;
}
BENCHMARK(BM_RunnerTurnsImageLevel40);

}  // namespace

namespace {

// One frame of the bonus flight: the rocket burning, steered, among the rings.
void BM_BonusFlightFrame(benchmark::State& state) {
    Quiet();
    engine::Engine e;
    engine::GameObject& runner = StartRound(e, game::LevelMode::Generator, 7);
    game::GameController& gc = *game::GameController::instance;
    LevelController& level = *LevelController::instance;
    // Straight to the finish line, with a full tank.
    runner.transform().SetPosition({0.0f, 0.0f, level.levelFinishPos.z - 1.5f});
    gc.UpdateScore(1000000);
    for (int i = 0; i < 240 && !runner.GetComponent<game::PlayerController>()->isInSpaceship; ++i) e.Step(kDt);
    e.input().PointerDown({270.0f, 480.0f});
    e.Step(kDt);
    e.input().PointerMove({300.0f, 470.0f});
    for (int i = 0; i < 30; ++i) e.Step(kDt);
    bench::AllocationScope allocations;
    for (auto _ : state) e.Step(kDt);
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations.allocations()), benchmark::Counter::kAvgIterations);
    state.counters["in_flight"] = gc.bonusSectionActive() && !gc.gameOver() ? 1 : 0;
}
BENCHMARK(BM_BonusFlightFrame);

// The real runner, played by the autopilot, from the start of a freshly built level to
// its finish line: every section's walls fly in, every gate picks its colours and
// the tunnel turns on the way. The heap allocations of the game's frames over the whole
// run (the goal is none), the autopilot's own apart (a tool, not the game), and whether
// it got there.
void RunnerThroughFreshLevel(benchmark::State& state, game::LevelMode mode, int level) {
    Quiet();
    uint64_t allocations = 0, autopilotAllocations = 0;
    long long frames = 0;
    int finished = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto e = std::make_unique<engine::Engine>();
        StartRound(*e, mode, level);
        tools::EngineInput sink(*e);
        tools::Autopilot bot(*e, sink);
        const game::GameController& gc = *game::GameController::instance;
        state.ResumeTiming();
        for (int i = 0; i < 60 * 120 && !gc.bonusSectionActive() && !gc.gameOver(); ++i) {
            const bench::AllocationScope planning;
            bot.BeforeFrame(kDt);
            autopilotAllocations += planning.allocations();
            const bench::AllocationScope frame;
            e->Step(kDt);
            allocations += frame.allocations();
            ++frames;
        }
        if (gc.bonusSectionActive() && !gc.gameOver()) ++finished;
        state.PauseTiming();
        e.reset();
        state.ResumeTiming();
    }
    state.counters["allocs_per_level"] = benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    state.counters["frames_per_level"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
    state.counters["autopilot_allocs_per_level"] =
        benchmark::Counter(static_cast<double>(autopilotAllocations), benchmark::Counter::kAvgIterations);
    state.counters["finished"] = benchmark::Counter(static_cast<double>(finished), benchmark::Counter::kAvgIterations);
}
void BM_RunnerThroughFreshGeneratedLevel(benchmark::State& state) { RunnerThroughFreshLevel(state, game::LevelMode::Generator, 7); }
BENCHMARK(BM_RunnerThroughFreshGeneratedLevel)->Unit(benchmark::kMillisecond)->Iterations(3);
void BM_RunnerThroughFreshImageLevel40(benchmark::State& state) { RunnerThroughFreshLevel(state, game::LevelMode::Image, LongestImageLevel()); }
BENCHMARK(BM_RunnerThroughFreshImageLevel40)->Unit(benchmark::kMillisecond)->Iterations(3);

// A whole round played by the autopilot from a fresh scene: simulated frames per second
// of the whole process.
void BM_AutopilotRound(benchmark::State& state) {
    Quiet();
    long long frames = 0;
    for (auto _ : state) {
        engine::Engine e;
        StartRound(e, game::LevelMode::Generator, 7);
        tools::EngineInput sink(e);
        tools::Autopilot bot(e, sink);
        const game::GameController& gc = *game::GameController::instance;
        for (int i = 0; i < 60 * 120 && !gc.gameOver(); ++i) {
            bot.BeforeFrame(kDt);
            e.Step(kDt);
            ++frames;
        }
    }
    state.counters["frames_per_second"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AutopilotRound)->Unit(benchmark::kMillisecond);

// The autopilot's look and decision for one frame (its rays into the level), without the
// game frame that follows it: the share of a played round that is the player's, not the game's.
void AutopilotFrames(benchmark::State& state, game::LevelMode mode, int level) {
    Quiet();
    auto e = std::make_unique<engine::Engine>();
    auto start = [&] {
        e.reset();
        e = std::make_unique<engine::Engine>();
        StartRound(*e, mode, level);
    };
    start();
    auto sink = std::make_unique<tools::EngineInput>(*e);
    auto bot = std::make_unique<tools::Autopilot>(*e, *sink);
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        bot->BeforeFrame(kDt);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        e->Step(kDt);
        if (game::GameController::instance->gameOver()) {  // a new round from the start
            bot.reset();
            sink.reset();
            start();
            sink = std::make_unique<tools::EngineInput>(*e);
            bot = std::make_unique<tools::Autopilot>(*e, *sink);
        }
    }
}
void BM_AutopilotFrameGenerated(benchmark::State& state) { AutopilotFrames(state, game::LevelMode::Generator, 7); }
BENCHMARK(BM_AutopilotFrameGenerated)->UseManualTime()->Unit(benchmark::kMicrosecond);
void BM_AutopilotFrameImageLevel40(benchmark::State& state) { AutopilotFrames(state, game::LevelMode::Image, LongestImageLevel()); }
BENCHMARK(BM_AutopilotFrameImageLevel40)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
