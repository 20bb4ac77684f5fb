// The camera rig: the four framings, the glide, aiming, the field-of-view effect and the shake.
#include <cmath>
#include <vector>

#include "engine/render/render.h"
#include "game/flow/GameData.h"
#include "game/presentation/CameraController.h"
#include "game/scenes/PlayerPrefabs.h"
#include "game_fixture.h"

using engine::log::Level;
using game::CameraController;
using game::GameData;
using Type = game::GameData::CameraType;

namespace {

constexpr float kDt = 1.0f / 60.0f;

class CameraTest : public testing_support::GameTest {
protected:
    void SetUp() override {
        cam = &game::prefabs::BuildCameraRig(engine);
        target = &engine.CreateObject("Target");
        target->transform().SetPosition({3.0f, 0.0f, 40.0f});
        engine.Step(kDt);  // starts: the start-screen framing
        rig = CameraController::instance.get();
        ASSERT_NE(rig, nullptr);
    }
    glm::vec3 Pos() const { return cam->transform().position(); }
    float Fov() const { return rig->GetCamera()->fieldOfView; }

    engine::GameObject* cam = nullptr;
    engine::GameObject* target = nullptr;
    CameraController* rig = nullptr;
};

TEST_F(CameraTest, FramingsPlaceTheCameraAroundTheTarget) {
    struct Case {
        Type type;
        glm::vec3 offset;  // from the target once settled
        float aimHeight;   // the point looked at, above the target
    } cases[] = {
        {Type::game, {0.0f, 5.1303f, -14.0954f}, 2.0f},
        {Type::bonusSpaceship, {0.0f, 11.9707f, -32.8892f}, 3.0f},
        {Type::levelComplete, {0.0f, 1.1647f, 4.3467f}, 1.4f},
    };
    for (const Case& c : cases) {
        rig->UpdateCameraType(c.type, target);
        EXPECT_EQ(rig->goalPosition(), Pos()) << "the goal starts where the camera is";
        for (int i = 0; i < 600; ++i) engine.Step(kDt);
        const glm::vec3 off = Pos() - target->transform().position();
        EXPECT_NEAR(off.x, c.offset.x, 1e-3f);
        EXPECT_NEAR(off.y, c.offset.y, 1e-3f);
        EXPECT_NEAR(off.z, c.offset.z, 1e-3f);
        // Aimed at the target's look-at point: straight ahead in x.
        const glm::vec3 f = cam->transform().forward();
        EXPECT_NEAR(f.x, 0.0f, 1e-4f);
        // ... and at that point's height: the line of sight passes aimHeight above the target.
        const glm::vec3 toAim = glm::normalize(target->transform().position() + glm::vec3(0.0f, c.aimHeight, 0.0f) - Pos());
        EXPECT_NEAR(glm::dot(f, toAim), 1.0f, 1e-5f) << static_cast<int>(c.type);
    }
}

TEST_F(CameraTest, GlidesAtItsRateAndJumpsOnALongFrame) {
    rig->UpdateCameraType(Type::game, target);
    engine.Step(kDt);  // the first follow step sets the goal from the target
    const glm::vec3 goal = rig->goalPosition();
    const glm::vec3 before = Pos();
    engine.Step(kDt);
    const glm::vec3 expected = before + (goal - before) * (8.0f * kDt);
    EXPECT_NEAR(glm::distance(Pos(), expected), 0.0f, 1e-3f);
    engine.Step(0.2f);  // 8 x 0.2 >= 1
    EXPECT_NEAR(glm::distance(Pos(), rig->goalPosition()), 0.0f, 1e-4f);
}

TEST_F(CameraTest, TheScenesFirstFollowStepStandsOnTheFramingThenItGlides) {
    // A start screen opens on the runner seen from its framing, not from where the rig was built.
    rig->UpdateCameraType(Type::game, target);
    engine.Step(kDt);
    const glm::vec3 off = Pos() - target->transform().position();
    EXPECT_NEAR(glm::distance(off, glm::vec3(0.0f, 5.1303f, -14.0954f)), 0.0f, 1e-3f);
    // Later switches glide as before.
    rig->UpdateCameraType(Type::bonusSpaceship, target);
    const glm::vec3 before = Pos();
    engine.Step(kDt);
    const glm::vec3 expected = before + (rig->goalPosition() - before) * (8.0f * kDt);
    EXPECT_NEAR(glm::distance(Pos(), expected), 0.0f, 1e-3f);
}

TEST_F(CameraTest, StartScreenFramingAndAimingWithATarget) {
    for (int i = 0; i < 600; ++i) engine.Step(kDt);
    EXPECT_NEAR(glm::distance(Pos(), glm::vec3(0.0f, 6.0f, -10.0f)), 0.0f, 1e-3f);
    rig->UpdateCameraType(Type::main, target);
    for (int i = 0; i < 60; ++i) engine.Step(kDt);
    EXPECT_NEAR(glm::distance(Pos(), glm::vec3(0.0f, 6.0f, -10.0f)), 0.0f, 1e-3f);  // the goal stays fixed
    const glm::vec3 to = glm::normalize(target->transform().position() - Pos());
    EXPECT_NEAR(glm::dot(cam->transform().forward(), to), 1.0f, 1e-4f);  // but it looks at the target
}

TEST_F(CameraTest, SpeedWideningAndItsReset) {
    rig->UpdateCameraType(Type::bonusSpaceship, target);
    rig->UpdateFieldOfViewSpeedEffect(1.0f);
    EXPECT_FLOAT_EQ(rig->goalZoom(), 121.8f);
    engine.Step(kDt);
    EXPECT_NEAR(Fov(), 60.0f + (121.8f - 60.0f) * 4.0f * kDt, 1e-3f);
    rig->UpdateCameraType(Type::game, target);
    EXPECT_FLOAT_EQ(rig->goalZoom(), 60.0f);
}

TEST_F(CameraTest, ShakeLengthensNeverShortensAndHonoursItsStrength) {
    rig->UpdateScreenShake(1.0f);
    rig->UpdateScreenShake(0.5f);
    EXPECT_FLOAT_EQ(rig->screenShakeTimer(), 1.0f);
    rig->UpdateScreenShake(2.0f);
    EXPECT_FLOAT_EQ(rig->screenShakeTimer(), 2.0f);

    // Strength 0: the shake counts down but moves nothing.
    GameData::screenShake = 0;
    for (int i = 0; i < 600; ++i) engine.Step(kDt);  // settled at the start-screen framing
    rig->UpdateScreenShake(0.5f);
    const glm::vec3 settled = Pos();
    engine.Step(kDt);
    EXPECT_NEAR(glm::distance(Pos(), settled), 0.0f, 1e-4f);
    EXPECT_NEAR(rig->screenShakeTimer(), 0.5f - kDt, 1e-6f);
    // Default strength: a shake with 1 s left moves up to 4 / 1.4 on x and y.
    GameData::screenShake = 10;
    rig->UpdateScreenShake(1.0f);
    float biggest = 0.0f;
    for (int i = 0; i < 10; ++i) {
        const glm::vec3 p = Pos();
        engine.Step(kDt);
        biggest = std::max(biggest, std::fabs(Pos().x - p.x));
        EXPECT_LE(std::fabs(Pos().x - p.x), 4.0f / 1.4f + 1e-3f);
    }
    EXPECT_GT(biggest, 0.05f);
    for (int i = 0; i < 120; ++i) engine.Step(kDt);
    EXPECT_EQ(rig->screenShakeTimer(), 0.0f);
}

TEST_F(CameraTest, UnknownTypeLogsEveryFrameAndKeepsGoing) {
    rig->UpdateCameraType(static_cast<Type>(7), target);
    EXPECT_EQ(rig->target(), target);
    EXPECT_EQ(engine::log::Count(Level::Error, "Camera type not found"), 1);
    engine.Step(kDt);
    engine.Step(kDt);
    EXPECT_EQ(engine::log::Count(Level::Error, "Camera type not found"), 3);
    // A destroyed target counts as none: the goal stays where it was.
    rig->UpdateCameraType(Type::game, target);
    engine.Step(kDt);
    const glm::vec3 goal = rig->goalPosition();
    engine.Destroy(*target);
    engine.Step(kDt);
    EXPECT_EQ(rig->goalPosition(), goal);
    EXPECT_EQ(rig->target(), nullptr);
}

TEST_F(CameraTest, ASecondRigRemovesItself) {
    engine::GameObject& second = game::prefabs::BuildCameraRig(engine);
    EXPECT_TRUE(second.destroyed());
    EXPECT_EQ(CameraController::instance.get(), rig);
}

}  // namespace

