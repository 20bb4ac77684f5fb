// The bonus flight: boarding, the burn, boosts at rings, the speed's decay, steering and
// the position limit, coasting and completion with the multiplied score; rings count
// once and pulse; planets and their multiplier; the floating effect.
#include <cmath>
#include <vector>

#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "engine/ui/ui.h"
#include "game/flow/GameController.h"
#include "game/flow/GameData.h"
#include "game/flow/MenuGameplay.h"
#include "game/flow/MenuManager.h"
#include "game/level/LevelController.h"
#include "game/player/MultiplierFX.h"
#include "game/player/PlanetController.h"
#include "game/player/PlayerController.h"
#include "game/player/RingController.h"
#include "game/player/SpaceshipController.h"
#include "game/presentation/CameraController.h"
#include "game/scenes/BonusPrefabs.h"
#include "game/scenes/FlowPrefabs.h"
#include "game/scenes/PlayerPrefabs.h"
#include "game_fixture.h"

using game::GameController;
using game::GameData;
using game::SpaceshipController;

namespace {

constexpr float kDt = 1.0f / 60.0f;
const glm::quat kNone(1.0f, 0.0f, 0.0f, 0.0f);

// A rocket in open space with a passenger stand-in, the round in its bonus section.
class FlightTest : public testing_support::GameTest {
protected:
    void SetUp() override {
        game::prefabs::BuildTweenManager(engine);
        game::prefabs::BuildGameController(engine);
        game::prefabs::BuildCameraRig(engine);
        gc = GameController::instance.get();
        ship = &engine.Instantiate(game::prefabs::Spaceship(), {0.0f, 0.0f, 0.0f}, kNone);
        rocket = ship->GetComponent<SpaceshipController>();
        passenger = &engine.CreateObject("Passenger");
        engine.Step(kDt);
        gc->StartGame();
        gc->StartBonusSection();
    }
    void Board(int fuel) {
        gc->DecreaseFuel(fuel);
        rocket->ActivateSpaceship(passenger);
    }
    engine::GameObject& RingAt(glm::vec3 at, bool initialised = true) {
        engine::GameObject& r = engine.Instantiate(game::prefabs::Ring(), at, kNone);
        if (initialised) r.GetComponent<game::RingController>()->InitializeRing();
        return r;
    }
    glm::vec3 Pos() const { return ship->transform().position(); }

