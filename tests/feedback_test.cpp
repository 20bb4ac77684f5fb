// What a run answers on screen to its events, in the real level scene: a pad's flash and
// burst, a fall's dimming, a turn's streaks, the fuel bar's pulse, and dust that stays on
// its floor through a turn. All of it is made with the level: a run makes no effect of its own.
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "engine/render/render.h"
#include "engine/ui/ui.h"
#include "game/common/Colors.h"
#include "game/common/Rotations.h"
#include "game/common/Tuning.h"
#include "game/flow/GameController.h"
#include "game/flow/GameData.h"
#include "game/flow/MenuGameplay.h"
#include "game/flow/MenuManager.h"
#include "game/level/LevelController.h"
#include "game/presentation/RunFeedback.h"
#include "game/scenes/Scenes.h"
#include "game_fixture.h"

using game::GameController;
using game::GameData;
using game::LevelController;
using game::RunFeedback;
namespace tuning = game::tuning;

namespace {

constexpr float kDt = 1.0f / 60.0f;

class FeedbackTest : public testing_support::GameTest {
protected:
    void Load(int level, game::LevelMode mode) {
        LoadLevelScene(level, mode, 2);
        lc = LevelController::instance.get();
        gc = GameController::instance.get();
        fx = RunFeedback::instance.get();
        ASSERT_NE(fx, nullptr);
    }
    // The effects hanging in the tunnel's frame whose names start with `name`.
    std::vector<engine::GameObject*> InTunnel(const std::string& name) const {
        std::vector<engine::GameObject*> found;
        for (engine::Transform* t : lc->levelSectionsParent->children()) {
            if (t->gameObject().name().rfind(name, 0) == 0) found.push_back(&t->gameObject());
        }
        return found;
    }
    static int ActiveCount(const std::vector<engine::GameObject*>& objects) {
        int n = 0;
        for (const engine::GameObject* o : objects) n += o->activeSelf() ? 1 : 0;
        return n;
    }
    LevelController* lc = nullptr;
    GameController* gc = nullptr;
    RunFeedback* fx = nullptr;
};

TEST_F(FeedbackTest, APadFlashesAndBurstsInItsColourAndAFallDimsTheView) {
    // The third level image, left to run straight: a green pad, then a gap it falls into.
    Load(2, game::LevelMode::Image);
    const auto clouds = InTunnel("FX Cloud");
    const auto bursts = InTunnel("FX Pad Burst");
    EXPECT_FALSE(clouds.empty());
    EXPECT_EQ(ActiveCount(bursts), 0);
    gc->StartGame();
    for (int i = 0; i < 60 * 10 && gc->characterColor() != 2; ++i) engine.Step(kDt);
    ASSERT_EQ(gc->characterColor(), 2) << "no green pad reached";

    const glm::vec4 green = game::kColors[2].tone;
    EXPECT_GT(fx->flashStrength(), 0.9f);
    EXPECT_EQ(glm::vec3(fx->flash->color()), glm::vec3(green));
    ASSERT_EQ(ActiveCount(bursts), 1);
    for (engine::GameObject* b : bursts) {
        if (!b->activeSelf()) continue;
        const auto& colors = b->GetComponent<engine::ParticleEmitter>()->settings.colors;
        ASSERT_FALSE(colors.empty());
        EXPECT_EQ(colors[0], green);
    }
    Run(0.1);
    EXPECT_GT(fx->flash->color().a, 0.1f);  // still plain a tenth of a second on
    for (engine::GameObject* b : bursts) {
        if (b->activeSelf()) {
            EXPECT_GT(b->GetComponent<engine::ParticleEmitter>()->liveCount(), 10u);
        }
    }
    Run(tuning::kPadFlashSeconds);
    EXPECT_EQ(fx->flash->color().a, 0.0f);

    for (int i = 0; i < 60 * 5 && !gc->gameOver(); ++i) engine.Step(kDt);
    ASSERT_TRUE(gc->gameOver()) << "no fall";
    EXPECT_EQ(fx->dim->color().a, 0.0f);  // the frame of the fall itself
    Run(0.1);
    EXPECT_GT(fx->dim->color().a, 0.15f);
    Run(2.0);  // it holds while the runner drops away
    EXPECT_FLOAT_EQ(fx->dim->color().a, tuning::kFallDimOpacity);

    // Every effect of the round came from the pools made with the level.
    EXPECT_EQ(InTunnel("FX Cloud").size(), clouds.size());
    EXPECT_EQ(InTunnel("FX Pad Burst").size(), bursts.size());
}

TEST_F(FeedbackTest, ATurnSweepsStreaksInOnItsOwnSideOnly) {
    Load(0, game::LevelMode::Generator);
    gc->StartGame();
    Run(0.2);
    for (bool left : {true, false}) {
        SCOPED_TRACE(left ? "left" : "right");
        left ? lc->RotateLevelLeft() : lc->RotateLevelRight();
        Run(0.1);
        const auto& shown = left ? fx->streaksLeft : fx->streaksRight;
        const auto& other = left ? fx->streaksRight : fx->streaksLeft;
        ASSERT_FALSE(shown.empty());
        for (const auto& s : shown) {
            EXPECT_GT(s->color().a, 0.3f);
            EXPECT_GT(s->fillAmount(), 0.0f);
        }
        for (const auto& s : other) EXPECT_EQ(s->color().a, 0.0f);
        Run(tuning::kTurnStreakSeconds);
        for (const auto& s : shown) EXPECT_EQ(s->color().a, 0.0f);
    }
}

TEST_F(FeedbackTest, DustTurnsWithTheFloorItRoseFrom) {
    // A cloud left standing in the world had the wall that turned into the floor cut through
    // it: in the tunnel's frame it is carried by the turn (and its particles with it, as
    // they live in its frame).
    Load(0, game::LevelMode::Generator);
    gc->StartGame();
    Run(0.5);
    engine::GameObject* cloud = nullptr;
    for (engine::GameObject* c : InTunnel("FX Cloud")) {
        if (c->activeSelf()) cloud = c;
    }
    ASSERT_NE(cloud, nullptr) << "no dust under the running feet";
    EXPECT_TRUE(cloud->GetComponent<engine::ParticleEmitter>()->settings.localSpace);
    const glm::vec3 before = cloud->transform().position();
    lc->RotateLevelLeft();
    const glm::vec3 pivot = lc->rotateController->position();
    for (int i = 0; i < 60 && !lc->canRotateLevel(); ++i) engine.Step(kDt);
    const glm::vec3 expected = pivot + game::Roll(90.0f) * (before - pivot);
    EXPECT_LT(glm::distance(cloud->transform().position(), expected), 1e-3f);
}

TEST_F(FeedbackTest, TheFuelBarPulsesOnAGainOnly) {
    Load(0, game::LevelMode::Generator);
    // The display without a running round: the fuel changes only as the cases make it.
    gc->menuComp->DisableGUI();
    gc->menuComp->LoadMenuGameplay();
    game::MenuGameplay& hud = *gc->menuComp->guiGameplayComp;
    struct Change {
        const char* name;
        int amount;
        bool pulses;
    };
    const Change changes[] = {{"a gain", 3, true}, {"a drain", -1, false}, {"a gain onto fuel", 1, true}, {"a drain to empty", -100, false}};
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        Run(0.3);  // any earlier pulse is over
        gc->UpdateScore(c.amount);
        Run(0.1);
        if (c.pulses) {
            EXPECT_GT(hud.fuelPulse(), 0.5f);
            EXPECT_GT(hud.fuelSpark->color().a, 0.5f);
            EXPECT_GT(hud.fuelGlow->color().a, 0.2f);
            // The spark lights the fill's end: the fill drawn again over it stops short of
            // that end, and the shine covers the whole fill.
            EXPECT_EQ(hud.fuelSpark->fillAmount(), hud.fuel->fillAmount());
            EXPECT_LT(hud.fuelBeforeSpark->fillAmount(), hud.fuel->fillAmount());
            EXPECT_GT(hud.fuelBeforeSpark->fillAmount(), hud.fuel->fillAmount() - 0.1f);
            EXPECT_EQ(hud.fuelBeforeSpark->color(), hud.fuel->color());
            EXPECT_EQ(hud.fuelShine->fillAmount(), hud.fuel->fillAmount());
        } else {
            EXPECT_EQ(hud.fuelPulse(), 0.0f);
            EXPECT_EQ(hud.fuelGlow->color().a, 0.0f);
        }
        Run(tuning::kFuelPulseSeconds);
        EXPECT_EQ(hud.fuelPulse(), 0.0f);
    }
    // The display shown again over a full tank is no gain.
    gc->UpdateScore(10);
    Run(0.3);
    gc->menuComp->menuGameplay->SetActive(false);
    gc->menuComp->LoadMenuGameplay();
    engine.Step(kDt);
    EXPECT_EQ(hud.fuelPulse(), 0.0f);
}

}  // namespace