// A camera at the top of the scene keeps its eased turn without setting it first; under a
// rig it is set and read back. The two move alike to the last bit, over a followed target,
// a target where the camera stands (nothing to look along) and no target at all.
TEST(CameraRigTest, AtTheTopAndUnderAStillRigTheCameraMovesAlike) {
    auto run = [](bool underRig) {
        engine::Engine e;
        engine::GameObject& camera = game::prefabs::BuildCameraRig(e);
        if (underRig) camera.transform().SetParent(&e.CreateObject("Rig").transform(), true);
        engine::GameObject& followed = e.CreateObject("Target");
        followed.transform().SetPosition({0.0f, 6.0f, -10.0f});  // where the start-screen framing stands
        std::vector<float> poses;
        auto frames = [&](int n, float dt, glm::vec3 step) {
            for (int i = 0; i < n; ++i) {
                followed.transform().SetPosition(followed.transform().position() + step);
                e.Step(dt);
                const glm::vec3 p = camera.transform().position();
                const glm::quat q = camera.transform().rotation();
                poses.insert(poses.end(), {p.x, p.y, p.z, q.w, q.x, q.y, q.z});
            }
        };
        e.Step(kDt);  // starts: the start-screen framing, no target
        CameraController* cam = CameraController::instance.get();
        EXPECT_TRUE(cam && &cam->gameObject() == &camera);
        if (!cam || &cam->gameObject() != &camera) return poses;
        cam->UpdateCameraType(Type::main, &followed);
        frames(3, kDt, glm::vec3(0.0f));  // the target where the camera stands
        cam->UpdateCameraType(Type::game, &followed);
        frames(40, kDt, {0.1f, 0.0f, 0.25f});
        frames(5, 0.2f, {0.0f, 0.0f, 0.25f});
        cam->UpdateCameraType(Type::main, nullptr);
        frames(20, kDt, glm::vec3(0.0f));
        return poses;
    };
    const std::vector<float> top = run(false), rigged = run(true);
    ASSERT_EQ(top.size(), rigged.size());
    for (std::size_t i = 0; i < top.size(); ++i) EXPECT_EQ(top[i], rigged[i]) << "frame " << i / 7 << ", value " << i % 7;
}