    GameController* gc = nullptr;
    engine::GameObject* ship = nullptr;
    SpaceshipController* rocket = nullptr;
    engine::GameObject* passenger = nullptr;
};

TEST_F(FlightTest, ParkedUntilBoarded) {
    Run(0.5);
    EXPECT_FALSE(rocket->active);
    EXPECT_EQ(Pos(), glm::vec3(0.0f));
    EXPECT_FALSE(rocket->rocketExhaustFX->activeSelf());
    Board(10);
    EXPECT_TRUE(rocket->active);
    EXPECT_TRUE(rocket->rocketExhaustFX->activeSelf());
    EXPECT_EQ(game::CameraController::instance->cameraType(), GameData::CameraType::bonusSpaceship);
    EXPECT_EQ(game::CameraController::instance->target(), ship);
}

TEST_F(FlightTest, BurnsEightUnitsASecondThenCoastsAndCompletes) {
    Board(80);
    int over = 0;
    int scoreSeen = -1;
    gc->UpdateScore(0);
    gc->onGameComplete.Add([&] {
        ++over;
        scoreSeen = gc->levelScore();
    });
    // The first unit goes on the first powered frame.
    engine.Step(kDt);
    EXPECT_EQ(gc->characterScore(), 79);
    double t = kDt;
    while (gc->characterScore() > 0 && t < 20.0) {
        engine.Step(kDt);
        t += kDt;
    }
    EXPECT_GE(t, 9.875 - 1e-6);  // 79 intervals after the first
    EXPECT_LE(t, 9.875 + 80 * kDt);
    EXPECT_FALSE(rocket->runOutFuel);
    engine.Step(kDt);
    EXPECT_TRUE(rocket->runOutFuel);  // coasting starts on the next frame
    EXPECT_FALSE(rocket->rocketExhaustFX->GetComponent<engine::ParticleEmitter>()->looping());
    // From 50 at 20 per second: about 2.5 s to a stop.
    double coast = 0.0;
    while (rocket->active && coast < 5.0) {
        engine.Step(kDt);
        coast += kDt;
    }
    EXPECT_NEAR(coast, 2.5, 0.05);
    EXPECT_EQ(over, 1);
    EXPECT_EQ(scoreSeen, gc->levelScore());  // no ring: a multiplier of 1
    EXPECT_EQ(rocket->flySpeed, 0.0f);
    EXPECT_EQ(ship->transform().rotation(), kNone);
    // The passenger sits at the seat, facing back.
    EXPECT_NEAR(glm::distance(passenger->transform().position(), rocket->playerCelebratePos->position()), 0.0f, 1e-4f);
}

TEST_F(FlightTest, BoardingEmptyNeitherSteersNorBurnsAndCompletesWithOne) {
    gc->UpdateScore(5);  // score 5, then the fuel runs out
    gc->DecreaseFuel(0);
    rocket->ActivateSpaceship(passenger);
    engine.input().PointerDown({270, 480});
    engine.Step(kDt);
    engine.input().PointerMove({500, 700});
    Run(3.0);
    EXPECT_FALSE(rocket->active);
    EXPECT_EQ(rocket->ringsCollected, 1);
    EXPECT_EQ(gc->levelScore(), 5);
    EXPECT_NEAR(ship->transform().position().x, 0.0f, 1e-4f);  // never steered
}

TEST_F(FlightTest, RingsBoostCountOnceAndMultiply) {
    RingAt({0.0f, 1.5f, 40.0f});
    RingAt({0.0f, 1.5f, 90.0f});
    engine::GameObject& unset = RingAt({0.0f, 1.5f, 150.0f}, false);
    gc->UpdateScore(10);
    Board(200);
    std::vector<float> speeds;
    for (int i = 0; i < 240; ++i) {
        engine.Step(kDt);
        speeds.push_back(rocket->flySpeed);
    }
    EXPECT_EQ(rocket->ringsCollected, 3);  // 1 + two rings; the uninitialised one never counts
    EXPECT_FALSE(unset.GetComponent<game::RingController>()->active());
    // Each ring puts the speed back to 75 (this frame's decay already taken off); in the
    // second or so between them it decays by 15 per second, to about 60.
    std::vector<std::size_t> boosts;
    for (std::size_t i = 1; i < speeds.size(); ++i) {
        if (speeds[i] > speeds[i - 1] + 1.0f) boosts.push_back(i);
    }
    ASSERT_EQ(boosts.size(), 2u);
    EXPECT_NEAR(speeds[boosts[0]], 75.0f - 15.0f * kDt, 1e-3f);
    EXPECT_NEAR(speeds[boosts[1]], 75.0f - 15.0f * kDt, 1e-3f);
    const float before = speeds[boosts[1] - 1];
    EXPECT_NEAR(before, 75.0f - 15.0f * static_cast<float>(boosts[1] - boosts[0]) * kDt, 0.1f);
    EXPECT_GT(before, 55.0f);
    EXPECT_NE(engine.FindObject("FX Multiplier"), nullptr);
    // Burn it all: the score is multiplied by 3 after the complete event.
    int scoreSeen = -1;
    gc->onGameComplete.Add([&] { scoreSeen = gc->levelScore(); });
    gc->DecreaseFuel(1);
    Run(4.0);
    EXPECT_FALSE(rocket->active);
    EXPECT_EQ(gc->levelScore(), 30);
    EXPECT_EQ(scoreSeen, 10);
}

TEST_F(FlightTest, RingsTouchedWhileCoastingDoNotCount) {
    RingAt({0.0f, 1.5f, 30.0f});
    Board(0);
    Run(2.0);
    EXPECT_EQ(rocket->ringsCollected, 1);
}

TEST_F(FlightTest, SteeringFollowsTheFingerWithinItsLimits) {
    Board(400);
    engine.input().PointerDown({270, 480});
    engine.Step(kDt);
    struct Case {
        glm::vec2 to;
        float pitch, yaw;
    } cases[] = {{{370, 480}, 0, 20}, {{270, 430}, 10, 0}, {{500, 900}, -30, 30}, {{-200, 100}, 30, -30}};
    for (const Case& c : cases) {
        engine.input().PointerMove(c.to);
        engine.Step(kDt);
        const glm::vec3 f = rocket->rotationDirection * glm::vec3(0.0f, 0.0f, 1.0f);
        EXPECT_NEAR(glm::degrees(std::atan2(f.x, f.z)), c.yaw, 1e-3f);
        EXPECT_NEAR(glm::degrees(std::asin(-f.y)), c.pitch, 1e-3f);  // positive pitch: nose down
    }
    // Held against the limit: x and y stay at 17.5 while z goes on.
    engine.input().PointerMove({500, 900});  // up and right
    Run(3.0);
    EXPECT_FLOAT_EQ(ship->transform().localPosition().x, 17.5f);
    EXPECT_FLOAT_EQ(ship->transform().localPosition().y, 17.5f);
    const float z = ship->transform().localPosition().z;
    engine.Step(kDt);
    EXPECT_GT(ship->transform().localPosition().z, z);
    // Release: level flight again.
    engine.input().PointerUp({500, 900});
    engine.Step(kDt);
    EXPECT_EQ(rocket->rotationDirection, kNone);
}

TEST_F(FlightTest, AFingerHeldThroughTheBoardingSteersFromWhereItIs) {
    engine.input().PointerDown({540, 960});
    engine.Step(kDt);  // pressed before the rocket listens
    Board(400);
    Run(1.0);  // held still
    EXPECT_EQ(rocket->rotationDirection, kNone);
    EXPECT_NEAR(ship->transform().localPosition().x, 0.0f, 1e-3f);
    EXPECT_NEAR(ship->transform().localPosition().y, 0.0f, 1e-3f);
    engine.input().PointerMove({640, 960});
    engine.Step(kDt);
    const glm::vec3 f = rocket->rotationDirection * glm::vec3(0.0f, 0.0f, 1.0f);
    EXPECT_NEAR(glm::degrees(std::atan2(f.x, f.z)), 20.0f, 1e-3f);
}

TEST_F(FlightTest, APlanetEndsTheFlightWithItsMultiplier) {
    engine::GameObject& p = engine.Instantiate(game::prefabs::Planet(), {0.0f, 1.5f, 60.0f}, kNone);
    game::PlanetController& planet = *p.GetComponent<game::PlanetController>();
    planet.InitializePlanet(4, 15.0f);
    gc->UpdateScore(7);
    Board(500);
    Run(2.0);
    EXPECT_FALSE(rocket->active);
    EXPECT_EQ(gc->levelScore(), 28);
    EXPECT_TRUE(gc->gameOver());
}

// A ring counts where it is drawn: the rocket's volume reaching the drawn rim counts, one
// passing just outside it does not. A counted ring answers: it flashes and throws sparks,
// then takes its own look back; the display beside the score follows the multiplier.
TEST_F(FlightTest, ARingCountsWhereItIsDrawnAndAnswersThePass) {
    const float reach = ship->GetComponent<engine::SphereCollider>()->radius();
    engine::GameObject& probe = RingAt({0.0f, 0.0f, -500.0f}, false);
    const float drawn = probe.GetComponentInChildren<engine::MeshRenderer>()->size.x * 0.5f;
    EXPECT_FLOAT_EQ(probe.GetComponent<engine::SphereCollider>()->radius(), drawn);
    // The rocket flies straight along z, its volume centred 1.5 above its origin.
    engine::GameObject& grazed = RingAt({drawn + reach - 0.2f, 1.5f, 40.0f});
    engine::GameObject& missed = RingAt({-(drawn + reach + 0.2f), 1.5f, 90.0f});
    game::RingController& hit = *grazed.GetComponent<game::RingController>();
    const engine::MaterialRef look = hit.meshRenderer->material();
    game::MenuGameplay& hud = *gc->menuComp->guiGameplayComp;
    EXPECT_EQ(hud.multiplierGroup->opacity(), 0.0f);
    Board(500);
    EXPECT_EQ(hud.multiplierGroup->opacity(), 1.0f);
    EXPECT_EQ(hud.multiplierText->text(), "x1");
    EXPECT_EQ(hit.sparks->liveCount(), 0u);
    while (hit.active() && Pos().z < 60.0f) engine.Step(kDt);
    EXPECT_FALSE(hit.active());
    EXPECT_EQ(hud.multiplierText->text(), "x2");
    EXPECT_EQ(hit.meshRenderer->material(), hit.flashMaterial);
    EXPECT_GT(hit.sparks->liveCount(), 0u);
    Run(0.6);
    EXPECT_EQ(hit.meshRenderer->material(), look);
    Run(1.0);  // past the second ring's z
    EXPECT_TRUE(missed.GetComponent<game::RingController>()->active());
    EXPECT_EQ(missed.GetComponent<game::RingController>()->sparks->liveCount(), 0u);
    EXPECT_EQ(rocket->ringsCollected, 2);
    EXPECT_EQ(hud.multiplierText->text(), "x2");
    // The next round's display opens without it.
    gc->menuComp->DisableGUI();
    gc->menuComp->LoadMenuGameplay();
    EXPECT_EQ(hud.multiplierGroup->opacity(), 0.0f);
}

TEST(PlanetSetUp, SizeLabelAndLook) {
    testing_support::TempDir dir;
    testing_support::ResetProcessState(dir.path());
    engine::Engine e;
    engine::GameObject& p = e.Instantiate(game::prefabs::Planet(), {0.0f, 0.0f, 0.0f}, kNone);
    game::PlanetController& planet = *p.GetComponent<game::PlanetController>();
    EXPECT_EQ(planet.multiplier(), 0);
    for (auto [m, label] : {std::pair{2, "2x"}, {10, "10x"}}) {
        planet.InitializePlanet(m, 15.0f);
        EXPECT_EQ(planet.multiplier(), m);
        EXPECT_EQ(planet.multiplierText->text(), label);
    }
    EXPECT_FLOAT_EQ(planet.colliderComp->radius(), 7.5f);
    EXPECT_EQ(planet.planetMesh->localScale(), glm::vec3(15.0f));
    EXPECT_EQ(planet.canvasTransform->localPosition(), glm::vec3(0.0f, 0.0f, -7.5f));
    EXPECT_NE(planet.rendererComp->material(), nullptr);
}

class RingTest : public testing_support::GameTest {};

TEST_F(RingTest, OnePulseOnly) {
    game::prefabs::BuildTweenManager(engine);
    engine::GameObject& r = engine.Instantiate(game::prefabs::Ring(), {0.0f, 0.0f, 0.0f}, kNone);
    game::RingController& ring = *r.GetComponent<game::RingController>();
    ring.RingFX();  // not counting yet: nothing
    engine.Step(kDt);
    EXPECT_EQ(ring.mesh->localScale(), glm::vec3(1.0f));
    ring.InitializeRing();
    ring.RingFX();
    ring.RingFX();
    // Halfway up a later pass changes nothing: a second pulse would start again from 1.
    Run(0.25);
    EXPECT_NEAR(ring.mesh->localScale().x, 1.25f, 0.02f);
    ring.RingFX();
    Run(0.25);
    EXPECT_NEAR(ring.mesh->localScale().x, 1.5f, 0.02f);
    Run(0.5);  // the hold
    EXPECT_NEAR(ring.mesh->localScale().x, 1.5f, 0.02f);
    // Back down to 1 over 0.75 s: halfway there after 0.375 s.
    Run(0.375);
    EXPECT_NEAR(ring.mesh->localScale().x, 1.25f, 0.02f);
    Frames(48 - 23);  // the rest of 0.8 s
    EXPECT_NEAR(ring.mesh->localScale().x, 1.0f, 1e-4f);
    EXPECT_TRUE(r.activeSelf());
    ring.RingFX();  // counted once: no pulse after it either
    Run(0.5);
    EXPECT_EQ(ring.mesh->localScale(), glm::vec3(1.0f));
}

TEST_F(RingTest, TheFloatingEffectRisesForThreeSeconds) {
    engine::GameObject& fx = engine.Instantiate(game::prefabs::MultiplierFx(), {0.0f, 0.0f, 0.0f}, kNone);
    engine::Ref<engine::GameObject> ref(fx);
    Run(2.95);
    ASSERT_TRUE(ref);
    EXPECT_NEAR(fx.transform().position().y, 25.0f * 2.95f, 0.6f);
    Run(0.1);
    EXPECT_FALSE(ref);
}

}  // namespace
