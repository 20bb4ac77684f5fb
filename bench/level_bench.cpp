// Building levels and running the game scene: time per build or frame, and heap
// allocations per frame once the level is built (the goal is none).
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "alloc_counter.h"
#include "engine/core/core.h"
#include "engine/physics/physics.h"
#include "game/flow/GameController.h"
#include "game/level/FinishLineFX.h"
#include "game/level/LevelController.h"
#include "game/player/RingController.h"
#include "game/scenes/LevelProbe.h"
#include "game/scenes/Scenes.h"

namespace {

using game::LevelController;

void Quiet() { game::probe::QuietProcess(); }

int LongestImageLevel() { return game::probe::LongestImageLevel(); }

void LoadLevel(engine::Engine& e, game::LevelMode mode, int level) { game::probe::LoadLevelScene(e, mode, level); }

// The slowest frame seen, by the wall clock and by this thread's own CPU time: on a busy
// machine the wall clock also counts the time the thread was not running at all.
struct FrameClock {
    struct Sample {
        std::chrono::steady_clock::time_point wall;
        double cpu;
    };
    static double CpuUs() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
    }
    static Sample Now() { return {std::chrono::steady_clock::now(), CpuUs()}; }
    void Keep(const Sample& start) {
        wallUs = std::max(wallUs, std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start.wall).count());
        cpuUs = std::max(cpuUs, CpuUs() - start.cpu);
    }
    double wallUs = 0.0;
    double cpuUs = 0.0;
};

// The frame that loads the game scene and builds its level; tearing the engine down
// afterwards is not timed (the continue path below times a teardown).
void BuildLevelBenchmark(benchmark::State& state, game::LevelMode mode, int level) {
    Quiet();
    uint64_t allocations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto e = std::make_unique<engine::Engine>();
        state.ResumeTiming();
        const uint64_t before = bench::AllocationCount();
        LoadLevel(*e, mode, level);
        allocations += bench::AllocationCount() - before;
        state.PauseTiming();
        state.counters["sections"] = static_cast<double>(LevelController::instance->builtSections().size());
        state.counters["colliders"] = static_cast<double>(engine::PhysicsOf(*e).colliderCount());
        state.counters["objects"] = static_cast<double>(e->objectCount());
        e.reset();
        state.ResumeTiming();
    }
    state.counters["allocs_per_build"] = benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}

void BM_BuildGeneratedLevel(benchmark::State& state) { BuildLevelBenchmark(state, game::LevelMode::Generator, 7); }
BENCHMARK(BM_BuildGeneratedLevel)->Unit(benchmark::kMillisecond);

void BM_BuildImageLevel40(benchmark::State& state) { BuildLevelBenchmark(state, game::LevelMode::Image, LongestImageLevel()); }
BENCHMARK(BM_BuildImageLevel40)->Unit(benchmark::kMillisecond);

// "Continue": the frame that unloads the level scene and builds the next level, as the
// level-complete screen does. worst_next_frame_us is the slowest of the 30 frames after
// it: the new level must not pay for the old one.
void BM_ContinueImageLevel40(benchmark::State& state) {
    Quiet();
    engine::Engine e;
    LoadLevel(e, game::LevelMode::Image, LongestImageLevel());
    for (int i = 0; i < 10; ++i) e.Step(1.0f / 60.0f);
    uint64_t allocations = 0;
    double worstNext = 0.0;
    for (auto _ : state) {
        const uint64_t before = bench::AllocationCount();
        e.LoadScene("LevelTexture");
        e.Step(1.0f / 60.0f);
        allocations += bench::AllocationCount() - before;
        state.PauseTiming();
        for (int i = 0; i < 30; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            e.Step(1.0f / 60.0f);
            worstNext = std::max(worstNext, std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
        }
        state.ResumeTiming();
    }
    state.counters["colliders"] = static_cast<double>(engine::PhysicsOf(e).colliderCount());
    state.counters["allocs_per_continue"] = benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    state.counters["worst_next_frame_us"] = worstNext;
}
BENCHMARK(BM_ContinueImageLevel40)->Unit(benchmark::kMillisecond);

// One frame of the game scene waiting at its start screen.
void BM_IdleLevelFrame(benchmark::State& state) {
    Quiet();
    engine::Engine e;
    LoadLevel(e, game::LevelMode::Generator, 3);
    for (int i = 0; i < 120; ++i) e.Step(1.0f / 60.0f);  // settle: first-frame work done
    bench::AllocationScope allocations;
    for (auto _ : state) e.Step(1.0f / 60.0f);
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations.allocations()), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_IdleLevelFrame);

