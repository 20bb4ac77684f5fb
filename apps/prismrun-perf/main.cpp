// prismrun-perf: the level's costs measured inside the program itself, for builds where
// Google Benchmark is not at hand (the browser build under Node). Builds the longest
// level image several times, leaves it for the next one ("continue"), runs a capsule
// through it, and prints one JSON object of medians and worsts.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/core.h"
#include "engine/json/json.h"
#include "engine/physics/physics.h"
#include "game/level/LevelController.h"
#include "game/scenes/LevelProbe.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr float kDt = 1.0f / 60.0f;

double Micros(Clock::time_point since) { return std::chrono::duration<double, std::micro>(Clock::now() - since).count(); }

double Median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double Worst(const std::vector<double>& v) { return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()); }

double Rounded(double v) { return std::round(v * 1000.0) / 1000.0; }

}  // namespace

int main(int argc, char** argv) {
    int repeat = 15;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--repeat" && i + 1 < argc) {
            repeat = std::max(1, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: prismrun-perf [--repeat N]\n");
            return 2;
        }
    }
    game::probe::QuietProcess();
    const int level = game::probe::LongestImageLevel();
    const auto mode = game::LevelMode::Image;

    // A fresh engine each time: the build of a first level.
    std::vector<double> builds, teardowns;
    for (int r = 0; r < repeat; ++r) {
        auto e = std::make_unique<engine::Engine>();
        auto t0 = Clock::now();
        game::probe::LoadLevelScene(*e, mode, level);
        builds.push_back(Micros(t0));
        t0 = Clock::now();
        e.reset();
        teardowns.push_back(Micros(t0));
    }

    // Leaving the level for the next one, then the frames that follow.
    engine::Engine e;
    game::probe::LoadLevelScene(e, mode, level);
    std::vector<double> continues, after;
    for (int r = 0; r < repeat; ++r) {
        e.LoadScene(game::kSceneLevel);
        const auto t0 = Clock::now();
        e.Step(kDt);
        continues.push_back(Micros(t0));
        for (int i = 0; i < 30; ++i) {
            const auto t1 = Clock::now();
            e.Step(kDt);
            after.push_back(Micros(t1));
        }
    }

    // A capsule running along the floor: its move and the whole frame.
    std::vector<double> running;
    engine::GameObject* runner = e.FindObject("Player");
    auto* mover = runner ? runner->GetComponent<engine::CharacterMover>() : nullptr;
    if (mover) {
        const float end = game::LevelController::instance->levelFinishPos.z - 4.0f;
        const glm::vec3 start = runner->transform().position() + glm::vec3(0.0f, 0.5f, 0.0f);
        runner->transform().SetPosition(start);
        for (int i = 0; i < 3000; ++i) {
            const auto t0 = Clock::now();
            mover->Move(glm::vec3(0.0f, -5.0f, 12.5f) * kDt);
            e.Step(kDt);
            running.push_back(Micros(t0));
            const glm::vec3 p = runner->transform().position();
            if (p.z > end || p.y < -1.0f) runner->transform().SetPosition(start);
        }
    }

    engine::json::Writer w;
    w.BeginObject();
    w.Key("level").Int(level);
    w.Key("colliders").Int(static_cast<long long>(engine::PhysicsOf(e).colliderCount()));
    w.Key("repeat").Int(repeat);
    w.Key("buildMs").Double(Rounded(Median(builds) / 1000.0));
    w.Key("teardownMs").Double(Rounded(Median(teardowns) / 1000.0));
    w.Key("continueMs").Double(Rounded(Median(continues) / 1000.0));
    w.Key("worstContinueMs").Double(Rounded(Worst(continues) / 1000.0));
    w.Key("worstFrameAfterContinueUs").Double(Rounded(Worst(after)));
    w.Key("runFrameUs").Double(Rounded(Median(running)));
    w.Key("worstRunFrameUs").Double(Rounded(Worst(running)));
    w.EndObject();
    std::printf("%s\n", w.str().c_str());
    return 0;
}
