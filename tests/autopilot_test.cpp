// Whole rounds played by the autopilot through the pointer: from a fresh boot to the next
// level saved, and a recorded run replayed to the same result.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/physics/physics.h"
#include "engine/platform/platform.h"
#include "game/GameApp.h"
#include "game/flow/DataZentrik.h"
#include "game/flow/GameController.h"
#include "game/flow/GameData.h"
#include "game/flow/MenuGameComplete.h"
#include "game/flow/MenuManager.h"
#include "game/level/LevelController.h"
#include "game/level/Wall.h"
#include "game/player/RingController.h"
#include "game/player/SpaceshipController.h"
#include "game/scenes/Layers.h"
#include "game/scenes/LevelProbe.h"
#include "game/scenes/Scenes.h"
#include "game_fixture.h"
#include "sim_runner.h"
#include "tools/autopilot/Autopilot.h"

namespace {

using testing_support::WithoutRunSpecifics;

class AutopilotRound : public testing_support::GameTest {
protected:
    static constexpr float dt = 1.0f / 60.0f;
    // Boot, then the level scene behind the start screen, a frame after it has loaded.
    void BootToLevel(game::GameApp& app) {
        app.Boot();
        for (int i = 0; i < 600 && engine.activeSceneName() != game::kSceneLevel; ++i) app.Frame(dt);
        app.Frame(dt);
    }
};

TEST_F(AutopilotRound, CompletesLevelZeroFromAFreshBootAndSavesTheNextLevel) {
    game::GameApp app(engine);
    BootToLevel(app);
    tools::EngineInput input(engine);
    tools::Autopilot bot(engine, input);
    // Then the start button through the dispatcher, as a finger taps it.
    ASSERT_EQ(engine.activeSceneName(), game::kSceneLevel);
    game::GameController& gc = *game::GameController::instance;
    int seenAtComplete = -1;
    gc.onGameComplete.Add([&] { seenAtComplete = gc.levelScore(); });
    engine.input().QueueUiAction({engine::NamedUiAction::Kind::Press, "ButtonStart", 0, {}});
    app.Frame(dt);
    ASSERT_TRUE(gc.gameStarted());

    for (int i = 0; i < 60 * 120 && !gc.gameOver(); ++i) {
        bot.BeforeFrame(dt);
        app.Frame(dt);
    }
    ASSERT_TRUE(gc.gameOver());
    ASSERT_GE(seenAtComplete, 0) << "the round was lost";
    for (int i = 0; i < 60 * 6; ++i) app.Frame(dt);  // the level-complete screen comes 5 s later

    // The score shown is the multiplied one; the complete event saw it before.
    EXPECT_GT(gc.levelScore(), seenAtComplete);
    const game::SpaceshipController* rocket = game::LevelController::instance->GetSpaceship()->GetComponent<game::SpaceshipController>();
    ASSERT_NE(rocket, nullptr);
    EXPECT_GT(rocket->ringsCollected, 1) << "rings were flown through";
    EXPECT_EQ(gc.levelScore(), seenAtComplete * rocket->ringsCollected);
    const game::MenuGameComplete* screen = gc.menuComp->menuGameComplete->GetComponent<game::MenuGameComplete>();
    ASSERT_NE(screen, nullptr);
    EXPECT_NE(screen->score->text().find(game::GameData::ReturnIntWithCommasStringFormat(gc.levelScore())), std::string::npos)
        << screen->score->text();
    EXPECT_EQ(screen->score->text(), std::to_string(gc.levelScore()));  // the whole text, a plain number
    // Level 1 is in the save file, and the analytics file has the completion of level_0.
    game::DataZentrik saved;
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(engine::platform::ReadFile(game::GameData::saveFilePath, bytes));
    ASSERT_EQ(game::DataZentrik::Decode(bytes, saved), game::DataZentrik::DecodeResult::Ok);
    EXPECT_EQ(saved.level, 1);
    std::ifstream analytics(dir.path() + "/analytics.jsonl");
    std::stringstream all;
    all << analytics.rdbuf();
    EXPECT_NE(all.str().find("\"status\":\"complete\",\"name\":\"level_0\""), std::string::npos) << all.str();
}


// In the bonus flight the autopilot keeps what it found of the rings between frames (their
// controllers, their world positions). After each change that can matter it must steer just
// as an autopilot that has never seen them does, and each change here does move its aim.
struct PointerAt final : tools::InputSink {
    glm::vec2 at{0.0f};
    void Down(glm::vec2 p) override { at = p; }
    void Move(glm::vec2 p) override { at = p; }
    void Up(glm::vec2 p) override { at = p; }
};

TEST_F(AutopilotRound, WhatItKeepsOfTheRingsSeesEveryChangeThatMatters) {
    game::GameApp app(engine);
    BootToLevel(app);
    tools::EngineInput input(engine);
    tools::Autopilot bot(engine, input);
    game::GameController& gc = *game::GameController::instance;
    engine.input().QueueUiAction({engine::NamedUiAction::Kind::Press, "ButtonStart", 0, {}});
    app.Frame(dt);
    game::LevelController& level = *game::LevelController::instance;
    const game::SpaceshipController* rocket = level.GetSpaceship()->GetComponent<game::SpaceshipController>();
    ASSERT_NE(rocket, nullptr);
    int flying = 0;
    for (int i = 0; i < 60 * 120 && !gc.gameOver() && flying < 30; ++i) {
        bot.BeforeFrame(dt);
        app.Frame(dt);
        if (gc.bonusSectionActive() && rocket->active) ++flying;
    }
    ASSERT_EQ(flying, 30) << "the flight began";
    // The scene stands still from here: only the changes below touch it.
    engine::Transform& ship = level.GetSpaceship()->transform();
    const auto nextRing = [&](int skip) -> engine::GameObject* {
        // The rings ahead in order of distance; skip = 0 is the one it steers for.
        std::vector<std::pair<float, engine::GameObject*>> ahead;
        for (const auto& r : level.builtRings()) {
            engine::GameObject* ring = r.get();
            const game::RingController* rc = ring ? ring->GetComponentInChildren<game::RingController>() : nullptr;
            const float dz = ring ? ring->transform().position().z - ship.position().z : 0.0f;
            if (rc && rc->active() && dz > 2.0f) ahead.push_back({dz, ring});
        }
        std::sort(ahead.begin(), ahead.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        return static_cast<int>(ahead.size()) > skip ? ahead[static_cast<std::size_t>(skip)].second : nullptr;
    };
    const auto moveBy = [](engine::Transform& t, glm::vec3 by) { t.SetLocalPosition(t.localPosition() + by); };
    struct Case {
        const char* change;
        std::function<void()> apply;
    };
    const Case cases[] = {
        {"the rocket moves", [&] { moveBy(ship, {1.5f, 0.5f, 0.0f}); }},
        {"the ring ahead moves", [&] { moveBy(nextRing(0)->transform(), {-2.0f, 1.0f, 0.0f}); }},
        {"the rings' parent moves", [&] { moveBy(*nextRing(0)->transform().parent(), {1.0f, -1.0f, 0.0f}); }},
        {"a further ring moves in front", [&] {
             engine::Transform& t = nextRing(1)->transform();
             moveBy(t, {2.0f, 0.0f, nextRing(0)->transform().position().z - t.position().z - 1.0f});
         }},
        {"the ring ahead is passed", [&] { nextRing(0)->GetComponentInChildren<game::RingController>()->RingFX(); }},
        {"the ring ahead is destroyed", [&] { engine.Destroy(*nextRing(0)); }},
        {"the ring ahead loses its controller", [&] { engine.Destroy(*nextRing(0)->GetComponentInChildren<game::RingController>()); }},
    };
    PointerAt kept;
    tools::Autopilot keeps(engine, kept);
    keeps.BeforeFrame(dt);  // the press
    keeps.BeforeFrame(dt);
    for (const Case& c : cases) {
        ASSERT_NE(nextRing(1), nullptr) << c.change;
        const glm::vec2 before = kept.at;
        c.apply();
        keeps.BeforeFrame(dt);
        PointerAt fresh;
        tools::Autopilot looksAfresh(engine, fresh);
        looksAfresh.BeforeFrame(dt);
        looksAfresh.BeforeFrame(dt);
        EXPECT_EQ(kept.at, fresh.at) << c.change;
        EXPECT_NE(kept.at, before) << c.change << ": the aim should have moved";
    }
}

// The autopilot's rays are answered from what physics keeps between queries; every answer
// must be the very one a fresh walk of the grid gives (its rows depend on it). Real levels,
// played by the autopilot with extra quarter turns, are probed where it looks and at random.
struct RealLevel {
    game::LevelMode mode;
    int level;
    bool turnAtOnce;  // a quarter turn five seconds in, wherever the runner is (it may then fall)
};

class RayCachesOnRealLevels : public testing_support::GameTest, public ::testing::WithParamInterface<RealLevel> {};

TEST_P(RayCachesOnRealLevels, AnswerAsAFreshWalkOfTheGridDoes) {
    const RealLevel param = GetParam();
    const int level = param.mode == game::LevelMode::Image && param.level < 0 ? game::probe::LongestImageLevel() : param.level;
    game::probe::LoadLevelScene(engine, param.mode, level);
    engine.Step(1.0f / 60.0f);
    game::GameController::instance->StartGame();
    tools::EngineInput input(engine);
    tools::Autopilot bot(engine, input);
    engine::PhysicsWorld& physics = engine::PhysicsOf(engine);
    game::LevelController& lc = *game::LevelController::instance;
    std::mt19937 random(static_cast<uint32_t>(level) * 7919u + 11u);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    const uint32_t solid = game::layers::Mask(game::layers::kSolid);
    int compared = 0, hits = 0, turning = 0;
    auto same = [](const engine::RaycastHit& a, const engine::RaycastHit& b) {
        return std::memcmp(&a.distance, &b.distance, sizeof a.distance) == 0 && std::memcmp(&a.point, &b.point, sizeof a.point) == 0 &&
               std::memcmp(&a.normal, &b.normal, sizeof a.normal) == 0 && a.collider == b.collider;
    };
    auto compare = [&](glm::vec3 from, glm::vec3 dir, float length, uint32_t mask) {
        engine::RaycastHit cached, fresh;
        const bool a = physics.Raycast(from, dir, length, mask, cached);
        physics.SetQueryCaches(false);
        const bool b = physics.Raycast(from, dir, length, mask, fresh);
        physics.SetQueryCaches(true);
        ASSERT_EQ(a, b) << "level " << level << " from " << from.x << " " << from.y << " " << from.z;
        if (a) {
            ASSERT_TRUE(same(cached, fresh)) << "level " << level << " from " << from.x << " " << from.y << " " << from.z;
        }
        ++compared;
        hits += a ? 1 : 0;
    };
    // The autopilot's runs of rays through probes: all of a frame's cast first, back to back
    // (as the autopilot casts them, each after the last one's lookups), then each compared
    // with a fresh walk, for the hit and for whether there is one.
    engine::RayProbe down = physics.Probe({0.0f, -1.0f, 0.0f}, 2.0f, solid);
    engine::RayProbe towardsLeft = physics.Probe({-1.0f, 0.0f, 0.0f}, 3.0f, solid);
    engine::RayProbe towardsRight = physics.Probe({1.0f, 0.0f, 0.0f}, 3.0f, solid);
    struct Probed {
        engine::RayProbe* probe;
        glm::vec3 from, dir;
        float length;
        bool hits, any, met = false;
        engine::RaycastHit hit;
        engine::Collider* collider = nullptr;  // as Meets reports it
    };
    std::vector<Probed> probed;
    int probedHits = 0;
    auto probeRun = [&](glm::vec3 p) {
        probed.clear();
        for (float lane = -3.0f; lane <= 3.0f; lane += 1.5f) {
            for (float d = 0.0f; d <= 24.0f; d += 0.5f) {
                const glm::vec3 at{std::round(p.x) + lane, p.y + 1.0f, p.z + d};
                probed.push_back({&down, at, {0.0f, -1.0f, 0.0f}, 2.0f, false, false, false, {}});
                probed.push_back({lane < 0.0f ? &towardsLeft : &towardsRight, at, {lane < 0.0f ? -1.0f : 1.0f, 0.0f, 0.0f}, 3.0f, false, false, false, {}});
            }
        }
        for (Probed& r : probed) {
            r.hits = r.probe->Cast(r.from, r.hit);
            r.any = r.probe->Hits(r.from);
            engine::Collider* met = nullptr;
            r.met = r.probe->Meets(r.from, met);
            r.collider = met;
        }
        physics.SetQueryCaches(false);
        for (const Probed& r : probed) {
            engine::RaycastHit fresh;
            const bool b = physics.Raycast(r.from, r.dir, r.length, solid, fresh);
            ASSERT_EQ(r.hits, b) << "probe, level " << level << " from " << r.from.x << " " << r.from.y << " " << r.from.z;
            ASSERT_EQ(r.any, b) << "probe, level " << level << " from " << r.from.x << " " << r.from.y << " " << r.from.z;
            ASSERT_EQ(r.met, b) << "probe, level " << level << " from " << r.from.x << " " << r.from.y << " " << r.from.z;
            if (b) {
                ASSERT_TRUE(same(r.hit, fresh)) << "probe, level " << level << " from " << r.from.x << " " << r.from.y << " " << r.from.z;
                ASSERT_EQ(r.collider, fresh.collider) << "probe, level " << level << " from " << r.from.x << " " << r.from.y << " " << r.from.z;
            }
            probedHits += b ? 1 : 0;
        }
        physics.SetQueryCaches(true);
        // The same lanes as rows (MeetsAlong): each station as a fresh walk answers it, up to
        // the first that meets nothing.
        for (float lane = -3.0f; lane <= 3.0f; lane += 1.5f) {
            std::vector<float> zs;
            for (float d = 0.0f; d <= 24.0f; d += 0.5f) zs.push_back(p.z + d);
            std::vector<engine::Collider*> met(zs.size(), nullptr);
            const glm::vec2 xy{std::round(p.x) + lane, p.y + 1.0f};
            const int hits = down.MeetsAlong(xy, zs.data(), static_cast<int>(zs.size()), met.data());
            physics.SetQueryCaches(false);
            for (int k = 0; k < static_cast<int>(zs.size()) && k <= hits; ++k) {
                engine::RaycastHit fresh;
                const bool b = physics.Raycast({xy, zs[static_cast<std::size_t>(k)]}, {0.0f, -1.0f, 0.0f}, 2.0f, solid, fresh);
                ASSERT_EQ(b, k < hits) << "row, level " << level << " station " << k;
                if (b) {
                    ASSERT_EQ(met[static_cast<std::size_t>(k)], fresh.collider) << "row, level " << level << " station " << k;
                }
            }
            physics.SetQueryCaches(true);
            // And as a drifting row (HitsAlong), the way a runner heading off straight looks.
            std::vector<glm::vec3> row;
            for (float d = 0.0f; d <= 24.0f; d += 0.5f) row.push_back({xy.x + 0.07f * d, xy.y, p.z + d});
            const int along = down.HitsAlong(row.data(), static_cast<int>(row.size()));
            physics.SetQueryCaches(false);
            for (int k = 0; k < static_cast<int>(row.size()) && k <= along; ++k) {
                engine::RaycastHit fresh;
                const bool b = physics.Raycast(row[static_cast<std::size_t>(k)], {0.0f, -1.0f, 0.0f}, 2.0f, solid, fresh);
                ASSERT_EQ(b, k < along) << "drifting row, level " << level << " station " << k;
            }
            physics.SetQueryCaches(true);
        }
    };
    const game::GameController& gc = *game::GameController::instance;
    for (int frame = 0; frame < 60 * 60 && !gc.gameOver() && !gc.bonusSectionActive(); ++frame) {
        bot.BeforeFrame(1.0f / 60.0f);
        engine.Step(1.0f / 60.0f);
        if (param.turnAtOnce && frame == 300) lc.RotateLevelLeft();
        if (!lc.canRotateLevel()) ++turning;
        const engine::Transform* runner = lc.player.get();
        if (!runner || frame % 3 != 0) continue;
        const glm::vec3 p = runner->position();
        for (int k = 0; k < 24; ++k) {
            // As the autopilot looks (straight down on to the floor, sideways at the walls) and
            // on tile edges, then anywhere near, in any direction and length, on any layers.
            const float x = k < 8 ? std::round(p.x + 8.0f * unit(random)) : p.x + 8.0f * unit(random);
            const float z = k < 8 ? std::round(p.z + 16.0f * (unit(random) + 1.0f)) : p.z + 16.0f * (unit(random) + 1.0f);
            compare({x, p.y + 1.0f, z}, {0.0f, -1.0f, 0.0f}, 2.0f, solid);
            compare({x, p.y + 1.0f, z}, {k % 2 ? 1.0f : -1.0f, 0.0f, 0.0f}, 3.0f, solid);
            compare({x, p.y + 8.0f * unit(random), z}, {unit(random), unit(random), unit(random)}, 1.0f + 12.0f * (unit(random) + 1.0f),
                    k % 3 ? solid : 0xFFFFFFFFu);
            if (HasFatalFailure()) return;
        }
        if (frame % 12 == 0) {
            probeRun(p);
            if (HasFatalFailure()) return;
        }
    }
    EXPECT_GT(hits, compared / 10) << "the probes must meet the tunnel to show anything";
    EXPECT_GT(probedHits, 0) << "the runs of rays must meet the tunnel too";
    if (param.turnAtOnce) {
        EXPECT_GT(turning, 0) << "and meet it turned too";
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, RayCachesOnRealLevels,
                         ::testing::Values(RealLevel{game::LevelMode::Generator, 3, false}, RealLevel{game::LevelMode::Generator, 34, true},
                                           RealLevel{game::LevelMode::Image, -1, false}),
                         [](const auto& info) {
                             return std::string(info.param.mode == game::LevelMode::Image ? "Image" : "Generated") +
                                    std::to_string(info.param.level < 0 ? 40 : info.param.level);
                         });

// Within a frame the autopilot takes some answers from rays it has already cast (nothing
// moves between two rays of one frame): a floor piece's colour from the station before on the
// same collider, the jump check's first station from the plan's, the gap that ended the
// chosen lane's look; and it stops looking once the rest cannot change the choice (lanes that
// could not tie, a gap already too long to jump). Played side by side with one that casts
// every ray afresh and looks to the end, it must find the same and make the very same
// pointer events, frame by frame, on levels that turn, drop tiles and fly walls in, on
// generated levels with gaps and on level images, on floors recoloured tile by tile as it
// runs (the levels' own colours come in long runs), and across gaps cut to lengths on either
// side of the longest jump.
struct Recorded final : tools::InputSink {
    tools::InputSink* next = nullptr;
    std::vector<std::pair<char, glm::vec2>> events;  // this frame's
    void Down(glm::vec2 p) override { Note('d', p); }
    void Move(glm::vec2 p) override { Note('m', p); }
    void Up(glm::vec2 p) override { Note('u', p); }
    void Note(char kind, glm::vec2 p) {
        events.push_back({kind, p});
        if (!next) return;
        if (kind == 'd') next->Down(p);
        else if (kind == 'm') next->Move(p);
        else next->Up(p);
    }
};

struct ShortcutCase {
    game::LevelMode mode;
    int level;            // -1: the longest level image
    bool turnAtOnce;      // a quarter turn five seconds in, wherever the runner is
    bool recolour;        // every third of a second the tiles ahead take random colours
    float cutAhead = 0.0f;  // if not 0, every two seconds the floor this far ahead loses a stretch, of lengths near a jump's
};

class AutopilotShortcuts : public testing_support::GameTest, public ::testing::WithParamInterface<ShortcutCase> {};

TEST_P(AutopilotShortcuts, DecideAsCastingEveryRayAfreshDoes) {
    const ShortcutCase param = GetParam();
    const int level = param.mode == game::LevelMode::Image && param.level < 0 ? game::probe::LongestImageLevel() : param.level;
    game::probe::LoadLevelScene(engine, param.mode, level);
    engine.Step(1.0f / 60.0f);
    game::GameController::instance->StartGame();
    tools::EngineInput input(engine);
    Recorded drives, plainly;
    drives.next = &input;
    tools::Autopilot bot(engine, drives);  // plays the round
    tools::Autopilot plain(engine, plainly);  // looks at the same frames, casting every ray
    plain.SetShortcuts(false);
    game::LevelController& lc = *game::LevelController::instance;
    const game::GameController& gc = *game::GameController::instance;
    std::vector<game::Wall*> walls;
    lc.levelSectionsParent->gameObject().GetComponentsInChildren<game::Wall>(walls);
    std::mt19937 random(static_cast<uint32_t>(level) + 101u);
    std::uniform_int_distribution<int> anyType(0, game::kWallNeutral);
    int frames = 0;
    for (; frames < 60 * 60 && !gc.gameOver() && !gc.bonusSectionActive(); ++frames) {
        if (param.cutAhead > 0.0f && frames % 120 == 60) {
            // Just short of, at and past what can be jumped (12.1 straight ahead), and a short one.
            static constexpr float kLengths[] = {11.0f, 12.0f, 12.5f, 14.0f, 4.0f, 11.5f};
            const glm::vec3 at = lc.player->position();
            const float from = at.z + param.cutAhead, to = from + kLengths[(frames / 120) % std::size(kLengths)];
            for (game::Wall* w : walls) {
                const glm::vec3 q = w->transform().position();
                // The floor's tiles (the side walls' lowest stand a unit up).
                if (w->wallType() >= 0 && q.y < at.y + 0.5f && q.y > at.y - 2.0f && q.z > from && q.z < to) w->UpdateWallType(game::kWallHidden, false);
            }
        }
        if (param.recolour && frames % 20 == 0) {
            const float z = lc.player->position().z;
            for (game::Wall* w : walls) {
                const float ahead = w->transform().position().z - z;
                if (w->wallType() >= 0 && ahead > -2.0f && ahead < 30.0f) w->UpdateWallType(anyType(random), true);
            }
        }
        drives.events.clear();
        plainly.events.clear();
        plain.BeforeFrame(1.0f / 60.0f);
        bot.BeforeFrame(1.0f / 60.0f);
        ASSERT_EQ(drives.events, plainly.events) << "level " << level << ", frame " << frames;
        ASSERT_EQ(bot.targetOffset(), plain.targetOffset()) << "level " << level << ", frame " << frames;
        // And what each found on the way, not just what it made of it.
        ASSERT_EQ(bot.laneCount(), plain.laneCount());
        for (std::size_t k = 0; k < bot.laneCount(); ++k) {
            ASSERT_EQ(bot.lane(k), plain.lane(k)) << "level " << level << ", frame " << frames << ", lane " << k;
        }
        ASSERT_EQ(bot.look().jumpable, plain.look().jumpable) << "level " << level << ", frame " << frames;
        ASSERT_EQ(bot.look().gap, plain.look().gap) << "level " << level << ", frame " << frames;
        engine.Step(1.0f / 60.0f);
        if (param.turnAtOnce && frames == 300) lc.RotateLevelLeft();
    }
    EXPECT_GT(frames, 320) << "a round long enough to show something (and a turn, where asked)";
    const tools::Autopilot::Reused& taken = bot.reused();
    EXPECT_GT(taken.samePiece, 0) << "level " << level;
    EXPECT_GT(taken.runnerStation, 0) << "level " << level;
    if (param.mode == game::LevelMode::Generator && !param.turnAtOnce) {
        EXPECT_GT(taken.laneGap, 0) << "level " << level << ": its gaps end lanes";
    }
    const tools::Autopilot::Reused& none = plain.reused();
    EXPECT_EQ(none.samePiece + none.runnerStation + none.laneGap, 0);
}

INSTANTIATE_TEST_SUITE_P(Levels, AutopilotShortcuts,
                         ::testing::Values(ShortcutCase{game::LevelMode::Generator, 3, false, false},
                                           ShortcutCase{game::LevelMode::Generator, 17, false, true},
                                           ShortcutCase{game::LevelMode::Generator, 34, true, false},
                                           ShortcutCase{game::LevelMode::Image, 2, false, true},
                                           ShortcutCase{game::LevelMode::Image, -1, true, false},
                                           ShortcutCase{game::LevelMode::Generator, 5, false, false, 20.0f},
                                           ShortcutCase{game::LevelMode::Image, 4, false, true, 12.0f}),
                         [](const auto& info) {
                             return std::string(info.param.mode == game::LevelMode::Image ? "Image" : "Generated") +
                                    std::to_string(info.param.level < 0 ? 40 : info.param.level) + (info.param.turnAtOnce ? "Turned" : "") +
                                    (info.param.recolour ? "Recoloured" : "") + (info.param.cutAhead > 0.0f ? "CutGaps" + std::to_string(static_cast<int>(info.param.cutAhead)) : "");
                         });

// The lane look's station count, worked out without the walk, against the walk itself: at
// and beside every point where a station lands on the end exactly, where the sums round
// (starts with low bits that the steps past 16 cannot keep), and for starts as the lanes make them.
TEST(AutopilotStations, CountAsTheFloatWalkDoes) {
    auto walk = [](float from) {
        int n = 0;
        for (float d = from; d <= 24.0f; d += 0.5f) ++n;
        return n;
    };
    std::vector<float> starts{0.0f, -0.0f, 2.0f, 23.5f, 24.0f, 24.5f, 100.0f, -1.0f, 1e-30f, std::nanf("")};
    for (int k = 0; k <= 48; ++k) {
        const float at = 24.0f - 0.5f * static_cast<float>(k);
        for (float d : {at, std::nextafter(at, 0.0f), std::nextafter(at, 100.0f), std::nextafter(std::nextafter(at, 0.0f), 0.0f)}) starts.push_back(d);
    }
    for (float low : {2.0000002f, 3.9999998f, 2.1234567f, 7.7777777f, 15.999999f}) starts.push_back(low);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> offset(-8.0f, 8.0f);
    for (int i = 0; i < 20000; ++i) {
        const float o = std::floor(offset(random)) + 0.5f;
        starts.push_back(std::fabs(o - offset(random)) * 1.3f + 2.0f);
    }
    for (float from : starts) EXPECT_EQ(tools::Autopilot::StationsUpTo(from), walk(from)) << "from " << from;
}

TEST(AutopilotReplay, ARecordedRoundReplaysToTheSameResult) {
    testing_support::TempDir a, b;
    const std::string record = a.path() + "/round.txt";
    const std::string played = testing_support::RunSim("--data-dir " + a.path() + " --bot --level 2 --seconds 60 --record " + record).lastLine;
    ASSERT_NE(played.find("\"scene\":\"LevelTexture\""), std::string::npos) << played;
    std::ifstream in(record);
    std::string first;
    std::getline(in, first);
    ASSERT_EQ(first.rfind("#", 0), 0u);  // a readable script
    const std::string replayed = testing_support::RunSim("--data-dir " + b.path() + " --press-start --level 2 --seconds 60 --input " + record).lastLine;
    // The same closing line, but for the data folder's name and the memory the process
    // happened to take.
    const auto strip = WithoutRunSpecifics;
    EXPECT_EQ(strip(played), strip(replayed));
    EXPECT_NE(played.find("\"gameOver\":true"), std::string::npos) << "the round ended within the minute";
}

// The recording alone replays the round: its start press is in it, and only the level
// and frame time are given again (the level mode and frame time as the recording names).
TEST(AutopilotReplay, TheRecordingAloneReplaysEachLevel) {
    const struct {
        int level;
        const char* mode;
    } cases[] = {{0, "generator"}, {5, "generator"}, {7, "generator"}, {2, "image"}};
    for (const auto& c : cases) {
        testing_support::TempDir a, b;
        const std::string record = a.path() + "/run.txt";
        const std::string level = " --level " + std::to_string(c.level) + " --level-mode " + c.mode + " --seconds 40 ";
        const auto played = testing_support::RunSim("--data-dir " + a.path() + " --bot" + level + "--record " + record);
        const auto replayed = testing_support::RunSim("--data-dir " + b.path() + level + "--input " + record);
        ASSERT_EQ(played.status, 0) << c.level;
        EXPECT_EQ(replayed.status, 0) << c.level;
        EXPECT_EQ(WithoutRunSpecifics(played.lastLine), WithoutRunSpecifics(replayed.lastLine)) << c.level << " " << c.mode;
        EXPECT_NE(played.lastLine.find("\"gameStarted\":true"), std::string::npos) << played.lastLine;
    }
}

}  // namespace