// The finish's and the rings' answers, thrown over and over on a built level: the bursts
// of confetti and sparks from their emitters and the flash materials swapped in and out,
// with the frame that moves the particles. Made with the level, they allocate nothing.
void BM_WinAnswersFrame(benchmark::State& state) {
    Quiet();
    engine::Engine e;
    LoadLevel(e, game::LevelMode::Generator, 3);
    for (int i = 0; i < 120; ++i) e.Step(1.0f / 60.0f);
    const engine::GameObject* line = e.FindObject("Finish Line");
    game::FinishLineFX* finish = line ? line->GetComponent<game::FinishLineFX>() : nullptr;
    if (!finish) {
        state.SkipWithError("no finish line");
        return;
    }
    std::vector<game::RingController*> rings;
    for (const auto& r : LevelController::instance->builtRings()) {
        if (r) rings.push_back(r->GetComponent<game::RingController>());
    }
    const engine::MaterialRef glow = finish->glows.front()->material();
    const engine::MaterialRef gold = rings.front()->meshRenderer->material();
    bench::AllocationScope allocations;
    bool flashed = false;
    for (auto _ : state) {
        flashed = !flashed;
        for (const auto& b : finish->bursts) b->PlayBurst(finish->burstCount);
        for (const auto& g : finish->glows) g->SetMaterial(flashed ? finish->flashMaterial : glow);
        for (game::RingController* r : rings) {
            r->sparks->PlayBurst(r->sparkCount);
            r->meshRenderer->SetMaterial(flashed ? r->flashMaterial : gold);
        }
        e.Step(1.0f / 60.0f);
    }
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations.allocations()), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_WinAnswersFrame);

// A capsule running through the 40-section image level: its move plus the whole frame
// (physics step, triggers, tweens of the sections it enters).
void BM_RunnerThroughImageLevel(benchmark::State& state) {
    Quiet();
    engine::Engine e;
    LoadLevel(e, game::LevelMode::Image, LongestImageLevel());
    engine::GameObject* runner = e.FindObject("Player");
    auto* mover = runner->GetComponent<engine::CharacterMover>();
    const float end = LevelController::instance->levelFinishPos.z - 4.0f;
    const glm::vec3 start = runner->transform().position() + glm::vec3(0.0f, 0.5f, 0.0f);
    runner->transform().SetPosition(start);
    for (int i = 0; i < 60; ++i) e.Step(1.0f / 60.0f);
    bench::AllocationScope allocations;
    for (auto _ : state) {
        mover->Move(glm::vec3(0.0f, -5.0f, 12.5f) / 60.0f);
        e.Step(1.0f / 60.0f);
        if (runner->transform().position().z > end || runner->transform().position().y < -1.0f) {
            state.PauseTiming();
            runner->transform().SetPosition(start);
            state.ResumeTiming();
        }
    }
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations.allocations()), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RunnerThroughImageLevel);

// A capsule run from the start to the finish of a freshly built level, every cell of it
// new to the broad phase: the heap allocations of the whole run (the goal is none). Over
// a gap it is put back on the floor's height, so every section is crossed.
void FreshLevelRunThrough(benchmark::State& state, game::LevelMode mode, int level) {
    Quiet();
    uint64_t allocations = 0;
    long long frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto e = std::make_unique<engine::Engine>();
        LoadLevel(*e, mode, level);
        engine::GameObject* runner = e->FindObject("Player");
        auto* mover = runner->GetComponent<engine::CharacterMover>();
        const float end = LevelController::instance->levelFinishPos.z - 4.0f;
        const glm::vec3 start = runner->transform().position() + glm::vec3(0.0f, 0.5f, 0.0f);
        runner->transform().SetPosition(start);
        e->Step(1.0f / 60.0f);
        state.ResumeTiming();
        const bench::AllocationScope run;
        while (runner->transform().position().z < end) {
            mover->Move(glm::vec3(0.0f, -5.0f, 12.5f) / 60.0f);
            e->Step(1.0f / 60.0f);
            ++frames;
            const glm::vec3 p = runner->transform().position();
            if (p.y < -0.5f) runner->transform().SetPosition({start.x, start.y, p.z + 0.2f});
        }
        allocations += run.allocations();
        state.PauseTiming();
        e.reset();
        state.ResumeTiming();
    }
    state.counters["allocs_per_level"] = benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    state.counters["frames_per_level"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
}
void BM_FreshImageLevel40RunThrough(benchmark::State& state) { FreshLevelRunThrough(state, game::LevelMode::Image, LongestImageLevel()); }
BENCHMARK(BM_FreshImageLevel40RunThrough)->Unit(benchmark::kMillisecond)->Iterations(3);
void BM_FreshGeneratedLevelRunThrough(benchmark::State& state) { FreshLevelRunThrough(state, game::LevelMode::Generator, 7); }
BENCHMARK(BM_FreshGeneratedLevelRunThrough)->Unit(benchmark::kMillisecond)->Iterations(3);

