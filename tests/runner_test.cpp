// The runner: its first tenth of a second, steering, jumping with coyote time and a
// buffered release, the wall probes and turns, the fall, fuel and score timing, the
// gauges, pads and the flight into the rocket. Most cases run on a small stage of plates
// built here; the ones about the tunnel run in the real level scene.
#include <cmath>
#include <string>
#include <vector>

#include "engine/anim/anim.h"
#include "engine/physics/physics.h"
#include "engine/ui/ui.h"
#include "game/common/Colors.h"
#include "game/flow/GameController.h"
#include "game/flow/GameData.h"
#include "game/flow/MenuGameplay.h"
#include "game/flow/MenuManager.h"
#include "game/level/ColorChanger.h"
#include "game/level/LevelController.h"
#include "game/level/LevelSection.h"
#include "game/level/Wall.h"
#include "game/player/CharacterColorUpdater.h"
#include "game/player/PlanetController.h"
#include "game/player/PlayerController.h"
#include "game/player/SpaceshipController.h"
#include "game/presentation/CameraController.h"
#include "game/presentation/tween/Tween.h"
#include "game/scenes/FlowPrefabs.h"
#include "game/scenes/Layers.h"
#include "game/scenes/LevelPrefabs.h"
#include "game/scenes/Looks.h"
#include "game/scenes/PlayerPrefabs.h"
#include "game/scenes/Scenes.h"
#include "game_fixture.h"

using engine::log::Level;
using game::GameController;
using game::GameData;
using game::LevelController;
using game::PlayerController;

