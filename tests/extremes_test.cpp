// Frames of no time and of a whole second at every phase of a round the autopilot plays:
// nothing becomes NaN or infinite, the runner stays inside the tunnel, and the round still
// ends.
#include <cmath>
#include <string>

#include <glm/gtc/quaternion.hpp>

#include "game/GameApp.h"
#include "game/flow/GameController.h"
#include "game/flow/GameData.h"
#include "game/level/LevelController.h"
#include "game/player/PlayerController.h"
#include "game/player/SpaceshipController.h"
#include "game/presentation/CameraController.h"
#include "game/scenes/Scenes.h"
#include "game_fixture.h"
#include "tools/autopilot/Autopilot.h"

namespace {

// Plays a full autopilot round for each phase case and, the first time that phase's condition
// holds, swaps one normal step for a frame of 0 s followed by one of 1 s. The setup boots the app,
// waits for the level scene and presses start, after which the autopilot feeds input ahead of each
// pass. Runner, ship, camera and render scale are checked for finite values after each pass, so
// bad values that appear later are caught too.
bool Finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(glm::quat q) { return std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z); }

enum class Phase { Running, MidTurn, Boarding, Flight, Completion };

struct Case {
    Phase phase;
    const char* name;
};

class ExtremeFrames : public testing_support::GameTest, public ::testing::WithParamInterface<Case> {};

TEST_P(ExtremeFrames, NothingBreaksAndTheRoundStillEnds) {
    // The wall-run image level: the autopilot turns the tunnel there.
    game::SceneSettings settings;
    settings.levelMode = game::LevelMode::Image;
    game::GameApp app(engine, settings);
    app.Boot();
    tools::EngineInput feed(engine);
    tools::Autopilot bot(engine, feed);
    const float dt = 1.0f / 60.0f;
    bool levelSet = false;
    for (int i = 0; i < 600 && engine.activeSceneName() != game::kSceneLevel; ++i) {
        app.Frame(dt);
        if (!levelSet && !game::GameData::init) {
            game::GameData::level = 4;  // once the save is loaded, before the level is built
            levelSet = true;
        }
    }
    app.Frame(dt);
    // Stops here if 600 frames did not reach the level, because the controller instances are
    // dereferenced next.
    ASSERT_EQ(engine.activeSceneName(), game::kSceneLevel);
    game::GameController& gc = *game::GameController::instance;
    game::LevelController& level = *game::LevelController::instance;
    engine::GameObject& runner = level.player->gameObject();
    const game::PlayerController& player = *runner.GetComponent<game::PlayerController>();
    const game::SpaceshipController& ship = *level.spaceship->GetComponent<game::SpaceshipController>();
    // The press is only queued; the frame that follows carries it out.
    engine.input().QueueUiAction({engine::NamedUiAction::Kind::Press, "ButtonStart", 0, {}});
    app.Frame(dt);

    auto reached = [&] {
        switch (GetParam().phase) {
            case Phase::Running: return player.active && engine.clock().time() > 5.0;
            case Phase::MidTurn: return !level.canRotateLevel();
            case Phase::Boarding: return gc.bonusSectionActive() && !player.isInSpaceship;
            case Phase::Flight: return ship.active && ship.flySpeed > 0.0f;
            // gameOver() is also true after a loss, so this case asks just for the round's end.
            case Phase::Completion: return gc.gameOver();
        }
        return false;
    };
    bool injected = false;
    // At most 9000 passes, 150 s at 60 frames a second. The injected flag is needed for
    // Completion: its condition becomes true when the round ends, so stopping on gameOver() alone
    // would leave before the odd frames ran.
    for (int i = 0; i < 60 * 150 && !(gc.gameOver() && injected); ++i) {
        bot.BeforeFrame(dt);
        if (!injected && reached()) {
            injected = true;
            app.Frame(0.0f);  // no time at all, then a whole second
            app.Frame(1.0f);
            // The tunnel's own point is turned into world space, so the limit follows the tunnel:
            // with cx at 0 the runner's x must lie from -8 to 8. The limit is not applied in the
            // ship.
            const float cx = level.levelSectionsParent->TransformPoint({0.0f, 8.0f, 0.0f}).x;
            if (!player.isInSpaceship) {
                EXPECT_LE(std::fabs(runner.transform().position().x - cx), 8.0f) << "the runner left the tunnel sideways";
            }
        } else {
            app.Frame(dt);
        }
        // The asserts stop at the first bad value and print the pass number. In the injected pass
        // they run after both odd frames.
        ASSERT_TRUE(Finite(runner.transform().position())) << i;
        ASSERT_TRUE(Finite(runner.transform().rotation())) << i;
        ASSERT_TRUE(Finite(level.spaceship->transform().position())) << i;
        ASSERT_TRUE(Finite(game::CameraController::instance->transform().position())) << i;
        ASSERT_TRUE(std::isfinite(game::CameraController::instance->GetCamera()->fieldOfView)) << i;
        ASSERT_TRUE(std::isfinite(engine.renderSettings().renderScale)) << i;
    }
    EXPECT_TRUE(injected) << "the phase never came";
    EXPECT_TRUE(gc.gameOver()) << "the round did not end";
}

INSTANTIATE_TEST_SUITE_P(
    Phases, ExtremeFrames,
    ::testing::Values(Case{Phase::Running, "Running"}, Case{Phase::MidTurn, "MidTurn"}, Case{Phase::Boarding, "Boarding"},
                      Case{Phase::Flight, "Flight"}, Case{Phase::Completion, "Completion"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