// 1,000 quarter turns by the runner itself: the pointer is held and dragged to one side
// until the runner reaches a side wall and turns the tunnel, then to the other side.
// Every frame from the one that starts a turn to the one that ends it is timed; the
// slowest single frame over all of them, and the heap allocations of the turns (the goal
// is none). The runner is taken back to the level's plain first sections between turns.
void BM_RunnerQuarterTurnsImageLevel(benchmark::State& state) {
    Quiet();
    engine::Engine e;
    LoadLevel(e, game::LevelMode::Image, LongestImageLevel());
    LevelController& level = *LevelController::instance;
    game::GameController::instance->StartGame();
    engine::Transform& runner = *level.player;
    for (int i = 0; i < 30; ++i) e.Step(1.0f / 60.0f);
    const glm::vec2 down(500.0f, 500.0f);
    e.input().PointerDown(down);
    e.Step(1.0f / 60.0f);  // the press is seen where it went down
    bool left = true;
    FrameClock worst;
    uint64_t allocations = 0;
    // The first turns may still grow a pool or a list once; after them a turn allocates nothing.
    constexpr int kWarmUpTurns = 10;
    int turn = 0;
    uint64_t allocationsAfterWarmUp = 0;
    for (auto _ : state) {
        const uint64_t turnStart = allocations;
        e.input().PointerMove(down + glm::vec2(left ? -300.0f : 300.0f, 0.0f));
        int waited = 0;
        while (level.canRotateLevel()) {
            const glm::vec3 p = runner.position();
            if (p.z > 20.0f) runner.SetPosition({p.x, p.y, 2.0f});
            const uint64_t before = bench::AllocationCount();
            const FrameClock::Sample t0 = FrameClock::Now();
            e.Step(1.0f / 60.0f);
            if (!level.canRotateLevel()) {  // this frame started the turn
                worst.Keep(t0);
                allocations += bench::AllocationCount() - before;
            }
            if (++waited > 600 || game::GameController::instance->gameOver()) {
                state.SkipWithError("the runner stopped turning");
                return;
            }
        }
        const uint64_t before = bench::AllocationCount();
        while (!level.canRotateLevel()) {
            const FrameClock::Sample t0 = FrameClock::Now();
            e.Step(1.0f / 60.0f);
            worst.Keep(t0);
        }
        allocations += bench::AllocationCount() - before;
        if (turn++ >= kWarmUpTurns) allocationsAfterWarmUp += allocations - turnStart;
        left = !left;
    }
    state.counters["worst_turn_frame_us"] = worst.wallUs;
    state.counters["worst_turn_frame_cpu_us"] = worst.cpuUs;
    state.counters["turns"] = static_cast<double>(level.turnsCompleted());
    state.counters["allocs_per_turn"] = benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    state.counters["allocs_after_warm_up"] = static_cast<double>(allocationsAfterWarmUp);
}
BENCHMARK(BM_RunnerQuarterTurnsImageLevel)->Iterations(1000)->Unit(benchmark::kMicrosecond);

// Frames while the tunnel keeps turning: the turn moves 20,480 colliders every frame.
void BM_TurningImageLevel(benchmark::State& state) {
    Quiet();
    engine::Engine e;
    LoadLevel(e, game::LevelMode::Image, LongestImageLevel());
    LevelController& level = *LevelController::instance;
    engine::GameObject* runner = e.FindObject("Player");
    runner->transform().SetPosition({0.0f, 0.5f, 40.0f});
    bool left = true;
    double worst = 0.0;
    for (int i = 0; i < 30; ++i) e.Step(1.0f / 60.0f);
    bench::AllocationScope allocations;
    uint64_t turnAllocations = 0;
    for (auto _ : state) {
        if (level.canRotateLevel()) {
            // Starting a turn makes its tween; count the frames' own allocations apart.
            const uint64_t before = bench::AllocationCount();
            left ? level.RotateLevelLeft() : level.RotateLevelRight();
            turnAllocations += bench::AllocationCount() - before;
            left = !left;
        }
        const auto t0 = std::chrono::steady_clock::now();
        e.Step(1.0f / 60.0f);
        worst = std::max(worst, std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    // Read before the counters are written: each new counter allocates.
    const double made = static_cast<double>(allocations.allocations() - turnAllocations);
    state.counters["worst_frame_us"] = worst;
    state.counters["allocs_per_frame"] = benchmark::Counter(made, benchmark::Counter::kAvgIterations);
    state.counters["allocs_per_turn_start"] = benchmark::Counter(static_cast<double>(turnAllocations));
}
BENCHMARK(BM_TurningImageLevel);

}  // namespace
