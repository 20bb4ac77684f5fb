// Physics in a tunnel shaped like an image level: 40 sections 16 long, 4 sides of 8 x 8
// tiles 2 x 2, each tile a thin solid box and a trigger box (20,480 colliders), all under
// section roots under one tunnel root. Times and heap allocations per physics step.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "alloc_counter.h"
#include "engine/core/core.h"
#include "engine/log/log.h"
#include "engine/physics/physics.h"

namespace {

using engine::Engine;
using engine::GameObject;

constexpr int kSections = 40;
constexpr float kSectionLength = 16.0f;
constexpr int kSolidLayer = 8;
constexpr int kRunnerLayer = 9;
constexpr float kDt = 1.0f / 60.0f;

glm::quat Roll(float degrees) { return glm::angleAxis(glm::radians(degrees), glm::vec3(0, 0, 1)); }

struct Tunnel {
    GameObject* level = nullptr;
    GameObject* pivot = nullptr;  // on the tunnel's axis; the tunnel hangs under it
    GameObject* root = nullptr;
    std::vector<GameObject*> anchors;  // 4 per section
};

// withFrame: the tunnel root carries a PhysicsFrame, as the game's does.
Tunnel BuildTunnel(Engine& e, bool withFrame, bool active) {
    Tunnel t;
    t.level = &e.CreateObject("level");
    t.pivot = &e.CreateObject("pivot", &t.level->transform());
    t.pivot->transform().SetLocalPosition(glm::vec3(0, 8, 0));
    t.root = &e.CreateObject("tunnel", &t.pivot->transform());
    t.root->transform().SetLocalPosition(glm::vec3(0, -8, 0));
    if (!active) t.root->SetActive(false);
    if (withFrame) t.root->AddComponent<engine::PhysicsFrame>();
    for (int s = 0; s < kSections; ++s) {
        GameObject& section = e.CreateObject("section", &t.root->transform());
        section.transform().SetLocalPosition(glm::vec3(0, 0, kSectionLength * s + kSectionLength * 0.5f));
        for (int side = 0; side < 4; ++side) {
            // The anchor's frame sits on the tunnel's axis, its local y the side's inward normal.
            GameObject& anchor = e.CreateObject("anchor", &section.transform());
            anchor.transform().SetLocalPosition(glm::vec3(0, 8, 0));
            anchor.transform().SetLocalRotation(Roll(-90.0f * side));
            t.anchors.push_back(&anchor);
            for (int row = 0; row < 8; ++row) {
                for (int col = 0; col < 8; ++col) {
                    GameObject& tile = e.CreateObject("tile", &anchor.transform());
                    tile.SetLayer(kSolidLayer);
                    tile.transform().SetLocalPosition(glm::vec3(2.0f * col - 7.0f, -8.0f, 2.0f * row - 7.0f));
                    tile.AddComponent<engine::BoxCollider>(glm::vec3(2.0f, 0.2f, 2.0f), glm::vec3(0, -0.1f, 0));
                    tile.AddComponent<engine::BoxCollider>(glm::vec3(2.0f, 0.5f, 2.0f), glm::vec3(0, 0.05f, 0), true);
                }
            }
        }
    }
    return t;
}

engine::CharacterMover& BuildRunner(Engine& e) {
    GameObject& runner = e.CreateObject("runner");
    runner.SetLayer(kRunnerLayer);
    runner.transform().SetPosition(glm::vec3(0, 0.05f, 10));
    return runner.AddComponent<engine::CharacterMover>(0.5f, 2.0f, glm::vec3(0, 1, 0));
}

// Keeps the runner inside the tunnel for any number of iterations.
void Wrap(engine::CharacterMover& mover) {
    const glm::vec3 p = mover.transform().position();
    if (p.z > kSections * kSectionLength - 20.0f || p.y < -4.0f || p.y > 16.0f || std::abs(p.x) > 8.0f) {
        mover.transform().SetPosition(glm::vec3(0, 0.05f, 10));
    }
}

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// Per-step times, recorded into storage reserved before the allocation count starts.
struct StepTimes {
    StepTimes() { seconds.reserve(1 << 21); }
    void Add(double s) {
        if (seconds.size() < seconds.capacity()) seconds.push_back(s);
    }
    void Report(benchmark::State& state) {
        if (seconds.empty()) return;
        std::sort(seconds.begin(), seconds.end());
        state.counters["p99_us"] = seconds[seconds.size() * 99 / 100] * 1e6;
        state.counters["worst_us"] = seconds.back() * 1e6;
    }
    std::vector<double> seconds;
};

// Switching the tunnel root on registers every collider below it; the step after places
// them all (frames, shapes, cells). Switching it off again and letting go is not timed.
void BM_PhysicsRegisterLevel(benchmark::State& state) {
    engine::log::SetEcho(false);
    Engine e;
    Tunnel t = BuildTunnel(e, true, false);
    engine::PhysicsWorld& physics = engine::PhysicsOf(e);
    for (auto _ : state) {
        t.root->SetActive(true);
        physics.BeforeFrame();
        state.PauseTiming();
        state.counters["colliders"] = static_cast<double>(physics.colliderCount());
        t.root->SetActive(false);
        physics.BeforeFrame();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PhysicsRegisterLevel)->Unit(benchmark::kMillisecond);

// The join alone: the step that places the colliders registered by switching the root on.
void BM_PhysicsJoinLevel(benchmark::State& state) {
    engine::log::SetEcho(false);
    Engine e;
    Tunnel t = BuildTunnel(e, true, false);
    engine::PhysicsWorld& physics = engine::PhysicsOf(e);
    for (auto _ : state) {
        state.PauseTiming();
        t.root->SetActive(true);
        state.ResumeTiming();
        physics.BeforeFrame();
        state.PauseTiming();
        t.root->SetActive(false);
        physics.BeforeFrame();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PhysicsJoinLevel)->Unit(benchmark::kMillisecond);

// Leaving: switching the placed tunnel off (every collider unregisters) and letting go of
// the index, as a scene unload does.
void BM_PhysicsLeaveLevel(benchmark::State& state) {
    engine::log::SetEcho(false);
    Engine e;
    Tunnel t = BuildTunnel(e, true, false);
    engine::PhysicsWorld& physics = engine::PhysicsOf(e);
    for (auto _ : state) {
        state.PauseTiming();
        t.root->SetActive(true);
        physics.BeforeFrame();
        state.ResumeTiming();
        t.root->SetActive(false);
        physics.AfterSceneUnload();
    }
}
BENCHMARK(BM_PhysicsLeaveLevel)->Unit(benchmark::kMillisecond);

// One frame of the runner: Move (12.5 forward, -5 down while grounded) and the step.
void BM_PhysicsStepRunning(benchmark::State& state) {
    engine::log::SetEcho(false);
    Engine e;
    BuildTunnel(e, true, true);
    engine::CharacterMover& mover = BuildRunner(e);
    engine::PhysicsWorld& physics = engine::PhysicsOf(e);
    e.Step(kDt);
    for (int i = 0; i < 120; ++i) {  // warm up: every scratch vector at its size
        mover.Move(glm::vec3(0, -5, 12.5f) * kDt);
        physics.BeforeFrame();
    }
    int grounded = 0, steps = 0;
    bench::AllocationScope allocations;
    for (auto _ : state) {
        mover.Move(glm::vec3(0, -5, 12.5f) * kDt);
        physics.BeforeFrame();
        grounded += mover.isGrounded() ? 1 : 0;
        ++steps;
        Wrap(mover);
    }
    state.counters["allocs_per_step"] =
        benchmark::Counter(static_cast<double>(allocations.allocations()), benchmark::Counter::kAvgIterations);
    state.counters["grounded_share"] = steps ? static_cast<double>(grounded) / steps : 0.0;
}
BENCHMARK(BM_PhysicsStepRunning)->Unit(benchmark::kMicrosecond);

// The two wall probes of a running frame (rays of length 1 to the sides, solid layer only).
void BM_PhysicsWallProbes(benchmark::State& state) {
    engine::log::SetEcho(false);
    Engine e;
    BuildTunnel(e, true, true);
    engine::PhysicsWorld& physics = engine::PhysicsOf(e);
    engine::RaycastHit hit;
    physics.BeforeFrame();  // the tunnel's colliders take their places
    int hits = 0;
    float z = 10.0f;
    bench::AllocationScope allocations;
    for (auto _ : state) {
        const glm::vec3 origin(-7.2f, 1.0f, z);
        hits += physics.Raycast(origin, glm::vec3(-1, 0, 0), 1.0f, 1u << kSolidLayer, hit) ? 1 : 0;
        hits += physics.Raycast(origin, glm::vec3(1, 0, 0), 1.0f, 1u << kSolidLayer, hit) ? 1 : 0;
        z = z > 600.0f ? 10.0f : z + 0.2f;
    }
    state.counters["allocs_per_pair"] =
        benchmark::Counter(static_cast<double>(allocations.allocations()), benchmark::Counter::kAvgIterations);
    state.counters["hits_per_pair"] = benchmark::Counter(static_cast<double>(hits), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PhysicsWallProbes)->Unit(benchmark::kMicrosecond);

// A look along the floor as the autopilot takes it: rays straight down, 2 long, from 1 above
// the floor, at stations half a unit apart along 13 lanes, in a tunnel with a PhysicsFrame
// of its own (as a level has). Arg: 0 each ray through Raycast, 1 the same rays through one
// RayProbe.
void BM_PhysicsFloorRun(benchmark::State& state) {
    engine::log::SetEcho(false);
    Engine e;
    BuildTunnel(e, true, true);
    engine::PhysicsWorld& physics = engine::PhysicsOf(e);
    physics.BeforeFrame();
    const uint32_t mask = 1u << kSolidLayer;
    const glm::vec3 down(0, -1, 0);
    engine::RayProbe probe = physics.Probe(down, 2.0f, mask);
    const bool probed = state.range(0) != 0;
    engine::RaycastHit hit;
    long long rays = 0, hits = 0;
    float z0 = 10.0f;
    bench::AllocationScope allocations;
    for (auto _ : state) {
        for (float x = -6.0f; x <= 6.0f; x += 1.0f) {
            for (float d = 0.0f; d <= 24.0f; d += 0.5f) {
                const glm::vec3 from(x, 1.0f, z0 + d);
                hits += (probed ? probe.Cast(from, hit) : physics.Raycast(from, down, 2.0f, mask, hit)) ? 1 : 0;
                ++rays;
            }
        }
        z0 = z0 > 500.0f ? 10.0f : z0 + 0.25f;  // the runner moves on between two looks
    }
    state.counters["rays_per_second"] = benchmark::Counter(static_cast<double>(rays), benchmark::Counter::kIsRate);
    state.counters["hit_share"] = rays ? static_cast<double>(hits) / static_cast<double>(rays) : 0.0;
    state.counters["allocs_per_look"] =
        benchmark::Counter(static_cast<double>(allocations.allocations()), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PhysicsFloorRun)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The tunnel turns a little every iteration (a quarter turn over 21 frames, back and
// forth) while the runner runs; the mean and the worst step. Arg: 1 with the tunnel
// root's PhysicsFrame, 0 without (every collider kept in world space).
void BM_PhysicsStepTurning(benchmark::State& state) {
    engine::log::SetEcho(false);
    Engine e;
    Tunnel t = BuildTunnel(e, state.range(0) != 0, true);
    engine::CharacterMover& mover = BuildRunner(e);
    engine::PhysicsWorld& physics = engine::PhysicsOf(e);
    e.Step(kDt);
    int frame = 0;
    auto turn = [&] {
        const int phase = frame % 42;
        const float roll = phase < 21 ? 90.0f * phase / 21.0f : 90.0f * (42 - phase) / 21.0f;
        t.pivot->transform().SetLocalRotation(Roll(roll));
        ++frame;
    };
    for (int i = 0; i < 84; ++i) {
        turn();
        mover.Move(glm::vec3(0, -5, 12.5f) * kDt);
        physics.BeforeFrame();
        Wrap(mover);
    }
    StepTimes times;
    bench::AllocationScope allocations;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        turn();
        mover.Move(glm::vec3(0, -5, 12.5f) * kDt);
        physics.BeforeFrame();
        times.Add(Seconds(start, std::chrono::steady_clock::now()));
        Wrap(mover);
    }
    state.counters["allocs_per_step"] =
        benchmark::Counter(static_cast<double>(allocations.allocations()), benchmark::Counter::kAvgIterations);
    times.Report(state);
}
BENCHMARK(BM_PhysicsStepTurning)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// A section flies in: its 4 anchors (64 tiles, 128 colliders each) move along their normals
// every frame, relative to the tunnel root, while the runner runs.
void BM_PhysicsStepFlyIn(benchmark::State& state) {
    engine::log::SetEcho(false);
    Engine e;
    Tunnel t = BuildTunnel(e, true, true);
    engine::CharacterMover& mover = BuildRunner(e);
    engine::PhysicsWorld& physics = engine::PhysicsOf(e);
    e.Step(kDt);
    int frame = 0;
    auto flyIn = [&] {
        const int section = 1 + (frame / 45) % (kSections - 2);
        const float y = -4.0f + 4.0f * static_cast<float>(frame % 45) / 44.0f;  // 0.75 s
        for (int side = 0; side < 4; ++side) {
            t.anchors[section * 4 + side]->transform().SetLocalPosition(glm::vec3(0, 8 + y, 0));
        }
        ++frame;
    };
    for (int i = 0; i < 90 * 40; ++i) {  // warm up: every section flown in once
        flyIn();
        physics.BeforeFrame();
    }
    StepTimes times;
    bench::AllocationScope allocations;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        flyIn();
        mover.Move(glm::vec3(0, -5, 12.5f) * kDt);
        physics.BeforeFrame();
        times.Add(Seconds(start, std::chrono::steady_clock::now()));
        Wrap(mover);
    }
    state.counters["allocs_per_step"] =
        benchmark::Counter(static_cast<double>(allocations.allocations()), benchmark::Counter::kAvgIterations);
    times.Report(state);
}
BENCHMARK(BM_PhysicsStepFlyIn)->Unit(benchmark::kMicrosecond);

}  // namespace