namespace {

constexpr float kDt = 1.0f / 60.0f;

float YawOf(glm::quat q) {
    const glm::vec3 f = q * glm::vec3(0.0f, 0.0f, 1.0f);
    return glm::degrees(std::atan2(f.x, f.z));
}

// Pointer helpers: each feeds the input, then runs one frame.
class PointerFrames {
public:
    explicit PointerFrames(engine::Engine& e) : e_(e) {}
    void Press(float x = 270.0f) {
        e_.input().PointerDown({x, 100.0f});
        e_.Step(kDt);
    }
    void HoldAt(float x) {
        e_.input().PointerMove({x, 100.0f});
        e_.Step(kDt);
    }
    void Release() {
        e_.input().PointerUp(e_.input().PointerPosition());
        e_.Step(kDt);
    }
    void Tap() {
        e_.input().PointerDown({270.0f, 100.0f});
        e_.input().PointerUp({270.0f, 100.0f});
        e_.Step(kDt);
    }

private:
    engine::Engine& e_;
};

// ---------------------------------------------------------------- a stage of plates

// The round controller, the camera and the runner on plates the test lays out. No level
// controller: the runner needs none to run.
class StageTest : public testing_support::GameTest {
protected:
    void SetUp() override {
        game::prefabs::BuildTweenManager(engine);
        game::prefabs::BuildGameController(engine);
        game::prefabs::BuildCameraRig(engine);
        gauges = &game::prefabs::BuildFuelGauges(engine);
        gc = GameController::instance.get();
    }
    // A wall piece of a type along z0..z1, wide enough that steering never leaves it, top at y = top.
    engine::GameObject& Plate(float z0, float z1, int type, float top = 0.0f, bool withWall = true) {
        constexpr float kWide = 400.0f;
        engine::GameObject& o = engine.CreateObject("Plate");
        o.SetTag("Wall");
        o.SetLayer(game::layers::kSolid);
        auto& solid = o.AddComponent<engine::BoxCollider>();
        solid.SetCentre({0.0f, top - 0.5f, (z0 + z1) * 0.5f});
        solid.SetSize({kWide, 1.0f, z1 - z0});
        auto& contact = o.AddComponent<engine::BoxCollider>();
        contact.SetTrigger(true);
        contact.SetCentre({0.0f, top + 0.05f, (z0 + z1) * 0.5f});
        contact.SetSize({kWide, 0.5f, z1 - z0});
        if (withWall) {
            auto& wall = o.AddComponent<game::Wall>();
            wall.colliderComp = contact;
            wall.UpdateWallType(type, true);
        }
        return o;
    }
    void Spawn(glm::vec3 at = {0.0f, 0.0f, 0.0f}) {
        runnerObject = &engine.Instantiate(game::prefabs::Runner(), at, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
        runner = runnerObject->GetComponent<PlayerController>();
        for (engine::Transform* g : gauges->transform().children()) runner->fuelGauges.push_back(g->gameObject().GetComponent<engine::ui::Image>());
        engine.Step(kDt);  // starts: the reset
    }
    // Starts the round and waits the runner's 0.1 s.
    void StartRunning() {
        gc->StartGame();
        Run(0.12);
        ASSERT_TRUE(runner->active);
    }
    engine::ui::Image& Gauge(int i) { return *runner->fuelGauges[static_cast<std::size_t>(i)]; }

    GameController* gc = nullptr;
    engine::GameObject* gauges = nullptr;
    engine::GameObject* runnerObject = nullptr;
    PlayerController* runner = nullptr;
    PointerFrames pointer{engine};
};

TEST_F(StageTest, WaitsThenStartsATenthOfASecondAfterTheRound) {
    Plate(-10.0f, 200.0f, 0);
    Spawn();
    EXPECT_FALSE(runner->active);
    engine.Step(kDt);
    const glm::vec3 waiting = runnerObject->transform().position();
    gc->StartGame();
    gc->UpdateCharacterColor(1);  // the floor is now another colour: draining would show
    // The first 0.1 s: no move, no input, no contact.
    for (int i = 0; i < 5; ++i) {
        pointer.Tap();
        EXPECT_FALSE(runner->active);
        EXPECT_EQ(runnerObject->transform().position(), waiting);
        EXPECT_EQ(runner->ySpeed, 0.0f);
    }
    EXPECT_EQ(runner->scoreCache, 0);
    Run(0.05);
    EXPECT_TRUE(runner->active);
    const float z0 = runnerObject->transform().position().z;
    Run(1.0);
    EXPECT_NEAR(runnerObject->transform().position().z - z0, 12.5f, 0.25f);
    EXPECT_FALSE(runner->inAir);
}

TEST_F(StageTest, DragYawsUpToFortyDegrees) {
    Plate(-10.0f, 400.0f, 0);
    Spawn();
    StartRunning();
    struct Case {
        float dragPixels;
        float yaw;
    } cases[] = {{0.0f, 0.0f}, {50.0f, 10.0f}, {-100.0f, -20.0f}, {200.0f, 40.0f}, {500.0f, 40.0f}, {-200.0f, -40.0f}, {-900.0f, -40.0f}};
    for (const Case& c : cases) {
        pointer.Press(270.0f);
        EXPECT_NEAR(YawOf(runner->rotationDirection), 0.0f, 1e-4f) << "the press frame aims straight";
        pointer.HoldAt(270.0f + c.dragPixels);
        EXPECT_NEAR(YawOf(runner->rotationDirection), c.yaw, 1e-3f) << c.dragPixels;
        EXPECT_EQ(runner->rotationSpeed, runner->rotationSpeedGround);
        Run(1.0);  // an exponential approach: close after a second at rate 8
        EXPECT_NEAR(YawOf(runnerObject->transform().rotation()), c.yaw, 0.05f) << c.dragPixels;
        // Release: the steering angle is kept through the jump, at the jump's turning rate.
        pointer.Release();
        EXPECT_NEAR(YawOf(runner->rotationDirection), c.yaw, 1e-3f);
        EXPECT_EQ(runner->rotationSpeed, runner->rotationSpeedJump);
        Run(1.3);  // land; landing aims straight ahead again
        EXPECT_FALSE(runner->inAir);
        EXPECT_NEAR(YawOf(runner->rotationDirection), 0.0f, 1e-4f);
        runnerObject->transform().SetPosition({0.0f, 0.0f, runnerObject->transform().position().z});
        Run(0.5);
    }
}

TEST_F(StageTest, JumpCoyoteTimeAndTheBufferedRelease) {
    Plate(-10.0f, 60.0f, 0);
    Plate(60.0f, 400.0f, 0, -3.0f);  // a step down after z = 60
    Spawn();
    StartRunning();

    // A tap on the ground jumps: 9 up, about 2.25 high.
    pointer.Tap();
    EXPECT_GT(runner->ySpeed, 8.0f);
    const float takeOff = runner->ySpeed;
    float top = 0.0f;
    int airFrames = 1;
    for (int i = 0; i < 120 && runner->inAir; ++i) {
        engine.Step(kDt);
        top = std::max(top, runnerObject->transform().position().y);
        airFrames += runner->inAir ? 1 : 0;
    }
    ASSERT_FALSE(runner->inAir);
    EXPECT_NEAR(top, 2.25f, 0.2f);
    // 9 up against 18 down: the take-off speed less one frame of gravity, and a second
    // in the air (2 x 9 / 18), which a stronger jump or a weaker pull lengthens.
    EXPECT_NEAR(takeOff, 9.0f - 18.0f * kDt, 1e-4f);
    EXPECT_NEAR(airFrames * kDt, 1.0f, 1.5f * kDt) << airFrames << " frames";

    // Off the edge: a release within 0.1 s still jumps; the coyote time is only set by
    // leaving the ground with a downward speed.
    for (int i = 0; i < 600 && !runner->inAir; ++i) engine.Step(kDt);
    ASSERT_TRUE(runner->inAir);
    EXPECT_NEAR(runner->coyoteTimer, 0.1f, 1e-6f);
    engine.Step(kDt);
    engine.Step(kDt);
    pointer.Tap();
    EXPECT_GT(runner->ySpeed, 8.0f) << "coyote jump";
    EXPECT_LE(runner->coyoteTimer, 0.0f);
    // A second release in the air only arms the buffer.
    engine.Step(kDt);
    pointer.Tap();
    EXPECT_LT(runner->ySpeed, 9.0f);
    EXPECT_NEAR(runner->jumpAgainTimer, 0.1f, 1e-6f);
}

// Lands a jump with a release `before` seconds ahead of the landing frame; true if the
// runner took off again on landing.
class BufferTest : public StageTest, public ::testing::WithParamInterface<float> {};

TEST_P(BufferTest, ReleaseBeforeLandingJumpsAgainOnlyWithinATenth) {
    Plate(-10.0f, 400.0f, 0);
    Spawn();
    StartRunning();
    pointer.Tap();
    // The jump is deterministic: count the frames to its landing once.
    int landing = 0;
    for (int i = 0; i < 120 && (runner->inAir || i < 2); ++i) {
        engine.Step(kDt);
        ++landing;
    }
    ASSERT_FALSE(runner->inAir);
    // Again, this time with the release made `before` seconds ahead of that landing frame.
    Run(0.3);
    pointer.Tap();
    const int releaseAt = landing - static_cast<int>(std::lround(GetParam() / kDt));
    for (int i = 1; i < releaseAt; ++i) engine.Step(kDt);
    pointer.Tap();
    for (int i = releaseAt + 1; i <= landing; ++i) engine.Step(kDt);
    const bool jumpedAgain = runner->ySpeed > 8.0f;
    EXPECT_EQ(jumpedAgain, GetParam() < 0.1f) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Release, BufferTest, ::testing::Values(0.05f, 0.15f));

TEST_F(StageTest, OwnColourFillsEveryQuarterSecond) {
    Plate(-10.0f, 400.0f, 0);
    Spawn();
    gc->StartGame();
    // +1 fuel and score at about 0, 0.25, 0.5 and 0.75 s after the runner starts.
    Run(0.1 + 1.0 - 0.02);
    EXPECT_EQ(gc->characterScore(), 4);
    EXPECT_EQ(gc->levelScore(), 4);
    // Over longer, each gain comes a quarter of a second after the last, rounded up to a
    // whole frame (at 60 frames a second, 16 frames: the 15th leaves a hair of the wait).
    std::vector<int> gains;  // frames after the start
    int frame = static_cast<int>((0.1 + 1.0 - 0.02) / kDt + 0.5);  // as far as Run went
    for (int fuel = gc->characterScore(); frame < 186; fuel = gc->characterScore()) {
        engine.Step(kDt);
        ++frame;
        if (gc->characterScore() != fuel) gains.push_back(frame);
    }
    ASSERT_EQ(gains.size(), 8u);
    for (std::size_t i = 1; i < gains.size(); ++i) {
        const float wait = static_cast<float>(gains[i] - gains[i - 1]) * kDt;
        EXPECT_GE(wait, 0.25f - 1e-4f) << i;
        EXPECT_LT(wait, 0.25f + kDt + 1e-4f) << i;
    }
    EXPECT_EQ(gc->levelScore(), 12);
}

TEST_F(StageTest, AnotherColourDrainsEveryThreeQuartersAndNeverBelowZero) {
    Plate(-10.0f, 400.0f, 1);
    Spawn();
    gc->DecreaseFuel(3);
    gc->StartGame();
    std::vector<std::pair<int, double>> seen;  // fuel, and when it changed
    double t = 0.0;
    for (int i = 0; i < 180; ++i) {
        engine.Step(kDt);
        t += kDt;
        if (seen.empty() ? gc->characterScore() != 3 : seen.back().first != gc->characterScore()) seen.push_back({gc->characterScore(), t});
    }
    ASSERT_EQ(seen.size(), 3u);
    const double at[3] = {0.1, 0.85, 1.6};  // after the 0.1 s start
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(seen[static_cast<std::size_t>(i)].first, 2 - i);
        EXPECT_NEAR(seen[static_cast<std::size_t>(i)].second, at[i], 0.07);  // waits round up to whole frames
    }
    EXPECT_EQ(gc->levelScore(), 0);
}

struct ContactCase {
    const char* what;
    std::vector<int> plates;  // plates laid over one another; -1 a "Wall" without a wall component
    int change;               // the sign of the fuel change
};

class ContactTest : public StageTest, public ::testing::WithParamInterface<ContactCase> {};

TEST_P(ContactTest, WallTypesDecideTheFuelChange) {
    for (int t : GetParam().plates) Plate(-10.0f, 400.0f, t < 0 ? 0 : t, 0.0f, t >= 0);
    Spawn();
    gc->DecreaseFuel(5);
    StartRunning();
    Run(0.5);
    const int d = gc->characterScore() - 5;
    EXPECT_EQ(d > 0 ? 1 : (d < 0 ? -1 : 0), GetParam().change) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(Walls, ContactTest,
                         ::testing::Values(ContactCase{"neutral", {3}, 0}, ContactCase{"no wall component", {-1}, 0},
                                           ContactCase{"own and other at once", {1, 0}, 1}, ContactCase{"other", {2}, -1}));

// The wall under the runner changes its component in the middle of a contact: the fuel
// follows the wall that is there now, and none once it is gone.
TEST_F(StageTest, AWallReplacedDuringTheContactCountsAsTheNewOne) {
    engine::GameObject& plate = Plate(-10.0f, 400.0f, 0);
    Spawn();
    gc->DecreaseFuel(5);
    StartRunning();
    Run(0.5);
    const int gained = gc->characterScore();
    EXPECT_GT(gained, 5);
    engine.Destroy(*plate.GetComponent<game::Wall>());
    auto& other = plate.AddComponent<game::Wall>();
    other.UpdateWallType(2, true);
    Run(2.0);
    EXPECT_LT(gc->characterScore(), gained);
    engine.Destroy(other);
    Run(1.0);  // a drain already counted still comes due
    const int left = gc->characterScore();
    Run(2.0);
    EXPECT_EQ(gc->characterScore(), left);
}

TEST_F(StageTest, GaugesShowTwoTanks) {
    Spawn();
    struct Case {
        int fuel;
        float g0, g1;
    } cases[] = {{0, 0, 0}, {20, 0.5f, 0}, {40, 1, 0}, {41, 1, 1.0f / 40.0f}, {79, 1, 39.0f / 40.0f}, {80, 1, 1}, {120, 1, 1}};
    for (const Case& c : cases) {
        gc->DecreaseFuel(c.fuel);
        runner->UpdateFuelGauge();
        EXPECT_FLOAT_EQ(Gauge(0).fillAmount(), c.g0) << c.fuel;
        EXPECT_FLOAT_EQ(Gauge(1).fillAmount(), c.g1) << c.fuel;
    }
}

TEST_F(StageTest, PadsRecolourTheModelPartsAndGauges) {
    Plate(-10.0f, 400.0f, 0);
    engine::GameObject& pad = engine.Instantiate(game::prefabs::ColorChangerPad(), {0.0f, 0.0f, 10.0f}, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    pad.GetComponentInChildren<game::ColorChanger>()->SetNewColorChanger(2, 8.0f);
    Spawn();
    StartRunning();
    Run(1.0);
    EXPECT_EQ(gc->characterColor(), 2);
    glm::vec4 tint;
    const engine::MaterialPropertyBlock* block = runner->currentRenderer->propertyBlock(0);
    ASSERT_NE(block, nullptr);
    ASSERT_TRUE(block->GetColor("Replace_Color", tint));
    EXPECT_EQ(tint, glm::vec4(0.0f, 1.0f, 0.0f, 1.0f));
    EXPECT_EQ(Gauge(0).color(), glm::vec4(0.0f, 1.0f, 0.0f, 1.0f));
    const game::CharacterColorUpdater& parts = *runner->colorComp;
    for (std::size_t i = 0; i < parts.greenObjects.size(); ++i) {
        EXPECT_TRUE(parts.greenObjects[i]->activeSelf());
        EXPECT_FALSE(parts.blueObjects[i]->activeSelf());
    }
    // An unknown index: the override and gauges stay, the parts fall back to blue, one error.
    runner->SwapMaterialColor(3);
    EXPECT_EQ(engine::log::Count(Level::Error, "Color not found"), 1);
    EXPECT_EQ(Gauge(0).color(), glm::vec4(0.0f, 1.0f, 0.0f, 1.0f));
    ASSERT_TRUE(runner->currentRenderer->propertyBlock(0)->GetColor("Replace_Color", tint));
    EXPECT_EQ(tint, glm::vec4(0.0f, 1.0f, 0.0f, 1.0f));
    EXPECT_TRUE(parts.blueObjects[0]->activeSelf());
}

// "My colour" and "that wall's colour" must match by eye: for every colour of the table, the
// runner's override, its gauges and the in-round display are shown in the colour's tone, its
// colour parts, walls and pads are drawn in it, and neutral walls in the neutral tone.
TEST_F(StageTest, EveryColourLooksTheSameOnTheRunnerTheDisplayWallsAndPads) {
    game::looks::Apply(engine);
    const engine::RenderSettings& shown = engine.renderSettings();
    Spawn();
    const game::MenuGameplay& hud = *gc->menuComp->guiGameplayComp;
    ASSERT_FALSE(hud.fuelColors.empty());
    engine::GameObject& piece = engine.Instantiate(game::prefabs::WallPieces()[0], {0.0f, 0.0f, 0.0f}, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    game::Wall& wall = *piece.GetComponent<game::Wall>();
    engine::GameObject& padObject = engine.Instantiate(game::prefabs::ColorChangerPad(), {0.0f, 0.0f, 50.0f}, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    game::ColorChanger& pad = *padObject.GetComponentInChildren<game::ColorChanger>();
    for (int c = 0; c < game::kColorCount; ++c) {
        const game::ColorEntry& entry = game::kColors[c];
        gc->UpdateCharacterColor(c);
        runner->SwapMaterialColor(c);
        glm::vec4 tint;
        ASSERT_TRUE(runner->currentRenderer->propertyBlock(0)->GetColor("Replace_Color", tint));
        EXPECT_EQ(shown.ShadeColor(tint), entry.tone) << entry.name;
        EXPECT_EQ(shown.ShadeColor(Gauge(0).color()), entry.tone) << entry.name;
        for (const auto& image : hud.fuelColors) EXPECT_EQ(shown.ShadeColor(image->color()), entry.tone) << entry.name;
        for (const auto& part : *runner->colorComp->PartsByColor()[static_cast<std::size_t>(c)]) {
            EXPECT_TRUE(part->activeSelf()) << entry.name;
            EXPECT_EQ(part->GetComponent<engine::MeshRenderer>()->material()->color, entry.tone) << entry.name;
        }
        wall.UpdateWallType(c, true);
        EXPECT_EQ(wall.meshes[0]->material()->color, entry.tone) << entry.name;
        pad.SetNewColorChanger(c, 1.0f);
        EXPECT_EQ(pad.planeRenderer->material()->color, game::looks::Glow(entry.tone)) << entry.name;
    }
    wall.UpdateWallType(game::kWallNeutral, true);
    EXPECT_EQ(wall.meshes[0]->material()->color, game::kNeutral.tone);
}

TEST_F(StageTest, TheChosenModelHandsItsStateMachineToTheRunner) {
    Spawn();
    ASSERT_EQ(runner->characters.size(), 3u);
    EXPECT_TRUE(runner->characters[0]->activeSelf());
    EXPECT_FALSE(runner->characters[1]->activeSelf());
    EXPECT_EQ(runner->animComp.get(), runner->characters[0]->GetComponent<engine::Animator>());
    EXPECT_EQ(runner->colorComp.get(), runner->characters[0]->GetComponent<game::CharacterColorUpdater>());
    // The models differ, and each has the state machine the runner drives.
    for (const auto& model : runner->characters) {
        const engine::AnimatorController* c = model->GetComponent<engine::Animator>()->controller();
        for (const char* p : {"move", "air", "celebrate", "gravity"}) EXPECT_GE(c->FindParameter(p), 0) << p;
    }
}

TEST_F(StageTest, LosingAndTeardown) {
    Plate(-10.0f, 5.0f, 0);  // then nothing: a gap
    Spawn();
    StartRunning();
    // Frame by frame, as Run would: the frame the fall is called, the height just before
    // and at it, and the frame the game-over screen shows.
    int frame = 0, overAt = -1, screenAt = -1;
    float yBeforeOver = 0.0f, yAtOver = 0.0f;
    auto watch = [&](double seconds) {
        for (int n = static_cast<int>(seconds / kDt + 0.5); n > 0; --n) {
            const float before = runnerObject->transform().position().y;
            engine.Step(kDt);
            ++frame;
            if (overAt < 0 && gc->gameOver()) {
                overAt = frame;
                yBeforeOver = before;
                yAtOver = runnerObject->transform().position().y;
            }
            if (screenAt < 0 && gc->menuComp->ActiveScreen() == "MenuGameOver") screenAt = frame;
        }
    };
    watch(2.0);
    EXPECT_TRUE(gc->gameOver());
    EXPECT_EQ(engine::analytics::Sent().size(), 2u);  // start and one fail
    EXPECT_EQ(game::CameraController::instance->target(), nullptr);
    const float y = runnerObject->transform().position().y;
    watch(1.0);
    EXPECT_NEAR(runnerObject->transform().position().y, y - 5.0f, 0.05f);
    EXPECT_FALSE(runner->active);
    // The game-over screen came 2.5 s after the fall.
    watch(1.0);
    EXPECT_EQ(gc->menuComp->ActiveScreen(), "MenuGameOver");
    // The fall is called in the first frame below height -1, and the screen follows 2.5 s
    // (150 frames) later, within the frame the delayed call rounds to.
    ASSERT_GE(overAt, 0);
    EXPECT_GE(yBeforeOver, -1.0f);
    EXPECT_LT(yAtOver, -1.0f);
    ASSERT_GE(screenAt, 0);
    EXPECT_NEAR((screenAt - overAt) * kDt, 2.5f, 1.5f * kDt) << screenAt - overAt << " frames";
    // Losing the controller first, then the runner, is fine.
    engine.Destroy(gc->gameObject());
    runnerObject->SetActive(false);
    engine.Step(kDt);
}

TEST_F(StageTest, AFallShakesTheCamera) {
    GameData::screenShake = 10;
    Plate(-10.0f, 5.0f, 0);
    Spawn();
    StartRunning();
    for (int i = 0; i < 300 && !gc->gameOver(); ++i) engine.Step(kDt);
    ASSERT_TRUE(gc->gameOver());
    game::CameraController& cam = *game::CameraController::instance;
    EXPECT_GT(cam.screenShakeTimer(), 0.0f);
    // Without a target the camera would only glide back along the tunnel; the shake jolts it sideways.
    const float x = cam.transform().position().x;
    engine.Step(kDt);
    EXPECT_GT(std::abs(cam.transform().position().x - x), 1e-3f);
    Run(1.0);
    EXPECT_EQ(cam.screenShakeTimer(), 0.0f);
}

TEST_F(StageTest, AJumpStretchesTheModelAndTheLandingSquashesIt) {
    Plate(-10.0f, 200.0f, 0);
    Spawn();
    StartRunning();
    const engine::Transform& model = runner->characters[0]->transform();
    Run(0.3);
    EXPECT_EQ(model.localScale(), glm::vec3(1.0f));
    pointer.Tap();
    EXPECT_GT(model.localScale().y, 1.2f);  // take-off
    Run(0.5);
    ASSERT_TRUE(runner->inAir);
    EXPECT_GT(model.localScale().y, 1.0f);  // the air pose
    float lowest = 2.0f;
    for (int i = 0; i < 60; ++i) {
        engine.Step(kDt);
        lowest = std::min(lowest, model.localScale().y);
    }
    EXPECT_FALSE(runner->inAir);
    EXPECT_LT(lowest, 0.75f);  // the landing
    EXPECT_EQ(model.localScale(), glm::vec3(1.0f));  // and back
    // The pose is the model's only: the runner itself keeps its size.
    EXPECT_EQ(runnerObject->transform().localScale(), glm::vec3(1.0f));
}

TEST_F(StageTest, AFingerHeldFromTheFirstTenthSteersFromWhereItIs) {
    Plate(-10.0f, 200.0f, 0);
    Spawn();
    gc->StartGame();
    pointer.Press(400.0f);  // before the runner listens, then held still
    for (int i = 0; i < 30; ++i) pointer.HoldAt(400.0f);
    ASSERT_TRUE(runner->active);
    EXPECT_NEAR(YawOf(runner->rotationDirection), 0.0f, 1e-4f);
    pointer.HoldAt(450.0f);  // the drag counts from there
    EXPECT_NEAR(YawOf(runner->rotationDirection), 10.0f, 1e-3f);
}

// ---------------------------------------------------------------- in the level scene

class LevelRunTest : public testing_support::GameTest {
protected:
    void Load(int level, game::LevelMode mode = game::LevelMode::Generator) {
        LoadLevelScene(level, mode, 2);
        lc = LevelController::instance.get();
        gc = GameController::instance.get();
        runnerObject = engine.FindObject("Player");
        runner = runnerObject->GetComponent<PlayerController>();
    }
    void StartRunning() {
        gc->StartGame();
        Run(0.12);
    }
    LevelController* lc = nullptr;
    GameController* gc = nullptr;
    engine::GameObject* runnerObject = nullptr;
    PlayerController* runner = nullptr;
};

TEST_F(LevelRunTest, ProbesTurnTheTunnelByThePivotsSide) {
    Load(0);
    StartRunning();
    // Next to the left wall but at the pivot's x: no turn; left of it: a left turn.
    lc->rotateController->SetPosition({-7.2f, 1.0f, 0.0f});
    runnerObject->transform().SetPosition({-7.2f, 0.0f, runnerObject->transform().position().z});
    engine.Step(kDt);
    EXPECT_TRUE(lc->canRotateLevel());
    // Steering left, as a player does when heading for that wall.
    PointerFrames pointer(engine);
    pointer.Press(270.0f);
    runnerObject->transform().SetPosition({-7.3f, 0.0f, runnerObject->transform().position().z});
    pointer.HoldAt(120.0f);
    EXPECT_FALSE(lc->canRotateLevel());
    EXPECT_GT(lc->rotateTween()->GetValue(1.0f), lc->rotateTween()->GetValue(0.0f));  // a left turn rolls +90

    // While it turns the vertical speed is held at 0: the runner never falls (the wall
    // turning under it may lift it a little).
    float y = runnerObject->transform().position().y;
    for (int i = 0; i < 60 && !lc->canRotateLevel(); ++i) {
        EXPECT_EQ(runner->ySpeed, 0.0f);
        EXPECT_GE(runnerObject->transform().position().y, y - 1e-4f) << i;
        y = runnerObject->transform().position().y;
        pointer.HoldAt(120.0f);
    }
    EXPECT_EQ(lc->turnsCompleted(), 1);
    // After the turn the runner stands on the wall that became the floor: that wall was 0.7
    // from the runner when the turn began, so it ends 0.3 above the old floor.
    Run(0.5);
    EXPECT_FALSE(runner->inAir);
    EXPECT_NEAR(runnerObject->transform().position().y, 0.3f, 0.05f);
}

// Each side wall turns the tunnel only when the runner is on that side of the pivot; a
// wall on the other side, or the runner at the pivot's x, turns nothing.
struct ProbeCase {
    const char* name;
    float runnerX, pivotX;
    int turn;  // +1 left, -1 right, 0 none
};

class ProbeTest : public LevelRunTest, public ::testing::WithParamInterface<ProbeCase> {};

TEST_P(ProbeTest, OnlyTheWallOnTheRunnersSideOfThePivotTurnsTheTunnel) {
    Load(0);
    StartRunning();
    lc->rotateController->SetPosition({GetParam().pivotX, 1.0f, 0.0f});
    runnerObject->transform().SetPosition({GetParam().runnerX, 0.0f, runnerObject->transform().position().z});
    engine.Step(kDt);
    if (GetParam().turn == 0) {
        EXPECT_TRUE(lc->canRotateLevel());
        return;
    }
    ASSERT_FALSE(lc->canRotateLevel());
    const float rolled = lc->rotateTween()->GetValue(1.0f) - lc->rotateTween()->GetValue(0.0f);
    EXPECT_EQ(rolled > 0.0f ? 1 : -1, GetParam().turn);  // a left turn rolls +90
}

INSTANTIATE_TEST_SUITE_P(Sides, ProbeTest,
                         ::testing::Values(ProbeCase{"LeftWallLeftOfThePivot", -7.3f, -7.2f, 1}, ProbeCase{"LeftWallAtThePivot", -7.3f, -7.3f, 0},
                                           ProbeCase{"LeftWallRightOfThePivot", -7.3f, -7.4f, 0},
                                           ProbeCase{"RightWallRightOfThePivot", 7.3f, 7.2f, -1}, ProbeCase{"RightWallAtThePivot", 7.3f, 7.3f, 0},
                                           ProbeCase{"RightWallLeftOfThePivot", 7.3f, 7.4f, 0}, ProbeCase{"MiddleLeftOfThePivot", 0.0f, 5.0f, 0},
                                           ProbeCase{"MiddleRightOfThePivot", 0.0f, -5.0f, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LevelRunTest, ProgressFeedsTheDisplay) {
    Load(0);
    const game::MenuManager& menus = *gc->menuComp;
    gc->StartGame();
    EXPECT_EQ(menus.guiGameplayComp->levelProgress->fillAmount(), 0.0f);
    Run(1.0);
    // The runner's share of the way from its start to the finish, every frame.
    const float start = -26.0f;
    const float share = (runnerObject->transform().position().z - start) / (lc->levelFinishPos.z - start);
    EXPECT_NEAR(menus.guiGameplayComp->levelProgress->fillAmount(), share, 0.01f);
    EXPECT_GT(menus.guiGameplayComp->levelProgress->fillAmount(), 0.0f);
    gc->CallGameComplete(5.0f);
    EXPECT_EQ(menus.guiGameplayComp->levelProgress->fillAmount(), 1.0f);
}

TEST_F(LevelRunTest, APlanetCanBePlacedAheadOfTheRocket) {
    Load(0);
    const glm::vec3 at = lc->GetSpaceship()->transform().position();
    lc->CreatePlanetToCollideWith(at);
    engine::GameObject* planet = engine.FindObject("Planet");
    ASSERT_NE(planet, nullptr);
    EXPECT_EQ(planet->transform().parent(), lc->planetsParent.get());
    EXPECT_NEAR(glm::distance(planet->transform().position(), at + glm::vec3(0.0f, 0.0f, 100.0f)), 0.0f, 1e-3f);
    const game::PlanetController& p = *planet->GetComponent<game::PlanetController>();
    EXPECT_EQ(p.multiplier(), 2);
    EXPECT_FLOAT_EQ(p.colliderComp->radius(), 7.5f);
}

TEST_F(LevelRunTest, NoProbesBelowHeightZero) {
    Load(0);
    StartRunning();
    runnerObject->transform().SetPosition({-7.5f, -0.5f, runnerObject->transform().position().z});
    engine.Step(kDt);
    EXPECT_TRUE(lc->canRotateLevel());
}

TEST_F(LevelRunTest, TwoQuickTurnsRunOneAnimationCheck) {
    Load(0);
    runner->AfterRotate();
    Run(0.2);
    runner->AfterRotate();
    Run(0.25);  // the first check is due and cancels the second's
    EXPECT_FALSE(runner->IsScheduled("CheckAnimationAfterRotation"));
}

TEST_F(LevelRunTest, ArmedSectionsAreInPlaceBeforeTheRunnerArrives) {
    // The placed level: four armed middle sections, an armed closing one and the finish, all
    // full plates. Run at full speed from the start, the runner never leaves the ground.
    Load(0, game::LevelMode::Placed);
    gc->StartGame();
    for (int i = 0; i < 60 * 30 && !gc->bonusSectionActive() && !gc->gameOver(); ++i) {
        engine.Step(kDt);
        ASSERT_FALSE(runner->active && runner->inAir) << "left the ground at z " << runnerObject->transform().position().z;
    }
    EXPECT_TRUE(gc->bonusSectionActive());
}

TEST(ArmingReach, EveryArmingTemplateReachesFarEnoughAhead) {
    // The fly-in takes 0.75 s; at 12.5 units per second the trigger must start at least
    // 9.4 units before the section's first floor.
    testing_support::TempDir dir;
    testing_support::ResetProcessState(dir.path());
    engine::Engine e;
    struct Case {
        engine::Template t;
        float floorStart;
    } cases[] = {{game::prefabs::SectionBlank(), 0.0f},
                 {game::prefabs::SectionSolid(), 0.0f},
                 {game::prefabs::SectionFinish(), 0.0f},
                 {game::prefabs::SectionGrid(), -8.0f},
                 {game::prefabs::SectionGridFinish(), -8.0f}};
    for (const Case& c : cases) {
        engine::GameObject& s = e.Instantiate(c.t, {0.0f, 0.0f, 0.0f}, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
        const engine::BoxCollider* arming = s.GetComponent<game::LevelSection>()->colliderComp.get();
        ASSERT_NE(arming, nullptr) << c.t.name;
        const float nearEdge = arming->centre().z - arming->size().z * 0.5f;
        EXPECT_LE(nearEdge, c.floorStart - 0.75f * 12.5f - 1.0f) << c.t.name;
    }
}

// Puts the runner a little before the finish line and lets the armed sections there fly in
// before the round starts, so it runs into the line.
void PlaceBeforeTheFinish(engine::Engine& e, engine::GameObject& runner) {
    runner.transform().SetPosition({0.0f, 0.0f, LevelController::instance->levelFinishPos.z - 6.0f});
    for (int i = 0; i < 60; ++i) e.Step(kDt);
}

TEST_F(LevelRunTest, AfterTheFinishTheRunnerFliesIntoTheRocket) {
    Load(0);
    PlaceBeforeTheFinish(engine, *runnerObject);
    StartRunning();
    Run(1.0);
    ASSERT_TRUE(gc->bonusSectionActive());
    engine::GameObject* ship = lc->GetSpaceship();
    float last = glm::distance(runnerObject->transform().position(), ship->transform().position());
    for (int i = 0; i < 600 && !runner->isInSpaceship; ++i) {
        engine.Step(kDt);
        const float d = glm::distance(runnerObject->transform().position(), ship->transform().position());
        if (!runner->isInSpaceship) {
            EXPECT_LE(d, last + 1e-3f);
        }
        last = d;
    }
    ASSERT_TRUE(runner->isInSpaceship);
    EXPECT_FALSE(runner->charComp->enabled());
    EXPECT_EQ(runnerObject->transform().parent(), &ship->transform());
    EXPECT_EQ(runnerObject->transform().localPosition(), glm::vec3(0.0f));
    for (const auto& m : runner->characters) EXPECT_FALSE(m->activeSelf());
    EXPECT_EQ(ship->GetComponent<game::SpaceshipController>()->player.get(), runnerObject);
    // The rocket has taken over, and the camera follows it.
    EXPECT_TRUE(ship->GetComponent<game::SpaceshipController>()->active);
    EXPECT_EQ(game::CameraController::instance->cameraType(), GameData::CameraType::bonusSpaceship);
    EXPECT_EQ(game::CameraController::instance->target(), ship);
}

TEST_F(LevelRunTest, CompletionShowsTheModelAndCelebrates) {
    Load(0);
    PlaceBeforeTheFinish(engine, *runnerObject);
    StartRunning();
    Run(4.0);
    ASSERT_TRUE(runner->isInSpaceship);
    gc->CallGameComplete(5.0f);
    EXPECT_TRUE(runner->characters[0]->activeSelf());
    EXPECT_FALSE(runner->active);
    EXPECT_EQ(runner->moveDirection, glm::vec3(0.0f, -5.0f, 0.0f));
    EXPECT_NEAR(std::fabs(YawOf(runnerObject->transform().rotation())), 180.0f, 1e-3f);
    EXPECT_EQ(game::CameraController::instance->cameraType(), GameData::CameraType::levelComplete);
    EXPECT_NE(engine.FindObject("FX Confetti Burst"), nullptr);
    EXPECT_TRUE(runner->animComp->IsTriggerSet("celebrate") || runner->animComp->GetNextStateInfo(0).IsName("Celebrate") ||
                runner->animComp->GetCurrentStateInfo(0).IsName("Celebrate"));
}

}  // namespace
