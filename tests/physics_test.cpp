// Physics: the character mover's collide-and-slide, ray casts, trigger notifications, and
// colliders that follow moving, turning and re-parented objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/core.h"
#include "engine/log/log.h"
#include "engine/physics/geometry.h"
#include "engine/physics/grid_queries.h"
#include "engine/physics/physics.h"

using engine::BoxCollider;
using engine::CharacterMover;
using engine::Collider;
using engine::Component;
using engine::Engine;
using engine::GameObject;
using engine::RaycastHit;
using engine::Ref;
using engine::Transform;

namespace {

constexpr uint32_t kAll = 0xFFFFFFFFu;

glm::quat Roll(float degrees) { return glm::angleAxis(glm::radians(degrees), glm::vec3(0, 0, 1)); }

// Writes "<object> enter|stay <other>" for every notification its object receives.
class Contacts : public Component {
public:
    explicit Contacts(std::vector<std::string>* log) : log_(log) {}

protected:
    void OnTriggerEnter(Collider& other) override { Write("enter", other); }
    void OnTriggerStay(Collider& other) override { Write("stay", other); }

private:
    void Write(const char* what, Collider& other) {
        EXPECT_TRUE(engine::handles::Alive(other.handle())) << "notified about a destroyed collider";
        log_->push_back(gameObject().name() + " " + what + " " + other.gameObject().name());
    }
    std::vector<std::string>* log_;
};

class PhysicsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::log::SetEcho(false);
        engine::log::Clear();
    }

    GameObject& Box(const std::string& name, glm::vec3 position, glm::vec3 size, Transform* parent = nullptr,
                    bool trigger = false, glm::quat rotation = glm::quat(1, 0, 0, 0)) {
        GameObject& o = engine.CreateObject(name, parent);
        o.transform().SetLocalPosition(position);
        o.transform().SetLocalRotation(rotation);
        o.AddComponent<BoxCollider>(size, glm::vec3(0.0f), trigger);
        return o;
    }
    // Feet at `feet`, capsule of radius 0.5 and height 2 above them.
    CharacterMover& Runner(glm::vec3 feet, const std::string& name = "runner") {
        GameObject& o = engine.CreateObject(name);
        o.transform().SetPosition(feet);
        return o.AddComponent<CharacterMover>(0.5f, 2.0f, glm::vec3(0.0f, 1.0f, 0.0f));
    }
    bool Ray(glm::vec3 origin, glm::vec3 dir, float length, RaycastHit& hit, uint32_t mask = kAll) {
        return engine::PhysicsOf(engine).Raycast(origin, dir, length, mask, hit);
    }
    void Step() { engine.Step(1.0f / 60.0f); }

    Engine engine;
    std::vector<std::string> log;
};

// ---------------------------------------------------------------- character mover

struct SweepCase {
    const char* name;
    float roll;    // plate tilt about z, degrees (0 floor, 90 wall, 180 ceiling)
    float yaw;     // then turned about y
    bool grounded; // within the 45 degree slope limit
};

class SweepTest : public PhysicsTest, public ::testing::WithParamInterface<SweepCase> {};

// The capsule is driven straight into a plate at several angles, with a sideways part:
// it ends touching the plate on its own side and keeps the sideways part (it slides).
TEST_P(SweepTest, StopsOnThePlateAndSlidesAlongIt) {
    const SweepCase& c = GetParam();
    const glm::quat q = glm::angleAxis(glm::radians(c.yaw), glm::vec3(0, 1, 0)) * Roll(c.roll);
    const glm::vec3 n = q * glm::vec3(0, 1, 0), tangent = q * glm::vec3(0, 0, 1);
    const float thickness = 0.2f;
    Box("plate", glm::vec3(0.0f), glm::vec3(40.0f, thickness, 40.0f), nullptr, false, q);
    const glm::vec3 start = n * 4.0f;  // capsule centre
    CharacterMover& mover = Runner(start - glm::vec3(0, 1, 0));
    mover.Move(-n * 8.0f + tangent * 1.5f);

    const glm::vec3 centre = mover.transform().position() + glm::vec3(0, 1, 0);
    const float halfCore = 0.5f;  // (height 2) / 2 - radius
    const float support = halfCore * std::fabs(n.y) + 0.5f;
    const float gap = glm::dot(centre, n) - thickness * 0.5f - support;
    EXPECT_GE(gap, -1e-3f) << "inside the plate";
    EXPECT_LE(gap, mover.skinWidth() + 1e-3f) << "stopped short of the plate";
    EXPECT_NEAR(glm::dot(centre - start, tangent), 1.5f, 1e-3f) << "did not slide";
    EXPECT_EQ(mover.isGrounded(), c.grounded);
}

INSTANTIATE_TEST_SUITE_P(Angles, SweepTest,
                         ::testing::Values(SweepCase{"Floor", 0, 0, true}, SweepCase{"Slope30", 30, 0, true},
                                           SweepCase{"Slope30Yawed", 30, 55, true}, SweepCase{"Slope60", 60, 20, false},
                                           SweepCase{"Wall", 90, 0, false}, SweepCase{"WallYawed", 90, 135, false},
                                           SweepCase{"Overhang", 120, 0, false}, SweepCase{"Ceiling", 180, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, ResolvesAnOverlapLeftByTheScene) {
    // After a quarter turn the new floor can sit up to ~0.15 inside the capsule.
    for (float overlap : {0.02f, 0.15f, 0.3f}) {
        GameObject& floor = Box("floor", glm::vec3(0, -0.5f, 0), glm::vec3(10, 1, 10));
        CharacterMover& mover = Runner(glm::vec3(0, -overlap, 0));
        mover.Move(glm::vec3(0, -0.3f, 0));
        const float feet = mover.transform().position().y;
        EXPECT_GE(feet, 0.0f) << overlap;
        EXPECT_LE(feet, mover.skinWidth() + 1e-3f) << overlap;
        EXPECT_TRUE(mover.isGrounded()) << overlap;
        engine.Destroy(floor);
        engine.Destroy(mover.gameObject());
    }
}

TEST_F(PhysicsTest, GroundedOnlyWhenTheMoveMetTheFloor) {
    Box("floor", glm::vec3(0, -0.5f, 5), glm::vec3(4, 1, 10));  // z from 0 to 10
    CharacterMover& mover = Runner(glm::vec3(0, 0.5f, 1));
    mover.Move(glm::vec3(0, -1.0f, 0.2f));
    EXPECT_TRUE(mover.isGrounded());
    mover.Move(glm::vec3(0, 0, 0.2f));  // along the floor, nothing downwards
    EXPECT_FALSE(mover.isGrounded());
    mover.Move(glm::vec3(0, -0.1f, 0.2f));
    EXPECT_TRUE(mover.isGrounded());
    mover.Move(glm::vec3(0, -0.1f, 20.0f));  // past the end: the floor is not under it at the end
    EXPECT_TRUE(mover.isGrounded());         // ...but this move met it on the way
    mover.Move(glm::vec3(0, -0.1f, 0.2f));
    EXPECT_FALSE(mover.isGrounded());
    EXPECT_LT(mover.transform().position().y, 0.0f);  // falling past the edge
}

struct FrameCase {
    const char* name;
    float thickness;
    glm::vec3 velocity;  // units per second, for one 1 s frame
};

class LongFrameTest : public PhysicsTest, public ::testing::WithParamInterface<FrameCase> {};

// A component moves the runner by velocity * dt, as the game does; one frame lasts 1 s.
TEST_P(LongFrameTest, NeverPassesThroughAPlate) {
    struct Drive : Component {
        glm::vec3 velocity{0.0f};
        void OnFrame() override {
            gameObject().GetComponent<CharacterMover>()->Move(velocity * engine().clock().deltaTime());
        }
    };
    const FrameCase& c = GetParam();
    // A floor under the runner and a wall across the tunnel 6 ahead, both `thickness` thick.
    Box("floor", glm::vec3(0, -c.thickness * 0.5f, 0), glm::vec3(20, c.thickness, 200));
    Box("wall", glm::vec3(0, 5, 6.0f + c.thickness * 0.5f), glm::vec3(20, 10, c.thickness));
    CharacterMover& mover = Runner(glm::vec3(0, 0.5f, 0));
    mover.gameObject().AddComponent<Drive>().velocity = c.velocity;
    engine.Step(1.0f);
    engine.Step(1.0f);
    const glm::vec3 feet = mover.transform().position();
    EXPECT_GE(feet.y, -1e-3f) << "fell through the floor";
    EXPECT_LE(feet.z + 0.5f, 6.0f + 1e-3f) << "passed the wall";
    EXPECT_TRUE(mover.isGrounded());
}

INSTANTIATE_TEST_SUITE_P(Thickness, LongFrameTest,
                         ::testing::Values(FrameCase{"ZeroThick", 0.0f, {0, -20, 12.5f}},
                                           FrameCase{"Thin", 0.05f, {0, -20, 12.5f}},
                                           FrameCase{"TwoUnits", 2.0f, {0, -20, 12.5f}},
                                           FrameCase{"Fast", 0.05f, {3, -200, 300}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The runner's own loop over a floor of 2 x 2 tiles: 12.5 forward, a constant -5 while
// grounded, as the game drives it. Crossing the seams must cost it no speed.
TEST_F(PhysicsTest, RunsOverTileSeamsWithoutLosingSpeed) {
    for (int row = 0; row < 40; ++row) {
        for (int col = -2; col < 2; ++col) {
            Box("tile", glm::vec3(2.0f * col + 1.0f, -0.5f, 2.0f * row + 1.0f), glm::vec3(2, 1, 2));
        }
    }
    CharacterMover& mover = Runner(glm::vec3(0.3f, 0.0f, 1.0f));
    const float dt = 1.0f / 60.0f;
    int grounded = 0;
    for (int frame = 0; frame < 300; ++frame) {
        mover.Move(glm::vec3(0.0f, -5.0f, 12.5f) * dt);
        grounded += mover.isGrounded() ? 1 : 0;
    }
    const glm::vec3 feet = mover.transform().position();
    EXPECT_NEAR(feet.z, 1.0f + 12.5f * 300 * dt, 1e-2f);
    EXPECT_NEAR(feet.x, 0.3f, 1e-3f);
    EXPECT_NEAR(feet.y, mover.skinWidth(), 1e-3f);
    EXPECT_EQ(grounded, 300);
}

TEST_F(PhysicsTest, DisabledMoverStaysWhereItIs) {
    CharacterMover& mover = Runner(glm::vec3(0, 5, 0));
    mover.SetEnabled(false);
    mover.Move(glm::vec3(0, -1, 1));
    EXPECT_EQ(mover.transform().position(), glm::vec3(0, 5, 0));
    EXPECT_FALSE(mover.isGrounded());
}

// ---------------------------------------------------------------- ray casts

TEST_F(PhysicsTest, RaycastFindsTheNearestSolidOnTheMask) {
    GameObject& near = Box("near", glm::vec3(0, 0, 5), glm::vec3(2, 2, 1));
    near.SetLayer(3);
    GameObject& far = Box("far", glm::vec3(0, 0, 10), glm::vec3(2, 2, 1), nullptr, false, Roll(45));
    far.SetLayer(4);
    Box("trigger", glm::vec3(0, 0, 2), glm::vec3(2, 2, 1), nullptr, true);
    Box("ground", glm::vec3(0, -500.5f, 0), glm::vec3(1000, 1, 1000));  // far bigger than a grid cell

    RaycastHit hit;
    ASSERT_TRUE(Ray(glm::vec3(0, 0, 0), glm::vec3(0, 0, 2), 100, hit));  // direction need not be unit
    EXPECT_EQ(hit.collider->gameObject().name(), "near");
    EXPECT_NEAR(hit.distance, 4.5f, 1e-4f);
    EXPECT_NEAR(hit.point.z, 4.5f, 1e-4f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-4f);

    ASSERT_TRUE(Ray(glm::vec3(0, 0, 0), glm::vec3(0, 0, 1), 100, hit, 1u << 4));
    EXPECT_EQ(hit.collider->gameObject().name(), "far");
    EXPECT_NEAR(hit.distance, 9.5f, 1e-4f);

    EXPECT_FALSE(Ray(glm::vec3(0, 0, 0), glm::vec3(0, 0, 1), 4.4f, hit)) << "beyond the length";
    EXPECT_FALSE(Ray(glm::vec3(0, 0, 0), glm::vec3(0, 0, 1), 100, hit, 1u << 7)) << "no collider on the mask";
    ASSERT_TRUE(Ray(glm::vec3(0, 0, 5), glm::vec3(0, 0, 1), 100, hit)) << "from inside 'near'";
    EXPECT_EQ(hit.collider->gameObject().name(), "far");

    ASSERT_TRUE(Ray(glm::vec3(0, 0, 0), glm::vec3(0, -1, 0), 1000, hit));
    EXPECT_EQ(hit.collider->gameObject().name(), "ground");
    EXPECT_NEAR(hit.distance, 500.0f, 1e-3f);
    EXPECT_FALSE(Ray(glm::vec3(0, 0, 0), glm::vec3(0, 0, 0), 100, hit));
}

TEST_F(PhysicsTest, RaycastHitsSpheresCapsulesAndMovers) {
    GameObject& ball = engine.CreateObject("ball");
    ball.transform().SetPosition(glm::vec3(5, 0, 0));
    ball.transform().SetLocalScale(glm::vec3(2.0f));  // radius 1 after scale
    ball.AddComponent<engine::SphereCollider>(0.5f);
    GameObject& pill = engine.CreateObject("pill");
    pill.transform().SetPosition(glm::vec3(0, 0, 5));
    pill.AddComponent<engine::CapsuleCollider>(0.5f, 4.0f);
    Runner(glm::vec3(-5, -1, 0), "runner");

    RaycastHit hit;
    ASSERT_TRUE(Ray(glm::vec3(0), glm::vec3(1, 0, 0), 10, hit));
    EXPECT_EQ(hit.collider->gameObject().name(), "ball");
    EXPECT_NEAR(hit.distance, 4.0f, 1e-4f);
    ASSERT_TRUE(Ray(glm::vec3(0, 1.0f, 0), glm::vec3(0, 0, 1), 10, hit));
    EXPECT_EQ(hit.collider->gameObject().name(), "pill");
    EXPECT_NEAR(hit.distance, 4.5f, 1e-4f);
    ASSERT_TRUE(Ray(glm::vec3(0, 10, 5), glm::vec3(0, -1, 0), 20, hit));  // onto the capsule's top
    EXPECT_NEAR(hit.distance, 8.0f, 1e-4f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4f);
    ASSERT_TRUE(Ray(glm::vec3(0), glm::vec3(-1, 0, 0), 10, hit));
    EXPECT_EQ(hit.collider->gameObject().name(), "runner");
    EXPECT_NEAR(hit.distance, 4.5f, 1e-4f);
}

// ---------------------------------------------------------------- triggers

TEST_F(PhysicsTest, EnterOnTheFirstStepThenStayOnEachFollowingOne) {
    GameObject& pad = Box("pad", glm::vec3(0, 0.5f, 0), glm::vec3(2, 1, 2), nullptr, true);
    pad.AddComponent<Contacts>(&log);
    CharacterMover& mover = Runner(glm::vec3(0, 0, 5));
    mover.gameObject().AddComponent<Contacts>(&log);
    Step();
    EXPECT_TRUE(log.empty());
    auto sorted = [&] {
        std::vector<std::string> s = log;
        std::sort(s.begin(), s.end());
        log.clear();
        return s;
    };
    mover.transform().SetPosition(glm::vec3(0, 0, 0));
    Step();
    EXPECT_EQ(sorted(), (std::vector<std::string>{"pad enter runner", "runner enter pad"}));
    Step();
    EXPECT_EQ(sorted(), (std::vector<std::string>{"pad stay runner", "runner stay pad"}));
    Step();
    EXPECT_EQ(sorted(), (std::vector<std::string>{"pad stay runner", "runner stay pad"}));
    mover.transform().SetPosition(glm::vec3(0, 0, 5));
    Step();
    EXPECT_TRUE(log.empty());
    mover.transform().SetPosition(glm::vec3(0, 0, 0));
    Step();
    EXPECT_EQ(sorted(), (std::vector<std::string>{"pad enter runner", "runner enter pad"}));
}

// Contacts come in the order the colliders were made, not in the order of their handles:
// handles are reused, so that order would hang on what else was made and freed before
// (an interface element more, a level played before) and a round would play otherwise.
TEST_F(PhysicsTest, ContactsComeInTheOrderTheCollidersWereMade) {
    std::vector<GameObject*> fillers;
    for (int i = 0; i < 6; ++i) fillers.push_back(&Box("filler" + std::to_string(i), glm::vec3(100.0f * (i + 1), 0, 0), glm::vec3(1)));
    for (GameObject* f : fillers) engine.Destroy(*f);
    Step();
    // Made after the fillers went: they take the freed handles, the last freed first.
    for (const char* name : {"pad1", "pad2", "pad3"}) Box(name, glm::vec3(0, 0.5f, 0), glm::vec3(2, 1, 2), nullptr, true);
    CharacterMover& mover = Runner(glm::vec3(0, 0, 0));
    mover.gameObject().AddComponent<Contacts>(&log);
    Step();
    EXPECT_EQ(log, (std::vector<std::string>{"runner enter pad1", "runner enter pad2", "runner enter pad3"}));
}

// Only the components whose class has a callback are told, and those in the order they
// were added, whichever callbacks the components around them have.
TEST_F(PhysicsTest, EachComponentIsToldTheCallbacksItsClassHas) {
    struct Named : Component {
        Named(std::vector<std::string>* log, std::string name) : log(log), name(std::move(name)) {}
        std::vector<std::string>* log;
        std::string name;
    };
    struct EntersOnly : Named {
        using Named::Named;
        void OnTriggerEnter(Collider&) override { log->push_back(name + " enter"); }
    };
    struct StaysOnly : Named {
        using Named::Named;
        void OnTriggerStay(Collider&) override { log->push_back(name + " stay"); }
    };
    struct Both : EntersOnly {  // Enter inherited
        using EntersOnly::EntersOnly;
        void OnTriggerStay(Collider&) override { log->push_back(name + " stay"); }
    };
    Box("pad", glm::vec3(0, 0.5f, 0), glm::vec3(2, 1, 2), nullptr, true);
    CharacterMover& mover = Runner(glm::vec3(0, 0, 5));
    GameObject& o = mover.gameObject();
    o.AddComponent<StaysOnly>(&log, "s1");
    o.AddComponent<Named>(&log, "plain");
    o.AddComponent<EntersOnly>(&log, "e1");
    o.AddComponent<Both>(&log, "b");
    o.AddComponent<StaysOnly>(&log, "s2").SetEnabled(false);
    o.AddComponent<EntersOnly>(&log, "e2");
    Step();
    mover.transform().SetPosition(glm::vec3(0, 0, 0));
    Step();
    EXPECT_EQ(log, (std::vector<std::string>{"e1 enter", "b enter", "e2 enter"}));
    log.clear();
    Step();
    EXPECT_EQ(log, (std::vector<std::string>{"s1 stay", "b stay"}));
}

// The queries' memo of cells against a walk of the grid each time: a runner stepping a
// quarter unit at a time, its box's edges landing on cell edges over and over, meets the
// same triggers and solids in the same order either way.
TEST_F(PhysicsTest, TheQueryMemoMeetsWhatAWalkMeetsAcrossCellEdges) {
    auto play = [](bool caches) {
        engine::log::SetEcho(false);
        Engine e;
        std::vector<std::string> out;
        engine::PhysicsOf(e).SetQueryCaches(caches);
        // The field in a frame of its own, as a level is: the runner crossing cells then
        // leaves the field's grid as it was, and the memo is asked again.
        GameObject& field = e.CreateObject("field");
        field.AddComponent<engine::PhysicsFrame>();
        for (int x = -1; x < 5; ++x) {
            for (int z = -1; z < 5; ++z) {
                const std::string at = std::to_string(x) + "," + std::to_string(z);
                GameObject& floor = e.CreateObject("floor" + at, &field.transform());
                floor.transform().SetLocalPosition(glm::vec3(4.0f * x + 2.0f, -0.5f, 4.0f * z + 2.0f));
                floor.AddComponent<BoxCollider>(glm::vec3(4, 1, 4));
                if ((x + z) % 2 != 0) continue;
                GameObject& pad = e.CreateObject("pad" + at, &field.transform());
                pad.transform().SetLocalPosition(glm::vec3(4.0f * x + 2.0f, 0.5f, 4.0f * z + 2.0f));
                pad.AddComponent<BoxCollider>(glm::vec3(4, 1, 4), glm::vec3(0.0f), true);
                pad.AddComponent<Contacts>(&out);
            }
        }
        GameObject& o = e.CreateObject("runner");
        o.transform().SetPosition(glm::vec3(4.5f, 0.0f, 4.5f));  // its box's low edges on cell edges
        CharacterMover& mover = o.AddComponent<CharacterMover>(0.5f, 2.0f, glm::vec3(0.0f, 1.0f, 0.0f));
        o.AddComponent<Contacts>(&out);
        // Out and back along x, then z, then both; pressed into the floor now and then.
        const glm::vec3 steps[] = {{0.25f, 0, 0}, {-0.25f, 0, 0}, {0, 0, 0.25f}, {0, 0, -0.25f}, {0.25f, -0.25f, 0.25f}, {-0.25f, 0, -0.25f}};
        for (int i = 0; i < 6 * 24; ++i) {
            e.Step(1.0f / 60.0f);
            mover.Move(steps[i / 24] * (i % 4 == 3 ? 2.0f : 1.0f));
            const glm::vec3 p = o.transform().position();
            out.push_back(std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(p.z) + (mover.isGrounded() ? " grounded" : ""));
        }
        return out;
    };
    const std::vector<std::string> walked = play(false);
    EXPECT_EQ(play(true), walked);
    EXPECT_GT(std::count_if(walked.begin(), walked.end(), [](const std::string& l) { return l.starts_with("runner enter"); }), 4)
        << "the runner crosses several pads";
}

TEST_F(PhysicsTest, OnlyPairsWithATriggerAndAMovingBodyAreReported) {
    // A kinematic body (a box trigger and a solid sphere of its own) among static colliders.
    GameObject& rocket = engine.CreateObject("rocket");
    rocket.AddComponent<engine::KinematicBody>();
    rocket.AddComponent<BoxCollider>(glm::vec3(2), glm::vec3(0), true);
    rocket.AddComponent<Contacts>(&log);
    GameObject& nose = engine.CreateObject("nose", &rocket.transform());
    nose.AddComponent<engine::SphereCollider>(1.0f);
    nose.AddComponent<Contacts>(&log);

    GameObject& ring = Box("ring", glm::vec3(0, 0, 0.5f), glm::vec3(2), nullptr, true);
    ring.AddComponent<Contacts>(&log);
    GameObject& rock = Box("rock", glm::vec3(0, 0, -0.5f), glm::vec3(2));  // solid, static
    rock.AddComponent<Contacts>(&log);
    GameObject& other = Box("other", glm::vec3(0, 0.5f, 0), glm::vec3(2), nullptr, true);  // static trigger on static ones
    other.AddComponent<Contacts>(&log);
    Step();
    std::sort(log.begin(), log.end());
    // The rocket's trigger with every static collider, its solid nose with the triggers
    // only; never rocket with nose, never ring, rock and other among themselves.
    const std::vector<std::string> expected{"nose enter other",  "nose enter ring",   "other enter nose",
                                            "other enter rocket", "ring enter nose",   "ring enter rocket",
                                            "rock enter rocket",  "rocket enter other", "rocket enter ring",
                                            "rocket enter rock"};
    EXPECT_EQ(log, expected);
}

TEST_F(PhysicsTest, InactiveAndDisabledCollidersTakeNoPart) {
    GameObject& holder = engine.CreateObject("holder");
    GameObject& wall = Box("wall", glm::vec3(0, 1, 3), glm::vec3(4, 4, 1), &holder.transform());
    GameObject& pad = Box("pad", glm::vec3(0, 0.5f, 0), glm::vec3(2, 1, 2), nullptr, true);
    pad.AddComponent<Contacts>(&log);
    Runner(glm::vec3(0, 0, 0));
    RaycastHit hit;

    Step();
    ASSERT_EQ(log, (std::vector<std::string>{"pad enter runner"}));
    log.clear();
    holder.SetActive(false);
    pad.GetComponent<BoxCollider>()->SetEnabled(false);
    Step();
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(Ray(glm::vec3(0, 1, 0), glm::vec3(0, 0, 1), 10, hit));
    CharacterMover& mover = *engine.FindObject("runner")->GetComponent<CharacterMover>();
    mover.Move(glm::vec3(0, 0, 4));
    EXPECT_NEAR(mover.transform().position().z, 4.0f, 1e-4f) << "blocked by an inactive wall";
    mover.Move(glm::vec3(0, 0, -4));

    holder.SetActive(true);
    pad.GetComponent<BoxCollider>()->SetEnabled(true);
    Step();
    EXPECT_EQ(log, (std::vector<std::string>{"pad enter runner"})) << "back while overlapping: enter again";
    ASSERT_TRUE(Ray(glm::vec3(0, 1, 0), glm::vec3(0, 0, 1), 10, hit));
    EXPECT_EQ(&hit.collider->gameObject(), &wall);
    mover.Move(glm::vec3(0, 0, 4));
    EXPECT_LT(mover.transform().position().z, 2.0f);
}

// A collider that starts and stops taking part within one step never takes part, and
// one that stops and starts again is still there.
TEST_F(PhysicsTest, CollidersSwitchedOnAndOffBetweenStepsTakePartAsLastLeft) {
    Runner(glm::vec3(0, 0, 0));
    GameObject& brief = Box("brief", glm::vec3(0, 0.5f, 0), glm::vec3(2, 1, 2), nullptr, true);
    brief.AddComponent<Contacts>(&log);
    brief.SetActive(false);
    GameObject& back = Box("back", glm::vec3(0, 0.5f, 0), glm::vec3(2, 1, 2), nullptr, true);
    back.AddComponent<Contacts>(&log);
    Step();
    ASSERT_EQ(log, (std::vector<std::string>{"back enter runner"}));
    log.clear();
    back.GetComponent<BoxCollider>()->SetEnabled(false);
    back.GetComponent<BoxCollider>()->SetEnabled(true);
    Step();
    EXPECT_EQ(log, (std::vector<std::string>{"back enter runner"})) << "left and came back: enter again";
    EXPECT_EQ(engine::PhysicsOf(engine).colliderCount(), 2u);
}

// A scene unload lets go of thousands of colliders at once; what is kept across the load
// goes on colliding as before (an overlap goes on as a stay), and the new scene's
// colliders take part from its first step.
TEST_F(PhysicsTest, SceneUnloadDropsTheOldCollidersAndKeepsTheKeptOnes) {
    engine.RegisterScene("Tiles", [this](Engine& e) {
        GameObject& level = e.CreateObject("level");
        level.AddComponent<engine::PhysicsFrame>();
        for (int z = 0; z < 40; ++z) {
            for (int x = -4; x < 4; ++x) Box("tile", glm::vec3(2 * x + 1, -0.5f, 2 * z + 1), glm::vec3(2, 1, 2), &level.transform());
        }
    });
    engine.RegisterScene("Plain", [this](Engine&) { Box("floor", glm::vec3(0, -3.5f, 20), glm::vec3(16, 1, 40)); });
    engine.LoadScene("Tiles");
    Step();
    CharacterMover& mover = Runner(glm::vec3(0, 0, 10));
    mover.gameObject().KeepAcrossLoads();
    GameObject& pad = Box("pad", glm::vec3(0, 0.5f, 10), glm::vec3(2, 1, 2), nullptr, true);
    pad.AddComponent<Contacts>(&log);
    pad.KeepAcrossLoads();
    Step();
    RaycastHit hit;
    ASSERT_TRUE(Ray(glm::vec3(0, 5, 30), glm::vec3(0, -1, 0), 20, hit));
    EXPECT_NEAR(hit.point.y, 0.0f, 1e-4f);

    engine.LoadScene("Plain");
    Step();
    EXPECT_EQ(log, (std::vector<std::string>{"pad enter runner", "pad stay runner"}));
    EXPECT_EQ(engine::PhysicsOf(engine).colliderCount(), 3u);
    ASSERT_TRUE(Ray(glm::vec3(0, 5, 30), glm::vec3(0, -1, 0), 20, hit));
    EXPECT_NEAR(hit.point.y, -3.0f, 1e-4f) << "an old tile is still hit";
    mover.Move(glm::vec3(0, -5, 0));
    EXPECT_NEAR(mover.transform().position().y, -3.0f, 0.05f);
    EXPECT_TRUE(mover.isGrounded());
}

// A transform still names the node it had when its collider left; by the time it comes
// back, that node may serve another transform, and it must get one of its own.
TEST_F(PhysicsTest, AColliderThatComesBackDoesNotTakeTheNodeOfAnother) {
    GameObject& first = Box("first", glm::vec3(0, 0, 0), glm::vec3(1));
    Step();
    first.GetComponent<BoxCollider>()->SetEnabled(false);
    Step();
    Box("second", glm::vec3(10, 0, 0), glm::vec3(1));
    Step();
    first.GetComponent<BoxCollider>()->SetEnabled(true);
    Step();
    RaycastHit hit;
    ASSERT_TRUE(Ray(glm::vec3(0, 5, 0), glm::vec3(0, -1, 0), 10, hit)) << "the first box is not where it stands";
    EXPECT_EQ(hit.collider->gameObject().name(), "first");
    ASSERT_TRUE(Ray(glm::vec3(10, 5, 0), glm::vec3(0, -1, 0), 10, hit));
    EXPECT_EQ(hit.collider->gameObject().name(), "second");
    first.transform().SetLocalPosition(glm::vec3(0, 0, 5));
    Step();
    EXPECT_FALSE(Ray(glm::vec3(0, 5, 0), glm::vec3(0, -1, 0), 10, hit));
    ASSERT_TRUE(Ray(glm::vec3(0, 5, 5), glm::vec3(0, -1, 0), 10, hit)) << "the first box did not follow its object";
    EXPECT_EQ(hit.collider->gameObject().name(), "first");
}

// Level tiles end on the broad phase's cell boundaries; plates lying exactly on one are
// still met from either side.
TEST_F(PhysicsTest, PlatesOnCellBoundariesAreMetFromBothSides) {
    for (float y : {-4.0f, 0.0f, 4.0f, 8.0f}) {
        SCOPED_TRACE(y);
        GameObject& plate = Box("plate", glm::vec3(4, y, 4), glm::vec3(8, 0, 8));
        RaycastHit hit;
        ASSERT_TRUE(Ray(glm::vec3(2, y + 3, 2), glm::vec3(0, -1, 0), 5, hit));
        EXPECT_NEAR(hit.point.y, y, 1e-4f);
        ASSERT_TRUE(Ray(glm::vec3(6, y - 3, 6), glm::vec3(0, 1, 0), 5, hit));
        EXPECT_NEAR(hit.point.y, y, 1e-4f);
        CharacterMover& mover = Runner(glm::vec3(0.5f, y + 1, 4));
        mover.Move(glm::vec3(0, -2, 0));
        EXPECT_NEAR(mover.transform().position().y, y, 0.05f) << "fell through the plate";
        engine.Destroy(mover.gameObject());
        engine.Destroy(plate);
        Step();
    }
}

// A handler destroys another collider's object and its own; nobody hears of a destroyed
// collider afterwards, and the steps go on.
// A piece slid so that one edge just reaches into the next cell (or just leaves one), by
// its own transform or its parent's: a short ray there, seeing only that cell, meets it.
TEST_F(PhysicsTest, ASlidPieceIsMetInEveryCellItsEdgesReach) {
    struct Slide {
        float edge;  // where the slid piece's far edge ends along x
        bool maxEdge;  // the +x edge (else the -x one)
    };
    const Slide slides[] = {{4.001f, true}, {4.5f, true}, {7.999f, true}, {8.0f, true}, {12.0001f, true},
                            {-0.001f, false}, {-4.0f, false}, {-4.001f, false}, {-7.9999f, false}};
    for (bool byParent : {false, true}) {
        for (const Slide& s : slides) {
            SCOPED_TRACE(::testing::Message() << s.edge << (byParent ? " by its parent" : " by itself"));
            GameObject& holder = engine.CreateObject("holder");
            GameObject& piece = Box("piece", glm::vec3(1.5f, 0.5f, 1.5f), glm::vec3(1), &holder.transform());
            RaycastHit hit;
            ASSERT_TRUE(Ray(glm::vec3(1.5f, 3, 1.5f), glm::vec3(0, -1, 0), 4, hit));
            // Slid along x only, so that the chosen edge lands on s.edge.
            const float dx = s.maxEdge ? s.edge - 2.0f : s.edge - 1.0f;
            (byParent ? holder : piece).transform().SetLocalPosition((byParent ? glm::vec3(0) : glm::vec3(1.5f, 0.5f, 1.5f)) +
                                                                     glm::vec3(dx, 0, 0));
            const float x = s.maxEdge ? s.edge - 0.0005f : s.edge + 0.0005f;  // just inside that edge
            ASSERT_TRUE(Ray(glm::vec3(x, 3, 1.5f), glm::vec3(0, -1, 0), 4, hit)) << "not met at x " << x;
            EXPECT_EQ(&hit.collider->gameObject(), &piece);
            EXPECT_NEAR(hit.distance, 2.0f, 1e-4f);
            engine.Destroy(holder);
            Step();
        }
    }
}

TEST_F(PhysicsTest, HandlersMayDestroyObjectsDuringNotifications) {
    struct Destroyer : Component {
        std::vector<Ref<GameObject>> victims;
        std::vector<std::string>* log = nullptr;
        std::size_t* logged = nullptr;  // outlives the component
        void OnTriggerEnter(Collider&) override {
            *logged = log->size();
            for (auto& v : victims) {
                if (v) engine().Destroy(*v);
            }
            engine().Destroy(gameObject());
        }
    };
    CharacterMover& mover = Runner(glm::vec3(0, 0, 0));
    mover.gameObject().AddComponent<Contacts>(&log);
    std::vector<GameObject*> pads;
    for (int i = 0; i < 4; ++i) {
        pads.push_back(&Box("pad" + std::to_string(i), glm::vec3(0, 0.5f, 0), glm::vec3(2, 1, 2), nullptr, true));
        pads.back()->AddComponent<Contacts>(&log);
    }
    Destroyer& d = pads[0]->AddComponent<Destroyer>();
    std::size_t logged = 0;
    d.log = &log;
    d.logged = &logged;
    for (GameObject* p : pads) d.victims.emplace_back(p);
    d.victims.emplace_back(&mover.gameObject());
    Ref<GameObject> runner(mover.gameObject());
    Step();
    EXPECT_FALSE(runner);
    EXPECT_FALSE(log.empty());
    EXPECT_EQ(log.size(), logged) << "notified after everything was destroyed";
    EXPECT_EQ(engine::PhysicsOf(engine).colliderCount(), 0u);
    Step();
    Step();
}

TEST_F(PhysicsTest, HandlerMayDeactivateTheOtherObject) {
    struct Hider : Component {
        void OnTriggerEnter(Collider& other) override { other.gameObject().SetActive(false); }
    };
    GameObject& pad = Box("pad", glm::vec3(0, 0.5f, 0), glm::vec3(2, 1, 2), nullptr, true);
    pad.AddComponent<Hider>();
    pad.AddComponent<Contacts>(&log);  // after the Hider: the runner is gone by then
    CharacterMover& mover = Runner(glm::vec3(0, 0, 0));
    Step();
    EXPECT_TRUE(log.empty());
    mover.gameObject().SetActive(true);
    Step();  // back: enter again (and hidden again before anyone else hears)
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(mover.gameObject().activeSelf());
}

// ---------------------------------------------------------------- colliders follow their objects

class TurningTunnelTest : public PhysicsTest, public ::testing::WithParamInterface<bool> {
protected:
    // pivot (turns) > tunnel (PhysicsFrame or not) > section > anchor > tile, floor at y = 0.
    void Build() {
        pivot = &engine.CreateObject("pivot");
        pivot->transform().SetPosition(glm::vec3(0, 8, 0));
        tunnel = &engine.CreateObject("tunnel", &pivot->transform());
        tunnel->transform().SetLocalPosition(glm::vec3(0, -8, 0));
        if (GetParam()) tunnel->AddComponent<engine::PhysicsFrame>();
        section = &engine.CreateObject("section", &tunnel->transform());
        section->transform().SetLocalPosition(glm::vec3(0, 0, 8));
        for (int side = 0; side < 2; ++side) {
            anchors[side] = &engine.CreateObject("anchor", &section->transform());
            anchors[side]->transform().SetLocalPosition(glm::vec3(0, 8, 0));
            anchors[side]->transform().SetLocalRotation(Roll(-90.0f * side));
        }
        // Anchor frames sit at the tunnel's centre; their tiles 8 below, on the surface.
        tile = &Box("tile", glm::vec3(0, -8.1f, 0), glm::vec3(16, 0.2f, 16), &anchors[0]->transform());
        Box("leftTile", glm::vec3(0, -8.1f, 0), glm::vec3(16, 0.2f, 16), &anchors[1]->transform());
    }
    GameObject* pivot = nullptr;
    GameObject* tunnel = nullptr;
    GameObject* section = nullptr;
    GameObject* anchors[2] = {};
    GameObject* tile = nullptr;
};

TEST_P(TurningTunnelTest, CollidersTurnWithTheirDeepAncestor) {
    Build();
    RaycastHit hit;
    const glm::vec3 centre(0, 8, 8);
    for (int i = 0; i <= 10; ++i) {
        const float roll = 9.0f * i;
        pivot->transform().SetLocalRotation(Roll(roll));
        Step();
        const glm::vec3 down = Roll(roll) * glm::vec3(0, -1, 0);
        ASSERT_TRUE(Ray(centre, down, 20, hit)) << roll;
        EXPECT_EQ(&hit.collider->gameObject(), tile) << roll;
        EXPECT_NEAR(hit.distance, 8.0f, 1e-3f) << roll;
        EXPECT_NEAR(glm::dot(hit.normal, -down), 1.0f, 1e-4f) << roll;
    }
    // After the quarter turn the floor is the right wall; the left wall is the floor.
    ASSERT_TRUE(Ray(centre, glm::vec3(1, 0, 0), 20, hit));
    EXPECT_EQ(&hit.collider->gameObject(), tile);
    ASSERT_TRUE(Ray(centre, glm::vec3(0, -1, 0), 20, hit));
    EXPECT_EQ(hit.collider->gameObject().name(), "leftTile");
    CharacterMover& mover = Runner(glm::vec3(0, 0.2f, 8));
    mover.Move(glm::vec3(0, -0.5f, 0));
    EXPECT_TRUE(mover.isGrounded());
    EXPECT_NEAR(mover.transform().position().y, mover.skinWidth(), 1e-3f);
}

TEST_P(TurningTunnelTest, CollidersFollowFlyInReparentAndActivation) {
    Build();
    RaycastHit hit;
    const glm::vec3 above(0, 4, 8);
    // Fly-in: the floor anchor rises from 4 below its resting place.
    for (float y = -4.0f; y <= 0.0f; y += 1.0f) {
        anchors[0]->transform().SetLocalPosition(glm::vec3(0, 8 + y, 0));
        ASSERT_TRUE(Ray(above, glm::vec3(0, -1, 0), 20, hit)) << y;
        EXPECT_NEAR(hit.distance, 4.0f - y, 1e-3f) << y;
    }
    // The tile moves to the other anchor (as a gate does): gone from the floor, on the wall.
    tile->transform().SetParent(&anchors[1]->transform(), false);
    tile->transform().SetLocalPosition(glm::vec3(0, -7.0f, 0));
    EXPECT_FALSE(Ray(above, glm::vec3(0, -1, 0), 20, hit));
    const glm::vec3 centre(0, 8, 8);
    ASSERT_TRUE(Ray(centre, glm::vec3(-1, 0, 0), 20, hit));
    EXPECT_EQ(&hit.collider->gameObject(), tile);
    EXPECT_NEAR(hit.distance, 6.9f, 1e-3f);
    // A hidden section is not there; shown again, it is.
    section->SetActive(false);
    EXPECT_FALSE(Ray(centre, glm::vec3(-1, 0, 0), 20, hit));
    section->SetActive(true);
    EXPECT_TRUE(Ray(centre, glm::vec3(-1, 0, 0), 20, hit));
    // The frame marker going away (and coming back) keeps every collider where it is.
    if (GetParam()) {
        tunnel->GetComponent<engine::PhysicsFrame>()->SetEnabled(false);
        pivot->transform().SetLocalRotation(Roll(90));
        ASSERT_TRUE(Ray(centre, glm::vec3(0, -1, 0), 20, hit));
        EXPECT_EQ(&hit.collider->gameObject(), tile);
        tunnel->GetComponent<engine::PhysicsFrame>()->SetEnabled(true);
        pivot->transform().SetLocalRotation(Roll(180));
        ASSERT_TRUE(Ray(centre, glm::vec3(1, 0, 0), 20, hit));
        EXPECT_EQ(&hit.collider->gameObject(), tile);
    }
}

// An object made at its place under a parent (as a level's tiles are) is met by rays where
// one made and then moved there is, under a branch the rays already know and after it turns.
TEST_P(TurningTunnelTest, ObjectsMadeInPlaceAreMetAsOnesMovedThere) {
    Build();
    pivot->transform().SetLocalRotation(Roll(90));
    Step();
    RaycastHit hit;
    ASSERT_TRUE(Ray(glm::vec3(0, 8, 8), glm::vec3(1, 0, 0), 20, hit));  // the rays have looked
    struct Case {
        const char* name;
        GameObject* parent;
        glm::vec3 local;
    };
    const Case cases[] = {
        {"under the floor's anchor", anchors[0], glm::vec3(2, -4, 1)},
        {"under the turned anchor", anchors[1], glm::vec3(-3, -5, -2)},
        {"under the section", section, glm::vec3(1, 6, 0)},
        {"under the frame itself", tunnel, glm::vec3(0, 9, 4)},
    };
    for (const Case& c : cases) {
        float distances[2][2] = {};
        for (int inPlace = 0; inPlace < 2; ++inPlace) {
            pivot->transform().SetLocalRotation(Roll(90));
            GameObject* o = nullptr;
            if (inPlace) {
                o = &engine.CreateObject("made", c.parent->transform(), c.local);
            } else {
                o = &engine.CreateObject("made", &c.parent->transform());
                o->transform().SetLocalPosition(c.local);
            }
            o->AddComponent<BoxCollider>(glm::vec3(1.0f), glm::vec3(0.0f), false);
            for (int turn = 0; turn < 2; ++turn) {
                if (turn) pivot->transform().SetLocalRotation(Roll(180));
                Step();
                const glm::vec3 at = o->transform().position();
                ASSERT_TRUE(Ray(at - glm::vec3(0, 0, 3), glm::vec3(0, 0, 1), 10, hit)) << c.name << inPlace << turn;
                EXPECT_EQ(&hit.collider->gameObject(), o) << c.name << inPlace << turn;
                distances[inPlace][turn] = hit.distance;
            }
            engine.Destroy(*o);
            Step();
        }
        for (int turn = 0; turn < 2; ++turn) EXPECT_EQ(distances[1][turn], distances[0][turn]) << c.name << turn;
        EXPECT_NEAR(distances[1][0], 2.5f, 1e-3f) << c.name;
    }
}

// Room made ahead for a hidden section's colliders (enough of them to make the grid grow):
// they still take no part while it is hidden, and once shown they are met where they
// are, after a turn too.
TEST_P(TurningTunnelTest, RoomMadeAheadForHiddenCollidersChangesNothing) {
    Build();
    for (int i = 1; i <= 150; ++i) Box("far", glm::vec3(0, -8.1f, 16.0f * i), glm::vec3(16, 0.2f, 16), &anchors[0]->transform());
    section->SetActive(false);
    Step();
    engine::PhysicsWorld& physics = engine::PhysicsOf(engine);
    const std::size_t taking = physics.colliderCount();
    physics.MakeRoomFor(*tunnel);
    RaycastHit hit;
    const glm::vec3 centre(0, 8, 8);
    EXPECT_FALSE(Ray(centre, glm::vec3(0, -1, 0), 20, hit));
    EXPECT_EQ(physics.colliderCount(), taking);
    section->SetActive(true);
    pivot->transform().SetLocalRotation(Roll(90));
    Step();
    EXPECT_EQ(physics.colliderCount(), taking + 152);
    for (int i : {0, 1, 75, 150}) {
        ASSERT_TRUE(Ray(centre + glm::vec3(0, 0, 16.0f * i), glm::vec3(1, 0, 0), 20, hit)) << i;
        EXPECT_NEAR(hit.distance, 8.0f, 1e-3f) << i;
        EXPECT_EQ(hit.collider->gameObject().name(), i == 0 ? "tile" : "far") << i;
    }
}

// Rays keep what they learnt of the colliders from one query to the next; whatever changes
// in between (a layer, a size, a move, a turn) must show in the very next ray.
TEST_P(TurningTunnelTest, RaysSeeEveryChangeMadeSinceTheLastOne) {
    Build();
    pivot->transform().SetLocalRotation(Roll(90));  // the floor tile is now the right wall
    RaycastHit hit;
    const glm::vec3 centre(0, 8, 8);
    const glm::vec3 right(1, 0, 0);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(Ray(centre, right, 20, hit)) << i;
        EXPECT_EQ(&hit.collider->gameObject(), tile) << i;
    }
    tile->SetLayer(5);
    EXPECT_FALSE(Ray(centre, right, 20, hit, 1u << 0)) << "left the default layer";
    ASSERT_TRUE(Ray(centre, right, 20, hit, 1u << 5));
    EXPECT_EQ(&hit.collider->gameObject(), tile);
    tile->SetLayer(40);
    EXPECT_FALSE(Ray(centre, right, 20, hit)) << "a layer outside 0..31 is on no mask";
    tile->SetLayer(0);
    ASSERT_TRUE(Ray(centre, right, 20, hit));
    EXPECT_NEAR(hit.distance, 8.0f, 1e-3f);

    tile->GetComponent<BoxCollider>()->SetSize(glm::vec3(16, 1.0f, 16));  // 0.4 thicker each way
    ASSERT_TRUE(Ray(centre, right, 20, hit));
    EXPECT_NEAR(hit.distance, 7.6f, 1e-3f);
    tile->GetComponent<BoxCollider>()->SetSize(glm::vec3(4, 1.0f, 4));
    EXPECT_FALSE(Ray(centre + glm::vec3(0, 0, 3), right, 20, hit)) << "shrunk away from the ray";
    ASSERT_TRUE(Ray(centre + glm::vec3(0, 0, 1), right, 20, hit));
    section->transform().SetLocalPosition(glm::vec3(0, 0, 12));
    EXPECT_FALSE(Ray(centre + glm::vec3(0, 0, 1), right, 20, hit)) << "moved along the tunnel";
    ASSERT_TRUE(Ray(centre + glm::vec3(0, 0, 3), right, 20, hit));
    pivot->transform().SetLocalRotation(Roll(180));
    ASSERT_TRUE(Ray(centre + glm::vec3(0, 0, 3), glm::vec3(0, 1, 0), 20, hit)) << "turned on to the ceiling";
    EXPECT_EQ(&hit.collider->gameObject(), tile);
    EXPECT_NEAR(hit.distance, 7.6f, 1e-3f);
}

// The same for short rays (under a cell long, as the autopilot casts a hundred a frame): they
// are answered from lists of what a small range of cells holds and from world shapes kept
// beside them. Each case changes one thing after the caches have seen the tunnel; the next
// short rays must differ from before and give, bit for bit, what a fresh walk gives.
struct ShortRayChange {
    const char* name;
    void (*change)(GameObject& tile, GameObject& section, GameObject& pivot, GameObject& anchor);
};

const ShortRayChange kShortRayChanges[] = {
    {"Layer", [](GameObject& tile, GameObject&, GameObject&, GameObject&) { tile.SetLayer(5); }},
    {"Size", [](GameObject& tile, GameObject&, GameObject&, GameObject&) { tile.GetComponent<BoxCollider>()->SetSize(glm::vec3(16, 1.0f, 16)); }},
    {"Centre", [](GameObject& tile, GameObject&, GameObject&, GameObject&) { tile.GetComponent<BoxCollider>()->SetCentre(glm::vec3(0, 0, 7.5f)); }},
    {"Trigger", [](GameObject& tile, GameObject&, GameObject&, GameObject&) { tile.GetComponent<BoxCollider>()->SetTrigger(true); }},
    {"Disabled", [](GameObject& tile, GameObject&, GameObject&, GameObject&) { tile.GetComponent<BoxCollider>()->SetEnabled(false); }},
    {"MovedInTheFrame", [](GameObject&, GameObject& section, GameObject&, GameObject&) { section.transform().SetLocalPosition(glm::vec3(0, 0, 2.5f)); }},
    // Half a unit further out, in the very cells it was in (as walls fly in).
    {"MovedWithinItsCells", [](GameObject& tile, GameObject&, GameObject&, GameObject&) { tile.transform().SetLocalPosition(glm::vec3(0, -8.6f, 0)); }},
    {"FrameMoved", [](GameObject&, GameObject&, GameObject& pivot, GameObject&) { pivot.transform().SetPosition(glm::vec3(-0.5f, 8, 0)); }},
    {"FrameTurned", [](GameObject&, GameObject&, GameObject& pivot, GameObject&) { pivot.transform().SetLocalRotation(Roll(91)); }},
    {"TileAdded", [](GameObject&, GameObject&, GameObject&, GameObject& anchor) {
         GameObject& o = anchor.engine().CreateObject("added", &anchor.transform());
         o.transform().SetLocalPosition(glm::vec3(0, -7.0f, 0));
         o.AddComponent<BoxCollider>(glm::vec3(4, 0.2f, 4));
     }},
    // A frame of its own in front of the wall (a second level, say), with a plate in it.
    {"FrameAdded", [](GameObject&, GameObject&, GameObject&, GameObject& anchor) {
         GameObject& frame = anchor.engine().CreateObject("other level");
         frame.transform().SetPosition(glm::vec3(7.5f, 8, 8));
         frame.AddComponent<engine::PhysicsFrame>();
         GameObject& o = anchor.engine().CreateObject("plate", &frame.transform());
         o.AddComponent<BoxCollider>(glm::vec3(0.2f, 2, 4));
     }},
    {"Deactivated", [](GameObject& tile, GameObject&, GameObject&, GameObject&) { tile.SetActive(false); }},
    {"Destroyed", [](GameObject& tile, GameObject&, GameObject&, GameObject&) { tile.engine().Destroy(tile); }},
    // Hung under the pivot outside the level's frame: the same place, another frame.
    {"Reparented", [](GameObject& tile, GameObject&, GameObject& pivot, GameObject&) {
         tile.transform().SetParent(&pivot.transform(), true);
         tile.transform().SetPosition(tile.transform().position() + glm::vec3(-0.5f, 0, 0));
     }},
};

void PrintTo(const ShortRayChange& c, std::ostream* os) { *os << c.name; }

class ShortRayChangeTest : public PhysicsTest, public ::testing::WithParamInterface<ShortRayChange> {
protected:
    // A tunnel turned a quarter, its floor now the right-hand wall (x 8 to 8.2), one tile
    // under an anchor under a section, as the level hangs them.
    struct Wall {
        GameObject &pivot, &section, &anchor, &tile;
    };
    Wall BuildWall() {
        GameObject& pivot = engine.CreateObject("pivot");
        pivot.transform().SetPosition(glm::vec3(0, 8, 0));
        GameObject& tunnel = engine.CreateObject("tunnel", &pivot.transform());
        tunnel.transform().SetLocalPosition(glm::vec3(0, -8, 0));
        tunnel.AddComponent<engine::PhysicsFrame>();
        GameObject& section = engine.CreateObject("section", &tunnel.transform());
        section.transform().SetLocalPosition(glm::vec3(0, 0, 8));
        GameObject& anchor = engine.CreateObject("anchor", &section.transform());
        anchor.transform().SetLocalPosition(glm::vec3(0, 8, 0));
        GameObject& tile = Box("tile", glm::vec3(0, -8.1f, 0), glm::vec3(16, 0.2f, 16), &anchor.transform());
        pivot.transform().SetLocalRotation(Roll(90));
        Step();
        return {pivot, section, anchor, tile};
    }
    struct Answer {
        bool hits = false;
        RaycastHit hit;
    };
    // Bit for bit: a memo may not even round differently.
    static bool same(const Answer& a, const Answer& b) {
        return a.hits == b.hits && (!a.hits || (std::memcmp(&a.hit.distance, &b.hit.distance, sizeof(float)) == 0 &&
                                                std::memcmp(&a.hit.point, &b.hit.point, sizeof(glm::vec3)) == 0 &&
                                                std::memcmp(&a.hit.normal, &b.hit.normal, sizeof(glm::vec3)) == 0 && a.hit.collider == b.hit.collider));
    }
};

TEST_P(ShortRayChangeTest, TheNextShortRaysSeeIt) {
    const Wall w = BuildWall();
    GameObject &pivot = w.pivot, &section = w.section, &anchor = w.anchor, &tile = w.tile;
    engine::PhysicsWorld& physics = engine::PhysicsOf(engine);
    // Short rays at the wall, on tile edges and off them, along +x and along +x with negative
    // zeros (another bit pattern of the same direction).
    std::vector<std::pair<glm::vec3, glm::vec3>> rays;
    for (float z : {-0.5f, 0.0f, 1.0f, 8.0f, 15.5f, 16.0f}) {
        for (float y : {7.0f, 8.0f, 8.3f}) {
            rays.push_back({glm::vec3(6.5f, y, z), glm::vec3(1, 0, 0)});
            rays.push_back({glm::vec3(6.5f, y, z), glm::vec3(1, -0.0f, -0.0f)});
        }
    }
    auto cast = [&](bool caches) {
        std::vector<Answer> out(rays.size());
        physics.SetQueryCaches(caches);
        for (std::size_t k = 0; k < rays.size(); ++k) out[k].hits = physics.Raycast(rays[k].first, rays[k].second, 3.0f, 1u, out[k].hit);
        physics.SetQueryCaches(true);
        return out;
    };
    const std::vector<Answer> before = cast(true);
    ASSERT_TRUE(before[6].hits) << "the wall is met before the change";
    GetParam().change(tile, section, pivot, anchor);
    const std::vector<Answer> cached = cast(true);
    const std::vector<Answer> walked = cast(false);
    bool changed = false;
    for (std::size_t k = 0; k < rays.size(); ++k) {
        EXPECT_TRUE(same(cached[k], walked[k])) << "ray " << k;
        changed = changed || !same(cached[k], before[k]);
    }
    EXPECT_TRUE(changed) << "the change shows in the rays";
}

// A RayProbe keeps the run's set-up and its last lookups between casts: each change made
// between two of its casts must show in the next one, bit for bit as a fresh walk gives it,
// whether it asks for the hit or only whether there is one.
TEST_P(ShortRayChangeTest, AProbeSeesItAtItsNextCast) {
    const Wall w = BuildWall();
    GameObject &pivot = w.pivot, &section = w.section, &anchor = w.anchor, &tile = w.tile;
    engine::PhysicsWorld& physics = engine::PhysicsOf(engine);
    // Stations a step apart along the wall, on tile edges and off them, as a run of rays is
    // cast: neighbours share their cells.
    std::vector<glm::vec3> origins;
    for (float y : {7.0f, 8.0f, 8.3f}) {
        for (float z = -1.0f; z <= 17.0f; z += 0.5f) origins.push_back(glm::vec3(6.5f, y, z));
    }
    // Along +x, and along +x with negative zeros (another bit pattern of the same direction).
    const glm::vec3 directions[] = {glm::vec3(1, 0, 0), glm::vec3(1, -0.0f, -0.0f)};
    std::vector<engine::RayProbe> probes;
    for (glm::vec3 d : directions) probes.push_back(physics.Probe(d, 3.0f, 1u));
    auto probed = [&] {
        std::vector<Answer> out;
        for (engine::RayProbe& probe : probes) {
            for (glm::vec3 o : origins) {
                Answer a;
                a.hits = probe.Cast(o, a.hit);
                EXPECT_EQ(probe.Hits(o), a.hits) << "whether it hits, from " << o.y << " " << o.z;
                out.push_back(a);
            }
        }
        return out;
    };
    auto walked = [&] {
        std::vector<Answer> out;
        physics.SetQueryCaches(false);
        for (glm::vec3 d : directions) {
            for (glm::vec3 o : origins) {
                Answer a;
                a.hits = physics.Raycast(o, d, 3.0f, 1u, a.hit);
                out.push_back(a);
            }
        }
        physics.SetQueryCaches(true);
        return out;
    };
    const std::vector<Answer> before = probed();
    ASSERT_TRUE(before[origins.size() / 2].hits) << "the wall is met before the change";
    GetParam().change(tile, section, pivot, anchor);
    const std::vector<Answer> after = probed();
    const std::vector<Answer> fresh = walked();
    bool changed = false;
    for (std::size_t k = 0; k < after.size(); ++k) {
        EXPECT_TRUE(same(after[k], fresh[k])) << "ray " << k;
        changed = changed || !same(after[k], before[k]);
    }
    EXPECT_TRUE(changed) << "the change shows in the rays";
    // And again once the caches were switched off and on between casts.
    const std::vector<Answer> again = probed();
    for (std::size_t k = 0; k < again.size(); ++k) EXPECT_TRUE(same(again[k], fresh[k])) << "ray " << k;
}

// A probe whose ray Raycast would refuse hits nothing, as Raycast does; a default one too.
TEST_F(PhysicsTest, AProbeOfARayRaycastRefusesHitsNothing) {
    Box("wall", glm::vec3(0, 0, 2), glm::vec3(4, 4, 1));
    engine::PhysicsWorld& physics = engine::PhysicsOf(engine);
    const struct {
        const char* name;
        glm::vec3 direction;
        float length;
    } cases[] = {{"zero direction", glm::vec3(0), 5.0f}, {"zero length", glm::vec3(0, 0, 1), 0.0f},
                 {"negative length", glm::vec3(0, 0, 1), -1.0f}, {"NaN length", glm::vec3(0, 0, 1), NAN},
                 {"infinite direction", glm::vec3(0, 0, INFINITY), 5.0f}};
    RaycastHit hit;
    for (const auto& c : cases) {
        engine::RayProbe probe = physics.Probe(c.direction, c.length, kAll);
        EXPECT_EQ(probe.Cast(glm::vec3(0), hit), Ray(glm::vec3(0), c.direction, c.length, hit)) << c.name;
        EXPECT_FALSE(probe.Cast(glm::vec3(0), hit)) << c.name;
        EXPECT_FALSE(probe.Hits(glm::vec3(0))) << c.name;
    }
    engine::RayProbe probe = physics.Probe(glm::vec3(0, 0, 2), 5.0f, kAll);  // not unit: made unit as Raycast does
    ASSERT_TRUE(probe.Cast(glm::vec3(0), hit));
    EXPECT_FLOAT_EQ(hit.distance, 1.5f);
    EXPECT_TRUE(probe.Hits(glm::vec3(0)));
    engine::RayProbe none;
    EXPECT_FALSE(none.Cast(glm::vec3(0), hit));
    EXPECT_FALSE(none.Hits(glm::vec3(0)));
}

// A probe reuses the list of its last range of cells while each edge of the ray's box stays
// within that range's spans: at the spans' very edges (cell borders, a float either side,
// and the tiniest values either side of zero, which the cell maths may round across) each
// cast must still give, bit for bit, what a fresh walk gives. The frame sits at the origin
// unturned, so its coordinates are the world's and reach zero exactly.
TEST_F(PhysicsTest, AProbeAgreesWithAFreshWalkAtTheEdgesOfItsCells) {
    GameObject& frame = engine.CreateObject("frame");
    frame.AddComponent<engine::PhysicsFrame>();
    // Tiles 2 by 2 on the cells' borders, each at its own depth, so that a list of the wrong
    // cells shows in the distance: a floor, and a wall on either side.
    int k = 0;
    for (float a = -5.0f; a <= 5.0f; a += 2.0f) {
        for (float b = -5.0f; b <= 5.0f; b += 2.0f, ++k) {
            const float depth = 0.03f * static_cast<float>(k % 17);
            Box("floor", glm::vec3(a, -1 - depth, b), glm::vec3(2, 0.2f, 2), &frame.transform());
            Box("right", glm::vec3(2.5f + depth, a, b), glm::vec3(0.2f, 2, 2), &frame.transform());
            Box("left", glm::vec3(-2.5f - depth, a, b), glm::vec3(0.2f, 2, 2), &frame.transform());
        }
    }
    Step();
    engine::PhysicsWorld& physics = engine::PhysicsOf(engine);
    std::vector<float> edges;
    for (float e : {0.0f, 2.0f, -2.0f, 4.0f, -4.0f, 6.0f}) {
        edges.push_back(e);
        edges.push_back(std::nextafter(e, INFINITY));
        edges.push_back(std::nextafter(e, -INFINITY));
    }
    for (float t : {1e-45f, 1e-38f, 0x1p-100f, 0x1p-99f, 1e-30f}) {
        edges.push_back(t);
        edges.push_back(-t);
    }
    edges.push_back(-0.0f);
    const struct {
        const char* name;
        glm::vec3 direction;
        float length;
        bool sideways;  // the edges run along y and z (else along x and z)
    } probes[] = {{"down", glm::vec3(0, -1, 0), 2.0f, false}, {"right", glm::vec3(1, 0, 0), 3.0f, true},
                  {"left", glm::vec3(-1, 0, 0), 3.0f, true}, {"down, by a hair off", glm::vec3(1e-7f, -1, 0), 2.0f, false}};
    auto bits = [](const RaycastHit& a, const RaycastHit& b) {
        return std::memcmp(&a.distance, &b.distance, sizeof(float)) == 0 && std::memcmp(&a.point, &b.point, sizeof(glm::vec3)) == 0 &&
               std::memcmp(&a.normal, &b.normal, sizeof(glm::vec3)) == 0 && a.collider == b.collider;
    };
    for (const auto& c : probes) {
        engine::RayProbe probe = physics.Probe(c.direction, c.length, kAll);
        int hits = 0;
        for (float u : edges) {
            for (float v : edges) {
                // From the floor's top down, or from beside the walls across.
                const glm::vec3 origin = c.sideways ? glm::vec3(0.5f, u, v) : glm::vec3(u, 0.5f, v);
                RaycastHit probed, walked;
                const bool got = probe.Cast(origin, probed);
                const bool any = probe.Hits(origin);
                physics.SetQueryCaches(false);
                const bool fresh = physics.Raycast(origin, c.direction, c.length, kAll, walked);
                physics.SetQueryCaches(true);
                EXPECT_EQ(got, fresh) << c.name << " from " << u << " " << v;
                EXPECT_EQ(any, fresh) << c.name << " from " << u << " " << v;
                if (got && fresh) {
                    EXPECT_TRUE(bits(probed, walked)) << c.name << " from " << u << " " << v;
                }
                hits += fresh;
            }
        }
        EXPECT_GT(hits, 0) << c.name << ": the stations meet something";
        EXPECT_LT(hits, static_cast<int>(edges.size() * edges.size())) << c.name << ": and miss somewhere";
    }
}

// A probe proves, for a region of origins its casts keep falling in, which candidates a
// ray from there could meet, and answers later casts there from that while the region's
// cells and the frame stand. The tunnel here is turned a quarter (so regions are laid out)
// and its tiles straddle the regions' edges at several depths, with a ball among them. Each
// origin is cast several times in a row (the first sightings prove, the later ones are
// answered), on region edges and a float either side; after each change (in the region's
// cells, elsewhere, or everywhere) every cast must still be, bit for bit, a fresh walk's.
TEST_F(PhysicsTest, AProbeAnswersFromWhatItProvedAsAFreshWalkDoes) {
    GameObject& pivot = engine.CreateObject("pivot");
    pivot.transform().SetPosition(glm::vec3(0, 8, 0));
    GameObject& tunnel = engine.CreateObject("tunnel", &pivot.transform());
    tunnel.transform().SetLocalPosition(glm::vec3(0, -8, 0));
    tunnel.AddComponent<engine::PhysicsFrame>();
    std::vector<GameObject*> tiles;
    int k = 0;
    for (float x = -5.0f; x <= 5.0f; x += 2.0f) {
        for (float z = 1.0f; z <= 13.0f; z += 2.0f, ++k) {
            const float depth = 0.05f * static_cast<float>(k % 7);
            tiles.push_back(&Box("tile", glm::vec3(x, -0.5f - depth, z), glm::vec3(2, 1, 2), &tunnel.transform()));
        }
    }
    GameObject& ball = engine.CreateObject("ball", &tunnel.transform());
    ball.transform().SetLocalPosition(glm::vec3(0.5f, 0.3f, 6.5f));
    ball.AddComponent<engine::SphereCollider>(0.4f);
    GameObject& wall = Box("wall", glm::vec3(7.1f, 4, 7), glm::vec3(0.2f, 8, 14), &tunnel.transform());
    pivot.transform().SetLocalRotation(Roll(-90));
    Step();
    engine::PhysicsWorld& physics = engine::PhysicsOf(engine);
    // In the world the floor is now the left-hand wall: rays go along -x down on to it, and
    // along +y (sideways) at the wall that was on the right.
    const glm::vec3 floorDir = glm::normalize(Roll(-90) * glm::vec3(0, -1, 0));
    const glm::vec3 wallDir = glm::normalize(Roll(-90) * glm::vec3(1, 0, 0));
    std::vector<float> across, along;
    for (float e = -6.0f; e <= 6.0f; e += 1.0f) {
        across.push_back(e);
        across.push_back(std::nextafter(e, INFINITY));
        across.push_back(std::nextafter(e, -INFINITY));
        across.push_back(e + 0.25f);
    }
    for (float e = 0.0f; e <= 14.0f; e += 0.5f) {
        along.push_back(e);
        along.push_back(std::nextafter(e, INFINITY));
    }
    struct Run {
        const char* name;
        glm::vec3 dir;
        float length;
        float height;  // above the floor
    };
    const Run runs[] = {{"down", floorDir, 2.0f, 1.0f}, {"down from higher", floorDir, 2.0f, 1.7f}, {"at the wall", wallDir, 3.0f, 1.0f}};
    std::vector<engine::RayProbe> probes;
    for (const Run& run : runs) probes.push_back(physics.Probe(run.dir, run.length, kAll));
    auto bits = [](const RaycastHit& a, const RaycastHit& b) {
        return std::memcmp(&a.distance, &b.distance, sizeof(float)) == 0 && std::memcmp(&a.point, &b.point, sizeof(glm::vec3)) == 0 &&
               std::memcmp(&a.normal, &b.normal, sizeof(glm::vec3)) == 0 && a.collider == b.collider;
    };
    // A point on the turned floor: u across it, v along the tunnel, h above it.
    auto at = [](float u, float v, float h) { return glm::vec3(0, 8, 0) + Roll(-90) * (glm::vec3(u, h, v) - glm::vec3(0, 8, 0)); };
    auto castAll = [&](const char* when) {
        int hits = 0, misses = 0;
        for (std::size_t r = 0; r < std::size(runs); ++r) {
            for (float u : across) {
                for (float v : along) {
                    const glm::vec3 origin = runs[r].dir == wallDir ? at(5.5f, v, u + 6.5f) : at(u, v, runs[r].height);
                    RaycastHit walked;
                    physics.SetQueryCaches(false);
                    const bool fresh = physics.Raycast(origin, runs[r].dir, runs[r].length, kAll, walked);
                    physics.SetQueryCaches(true);
                    for (int again = 0; again < 4; ++again) {
                        RaycastHit probed;
                        const bool got = probes[r].Cast(origin, probed);
                        ASSERT_EQ(got, fresh) << when << ", " << runs[r].name << " from " << u << " " << v;
                        ASSERT_EQ(probes[r].Hits(origin), fresh) << when << ", " << runs[r].name << " from " << u << " " << v;
                        engine::Collider* met = nullptr;
                        ASSERT_EQ(probes[r].Meets(origin, met), fresh) << when << ", " << runs[r].name << " from " << u << " " << v;
                        if (fresh) {
                            ASSERT_EQ(met, walked.collider) << when << ", " << runs[r].name << " from " << u << " " << v;
                        }
                        if (got) {
                            ASSERT_TRUE(bits(probed, walked)) << when << ", " << runs[r].name << " from " << u << " " << v;
                        }
                    }
                    (fresh ? hits : misses)++;
                }
            }
        }
        EXPECT_GT(hits, 0) << when;
        EXPECT_GT(misses, 0) << when;
    };
    castAll("first");
    ASSERT_FALSE(HasFatalFailure());
    const struct {
        const char* name;
        std::function<void()> change;
    } changes[] = {
        {"a tile moved within its cells", [&] { tiles[9]->transform().SetLocalPosition(tiles[9]->transform().localPosition() + glm::vec3(0, -0.3f, 0)); }},
        {"a tile far off moved", [&] { tiles.back()->transform().SetLocalPosition(tiles.back()->transform().localPosition() + glm::vec3(0, 0.2f, 0)); }},
        {"a tile made a trigger", [&] { tiles[20]->GetComponent<BoxCollider>()->SetTrigger(true); }},
        {"a tile switched off", [&] { tiles[15]->GetComponent<BoxCollider>()->SetEnabled(false); }},
        {"the ball moved on to a tile edge", [&] { ball.transform().SetLocalPosition(glm::vec3(-1.0f, 0.3f, 4.0f)); }},
        {"a tile grown", [&] { tiles[3]->GetComponent<BoxCollider>()->SetSize(glm::vec3(2, 1.4f, 3)); }},
        {"a tile added", [&] { Box("added", glm::vec3(-2, 0.2f, 9), glm::vec3(1, 0.3f, 1), &tunnel.transform()); }},
        {"a large plate added across it all", [&] { Box("plate", glm::vec3(0, 0.35f, 7), glm::vec3(400, 0.1f, 400), &tunnel.transform()); }},
        {"the wall moved", [&] { wall.transform().SetLocalPosition(glm::vec3(6.2f, 4, 7)); }},
        {"the tunnel moved", [&] { pivot.transform().SetPosition(glm::vec3(0, 8, 0.5f)); }},
    };
    for (const auto& c : changes) {
        c.change();
        castAll(c.name);
        ASSERT_FALSE(HasFatalFailure());
    }
}

INSTANTIATE_TEST_SUITE_P(Changes, ShortRayChangeTest, ::testing::ValuesIn(kShortRayChanges),
                         [](const auto& info) { return std::string(info.param.name); });

// The game's turn: the runner stands 0.9 from the left wall; the tunnel is hung under a
// pivot 1 above the runner, rolled +90 over 0.35 s while the runner keeps running with no
// vertical speed, hung back, and the runner is nudged 0.3 down. The new floor ends about
// 0.1 above the runner's feet: the mover must land on it and keep running there.
TEST_P(TurningTunnelTest, RunnerLandsOnTheNewFloorAfterAQuarterTurn) {
    GameObject& level = engine.CreateObject("level");
    GameObject& pivotObject = engine.CreateObject("pivot", &level.transform());
    GameObject& root = engine.CreateObject("tunnel", &level.transform());
    if (GetParam()) root.AddComponent<engine::PhysicsFrame>();
    for (int s = 0; s < 4; ++s) {
        GameObject& sec = engine.CreateObject("section", &root.transform());
        sec.transform().SetLocalPosition(glm::vec3(0, 0, 16.0f * s + 8.0f));
        for (int side = 0; side < 4; ++side) {
            GameObject& anchor = engine.CreateObject("anchor", &sec.transform());
            anchor.transform().SetLocalPosition(glm::vec3(0, 8, 0));
            anchor.transform().SetLocalRotation(Roll(-90.0f * side));
            for (int row = 0; row < 8; ++row) {
                for (int col = 0; col < 8; ++col) {
                    GameObject& t = engine.CreateObject("tile", &anchor.transform());
                    t.transform().SetLocalPosition(glm::vec3(2.0f * col - 7.0f, -8.0f, 2.0f * row - 7.0f));
                    t.AddComponent<BoxCollider>(glm::vec3(2, 1, 2), glm::vec3(0, -0.5f, 0));
                    t.AddComponent<BoxCollider>(glm::vec3(2, 0.5f, 2), glm::vec3(0, 0.05f, 0), true);
                }
            }
        }
    }
    CharacterMover& mover = Runner(glm::vec3(-7.1f, 0.0f, 2.0f));
    const float dt = 1.0f / 60.0f;
    for (int i = 0; i < 10; ++i) {
        Step();
        mover.Move(glm::vec3(0, -5.0f, 12.5f) * dt);
        ASSERT_TRUE(mover.isGrounded());
    }
    RaycastHit hit;
    ASSERT_TRUE(Ray(mover.transform().position() + glm::vec3(0, 1, 0), glm::vec3(-1, 0, 0), 1.0f, hit)) << "wall probe";

    const glm::vec3 pivot = mover.transform().position() + glm::vec3(0, 1, 0);
    const float newFloor = pivot.y - (pivot.x + 8.0f);  // the left wall, turned under the pivot
    pivotObject.transform().SetPosition(pivot);
    root.transform().SetParent(&pivotObject.transform(), true);
    const int frames = 21;  // 0.35 s
    for (int i = 1; i <= frames; ++i) {
        pivotObject.transform().SetRotation(Roll(90.0f * i / frames));
        Step();
        mover.Move(glm::vec3(0, 0, 12.5f) * dt);
        const glm::vec3 feet = mover.transform().position();
        ASSERT_GT(feet.y, -0.5f) << "pushed out of the tunnel at frame " << i;
    }
    root.transform().SetParent(&level.transform(), true);
    mover.Move(glm::vec3(0, -0.3f, 0));
    EXPECT_TRUE(mover.isGrounded());
    EXPECT_NEAR(mover.transform().position().y, newFloor + mover.skinWidth(), 2e-3f);
    for (int i = 0; i < 60; ++i) {
        Step();
        mover.Move(glm::vec3(0, -5.0f, 12.5f) * dt);
        ASSERT_TRUE(mover.isGrounded()) << i;
    }
    EXPECT_NEAR(mover.transform().position().y, newFloor + mover.skinWidth(), 2e-3f);
}

INSTANTIATE_TEST_SUITE_P(Frames, TurningTunnelTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? std::string("InFrame") : std::string("InWorld"); });

// ---------------------------------------------------------------- what a runner meets, step after step

// A runner that stays within the same grid cells asks about the same neighbourhood step
// after step: whatever changed there since (a piece moved within its cells or out of them,
// switched off, destroyed, made a trigger or not, grown, a new one made, the level turned)
// must show in the very next step's contacts and the very next move.
class NearbyTest;
struct NearbyChange {
    const char* name;
    glm::vec3 start;  // the holder's place; the piece sits at its origin
    void (*change)(NearbyTest&);
    const char* expected;
};

class NearbyTest : public PhysicsTest, public ::testing::WithParamInterface<std::tuple<NearbyChange, bool>> {
public:
    // level (a PhysicsFrame or not) > holder > piece (a 0.4 cube, or a 0.2 x 2 x 2 wall),
    // beside a runner whose capsule spans x -0.5..0.5, y 0..2, z 0.5..1.5.
    void Build(bool trigger) {
        level = &engine.CreateObject("level");
        if (std::get<1>(GetParam())) level->AddComponent<engine::PhysicsFrame>();
        holder = &engine.CreateObject("holder", &level->transform());
        holder->transform().SetLocalPosition(std::get<0>(GetParam()).start);
        piece = &Box("piece", glm::vec3(0), trigger ? glm::vec3(0.4f) : glm::vec3(0.2f, 2, 2), &holder->transform(), trigger);
        mover = &Runner(glm::vec3(0, 0, 1));
        mover->SetCollisionMask(1u << 0);
        mover->gameObject().AddComponent<Contacts>(&log);
    }
    // What the runner touched in the last step: the others' names, sorted.
    std::string Touched() {
        std::vector<std::string> names;
        for (const std::string& line : log) {
            if (line.rfind("runner ", 0) == 0) names.push_back(line.substr(line.find(' ', 7) + 1));
        }
        std::sort(names.begin(), names.end());
        std::string out;
        for (const std::string& n : names) out += (out.empty() ? "" : " ") + n;
        log.clear();
        return out;
    }
    void Change() { std::get<0>(GetParam()).change(*this); }

    using PhysicsTest::Box;
    using PhysicsTest::engine;
    GameObject* level = nullptr;
    GameObject* holder = nullptr;
    GameObject* piece = nullptr;
    CharacterMover* mover = nullptr;
};

std::string CaseName(const ::testing::TestParamInfo<std::tuple<NearbyChange, bool>>& info) {
    std::string name = std::get<0>(info.param).name;
    std::replace(name.begin(), name.end(), ' ', '_');
    return name + (std::get<1>(info.param) ? "_InFrame" : "_InWorld");
}

const glm::vec3 kTouching(0.6f, 1.0f, 1.0f);  // the cube overlaps the capsule
const glm::vec3 kBeside(1.6f, 1.0f, 1.0f);    // in the same cells, clear of it
const glm::vec3 kFar(9.0f, 1.0f, 1.0f);       // cells away
const glm::vec3 kWallAhead(0.95f, 1.0f, 1.0f);  // the wall, 0.35 ahead of the capsule
const glm::vec3 kWallBeside(2.5f, 1.0f, 1.0f);  // in the same cells, out of reach
const glm::vec3 kWallInReach(0.95f, 1.0f, 2.9f);  // in the same cells, within a move's reach, clear of the capsule

void MoveHolder(NearbyTest& t, glm::vec3 p) { t.holder->transform().SetLocalPosition(p); }
void Nothing(NearbyTest&) {}
void HolderTouching(NearbyTest& t) { MoveHolder(t, kTouching); }
void HolderBeside(NearbyTest& t) { MoveHolder(t, kBeside); }
void HolderWallAhead(NearbyTest& t) { MoveHolder(t, kWallAhead); }
void HolderWallBeside(NearbyTest& t) { MoveHolder(t, kWallBeside); }
void PieceItselfAside(NearbyTest& t) { t.piece->transform().SetLocalPosition(glm::vec3(1.5f, 0, 0)); }
void SwitchOff(NearbyTest& t) { t.piece->SetActive(false); }
void Destroy(NearbyTest& t) { t.engine.Destroy(*t.piece); }
void FlipTrigger(NearbyTest& t) {
    BoxCollider* c = t.piece->GetComponent<BoxCollider>();
    c->SetTrigger(!c->isTrigger());
}
void OffTheMask(NearbyTest& t) { t.piece->SetLayer(3); }
void GrowPastTheCells(NearbyTest& t) { t.piece->GetComponent<BoxCollider>()->SetSize(glm::vec3(3.2f, 2.0f, 300.0f)); }
void Shrink(NearbyTest& t) { t.piece->GetComponent<BoxCollider>()->SetSize(glm::vec3(0.05f)); }
void AnotherCube(NearbyTest& t) { t.Box("second", kTouching, glm::vec3(0.4f), &t.level->transform(), true); }
void AnotherWall(NearbyTest& t) { t.Box("second", kWallAhead, glm::vec3(0.2f, 2, 2), &t.level->transform()); }
void TurnTheLevel(NearbyTest& t) { t.level->transform().SetLocalRotation(Roll(180)); }
void HangOnTheRunner(NearbyTest& t) { t.piece->transform().SetParent(&t.mover->transform(), true); }

class NearbyTriggerTest : public NearbyTest {};
class NearbySolidTest : public NearbyTest {};

TEST_P(NearbyTriggerTest, ContactsSeeEveryChangeNearARunnerInTheSameCells) {
    Build(true);
    for (int i = 0; i < 3; ++i) Step();  // the same question three times: the answers are kept
    Touched();
    Change();
    Step();
    EXPECT_EQ(Touched(), std::get<0>(GetParam()).expected);
}

INSTANTIATE_TEST_SUITE_P(Changes, NearbyTriggerTest,
                         ::testing::Combine(::testing::Values(NearbyChange{"still", kTouching, Nothing, "piece"},
                                                              NearbyChange{"slid off within its cells", kTouching, HolderBeside, ""},
                                                              NearbyChange{"slid on within its cells", kBeside, HolderTouching, "piece"},
                                                              NearbyChange{"came from other cells", kFar, HolderTouching, "piece"},
                                                              NearbyChange{"moved aside by its own transform", kTouching, PieceItselfAside, ""},
                                                              NearbyChange{"switched off", kTouching, SwitchOff, ""},
                                                              NearbyChange{"destroyed", kTouching, Destroy, ""},
                                                              NearbyChange{"no longer a trigger", kTouching, FlipTrigger, ""},
                                                              NearbyChange{"grown past the cells", kBeside, GrowPastTheCells, "piece"},
                                                              NearbyChange{"shrunk", kTouching, Shrink, ""},
                                                              NearbyChange{"another made there", kBeside, AnotherCube, "second"},
                                                              NearbyChange{"the level turned", kTouching, TurnTheLevel, ""}),
                                            ::testing::Bool()),
                         CaseName);

TEST_P(NearbySolidTest, MovesSeeEveryChangeNearARunnerInTheSameCells) {
    Build(false);
    for (int i = 0; i < 3; ++i) mover->Move(glm::vec3(0));  // the same question three times
    Change();
    mover->Move(glm::vec3(0.6f, 0, 0));
    const bool blocked = mover->transform().position().x < 0.5f;
    EXPECT_EQ(blocked ? "blocked" : "free", std::string(std::get<0>(GetParam()).expected));
}

INSTANTIATE_TEST_SUITE_P(Changes, NearbySolidTest,
                         ::testing::Combine(::testing::Values(NearbyChange{"still", kWallAhead, Nothing, "blocked"},
                                                              NearbyChange{"slid off within its cells", kWallAhead, HolderWallBeside, "free"},
                                                              NearbyChange{"slid on within its cells", kWallBeside, HolderWallAhead, "blocked"},
                                                              NearbyChange{"came from other cells", kFar, HolderWallAhead, "blocked"},
                                                              NearbyChange{"switched off", kWallAhead, SwitchOff, "free"},
                                                              NearbyChange{"destroyed", kWallAhead, Destroy, "free"},
                                                              NearbyChange{"made a trigger", kWallAhead, FlipTrigger, "free"},
                                                              NearbyChange{"off the mask", kWallAhead, OffTheMask, "free"},
                                                              NearbyChange{"grown past the cells", kWallBeside, GrowPastTheCells, "blocked"},
                                                              NearbyChange{"slid on from within reach", kWallInReach, HolderWallAhead, "blocked"},
                                                              NearbyChange{"another made there", kWallBeside, AnotherWall, "blocked"},
                                                              NearbyChange{"hung on the runner", kWallAhead, HangOnTheRunner, "free"},
                                                              NearbyChange{"the level turned", kWallAhead, TurnTheLevel, "free"}),
                                            ::testing::Bool()),
                         CaseName);

// A mover's shape is made again when it moves itself; anything else that moves it (a
// teleport, its parent moving, scaling or taking it elsewhere, a new radius) must show in
// the very next ray too.
struct MoverMove {
    const char* name;
    void (*move)(GameObject& parent, CharacterMover& mover);
    float distance;  // from a ray cast along -x from (4, 1, 0)
};

class MoverMovedTest : public PhysicsTest, public ::testing::WithParamInterface<MoverMove> {};

TEST_P(MoverMovedTest, RaysFindTheMoverWhereverItWasTaken) {
    GameObject& parent = engine.CreateObject("parent");
    GameObject& o = engine.CreateObject("runner", &parent.transform());
    CharacterMover& mover = o.AddComponent<CharacterMover>(0.5f, 2.0f, glm::vec3(0.0f, 1.0f, 0.0f));
    RaycastHit hit;
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(Ray(glm::vec3(4, 1, 0), glm::vec3(-1, 0, 0), 20, hit));
        EXPECT_NEAR(hit.distance, 3.5f, 1e-4f);
    }
    GetParam().move(parent, mover);
    ASSERT_TRUE(Ray(glm::vec3(4, 1, 0), glm::vec3(-1, 0, 0), 20, hit));
    EXPECT_EQ(hit.collider, &mover);
    EXPECT_NEAR(hit.distance, GetParam().distance, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(
    Moves, MoverMovedTest,
    ::testing::Values(MoverMove{"Teleported", [](GameObject&, CharacterMover& m) { m.transform().SetPosition(glm::vec3(1, 0, 0)); }, 2.5f},
                      MoverMove{"ParentMoved", [](GameObject& p, CharacterMover&) { p.transform().SetPosition(glm::vec3(-1, 0, 0)); }, 4.5f},
                      MoverMove{"ParentScaled", [](GameObject& p, CharacterMover&) { p.transform().SetLocalScale(glm::vec3(2.0f)); }, 3.0f},
                      MoverMove{"TakenToAnotherParent",
                                [](GameObject& p, CharacterMover& m) {
                                    GameObject& other = p.engine().CreateObject("other");
                                    other.transform().SetPosition(glm::vec3(2, 0, 0));
                                    m.transform().SetParent(&other.transform(), false);
                                },
                                1.5f},
                      MoverMove{"GivenANewRadius", [](GameObject&, CharacterMover& m) { m.SetRadius(1.0f); }, 3.0f},
                      // Its own move, at the top of the scene, scaled and turned: a radius of 1
                      // one unit along x.
                      MoverMove{"MovedItselfAtTheTop",
                                [](GameObject&, CharacterMover& m) {
                                    m.transform().SetParent(nullptr, true);
                                    m.transform().SetLocalScale(glm::vec3(2.0f));
                                    m.transform().SetRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
                                    m.Move(glm::vec3(1, 0, 0));
                                },
                                2.0f}),
    [](const auto& info) { return std::string(info.param.name); });

// The runner turns itself just before it moves, every frame, and its move then skips the
// sync when that turn is the only change since the last one. Whatever else changed with
// the turn, or hangs on the runner and turned with it (a collider, a frame, another
// mover), is where it now is for the move and for the next ray (a move of zero, as a
// runner standing still makes, leaves no change of its own behind for a later sync).
class TurnThenMoveTest;
struct TurnThenMove {
    const char* name;
    // Made before the first move: what hangs on the runner, or the wall that changes.
    void (*build)(TurnThenMoveTest& t, CharacterMover& runner, GameObject*& thing);
    void (*change)(GameObject* thing);  // with the turn, or nothing
    glm::vec3 move;
    float x;        // where the runner's feet end along x
    float rayHits;  // from (0, 1, 4) along -z after the move: distance, or -1 for nothing
};

class TurnThenMoveTest : public PhysicsTest, public ::testing::WithParamInterface<TurnThenMove> {
public:
    using PhysicsTest::Box;
    using PhysicsTest::engine;
};

void NoChange(GameObject*) {}
void WallAhead(TurnThenMoveTest& t, CharacterMover&, GameObject*& thing) {
    thing = &t.Box("wall", glm::vec3(3, 1, 0), glm::vec3(0.2f, 2, 2));
}
void WallAway(GameObject* wall) { wall->transform().SetPosition(glm::vec3(3, 1, 30)); }
void WallNearer(GameObject* wall) { wall->transform().SetPosition(glm::vec3(1.2f, 1, 0)); }
// Hung 2 to the runner's right (+x), off the ray's line; the runner's quarter turn takes it
// 2 along +z, onto the line between the ray's start and the runner.
void PlateOnTheRunner(TurnThenMoveTest& t, CharacterMover& runner, GameObject*& thing) {
    thing = &t.Box("plate", glm::vec3(2, 1, 0), glm::vec3(1, 1, 0.2f), &runner.transform());
}
void FrameOnTheRunner(TurnThenMoveTest& t, CharacterMover& runner, GameObject*& thing) {
    GameObject& frame = t.engine.CreateObject("frame", &runner.transform());
    frame.AddComponent<engine::PhysicsFrame>();
    thing = &t.Box("plate", glm::vec3(2, 1, 0), glm::vec3(1, 1, 0.2f), &frame.transform());
}
void MoverOnTheRunner(TurnThenMoveTest& t, CharacterMover& runner, GameObject*& thing) {
    GameObject& o = t.engine.CreateObject("rider", &runner.transform());
    o.transform().SetLocalPosition(glm::vec3(2, 0, 0));
    o.AddComponent<CharacterMover>(0.5f, 2.0f, glm::vec3(0.0f, 1.0f, 0.0f));
    thing = &o;
}

TEST_P(TurnThenMoveTest, WhatChangedWithTheTurnIsWhereItNowIs) {
    CharacterMover& runner = Runner(glm::vec3(0));
    GameObject* thing = nullptr;
    GetParam().build(*this, runner, thing);
    RaycastHit hit;
    for (int i = 0; i < 3; ++i) {
        runner.transform().SetRotation(glm::quat(1, 0, 0, 0));
        runner.Move(glm::vec3(0));
        Ray(glm::vec3(0, 1, 4), glm::vec3(0, 0, -1), 10, hit);  // a query between two moves
    }
    runner.transform().SetRotation(glm::angleAxis(glm::radians(-90.0f), glm::vec3(0, 1, 0)));  // its turn
    GetParam().change(thing);
    runner.Move(GetParam().move);
    EXPECT_NEAR(runner.transform().position().x, GetParam().x, 1e-3f);
    const bool found = Ray(glm::vec3(0, 1, 4) + glm::vec3(runner.transform().position().x, 0, 0), glm::vec3(0, 0, -1), 10, hit);
    if (GetParam().rayHits < 0.0f) {
        EXPECT_FALSE(found);
    } else {
        ASSERT_TRUE(found);
        EXPECT_NEAR(hit.distance, GetParam().rayHits, 1e-3f);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Changes, TurnThenMoveTest,
    ::testing::Values(TurnThenMove{"OnlyTheTurn", WallAhead, NoChange, glm::vec3(4, 0, 0), 2.38f, 3.5f},
                      TurnThenMove{"AndTheWallWentAway", WallAhead, WallAway, glm::vec3(4, 0, 0), 4.0f, 3.5f},
                      TurnThenMove{"AndTheWallCameNearer", WallAhead, WallNearer, glm::vec3(4, 0, 0), 0.58f, 3.5f},
                      TurnThenMove{"WithAPlateHungOnIt", PlateOnTheRunner, NoChange, glm::vec3(0), 0.0f, 1.5f},
                      TurnThenMove{"WithAFrameHungOnIt", FrameOnTheRunner, NoChange, glm::vec3(0), 0.0f, 1.5f},
                      TurnThenMove{"WithAMoverHungOnIt", MoverOnTheRunner, NoChange, glm::vec3(0), 0.0f, 1.5f}),
    [](const auto& info) { return std::string(info.param.name); });

// A capsule against a box: whatever way the answer is reached, it is the one the search
// for the closest points gives (a first point already within the radius, a segment that
// crosses the box with both ends outside, a second end that comes close when the first
// does not, grazing distances, a capsule of radius zero), for a box square to the world
// and a turned one.
TEST(CapsuleBoxOverlapTest, AgreesWithTheClosestPointSearch) {
    namespace pd = engine::physics_detail;
    auto box = [](glm::vec3 centre, glm::vec3 half, const glm::quat& turn) {
        pd::Shape s;
        s.kind = pd::Kind::Box;
        s.centre = centre;
        const glm::mat3 r = glm::mat3_cast(turn);
        for (int i = 0; i < 3; ++i) s.axis[i] = r[i];
        s.half = half;
        return s;
    };
    auto capsule = [](glm::vec3 a, glm::vec3 b, float radius) {
        pd::Shape s;
        s.kind = pd::Kind::Capsule;
        s.a = a;
        s.b = b;
        s.radius = radius;
        return s;
    };
    // In the box's own frame, point by point as the exact test measures them.
    auto searched = [](const pd::Shape& bx, const pd::Shape& cap) {
        auto local = [&bx](glm::vec3 p) {
            const glm::vec3 rel = p - bx.centre;
            return glm::vec3{glm::dot(rel, bx.axis[0]), glm::dot(rel, bx.axis[1]), glm::dot(rel, bx.axis[2])};
        };
        const glm::vec3 la = local(cap.a);
        float t = 0.0f;
        return pd::SegmentBoxDistanceSquared(la, local(cap.b) - la, bx.half, t) < cap.radius * cap.radius;
    };
    const pd::Shape boxes[] = {box(glm::vec3(0, -0.1f, 0), glm::vec3(1, 0.1f, 1), glm::quat(1, 0, 0, 0)),
                               box(glm::vec3(0.3f, 0.2f, -0.1f), glm::vec3(0.5f, 0.25f, 1.5f), Roll(30) * glm::angleAxis(0.4f, glm::vec3(0, 1, 0)))};
    const pd::Shape fixed[] = {
        capsule(glm::vec3(0, 0.45f, 0), glm::vec3(0, 1.45f, 0), 0.5f),     // first point within the radius
        capsule(glm::vec3(0, 0.5f, 0), glm::vec3(0, 1.5f, 0), 0.5f),       // first point at the radius
        capsule(glm::vec3(0, -0.1f, 0), glm::vec3(0, -0.1f, 0), 0.0f),     // radius zero, inside
        capsule(glm::vec3(-3, -0.1f, 0), glm::vec3(3, -0.1f, 0), 0.1f),    // through the box, both ends outside
        capsule(glm::vec3(0, 5, 0), glm::vec3(0, 0.3f, 0), 0.5f),          // only the second end comes close
        capsule(glm::vec3(1.4f, 0.4f, 1.4f), glm::vec3(1.4f, 1.4f, 1.4f), 0.5f),  // off a corner
    };
    int met = 0, missed = 0;
    for (const pd::Shape& bx : boxes) {
        for (const pd::Shape& cap : fixed) {
            EXPECT_EQ(pd::Overlap(bx, cap), searched(bx, cap));
            EXPECT_EQ(pd::Overlap(cap, bx), searched(bx, cap));
        }
        // An upright runner's capsule over a grid of places around the box, down to grazing.
        for (float x = -2.0f; x <= 2.0f; x += 0.0625f) {
            for (float y = -1.0f; y <= 1.0f; y += 0.03125f) {
                const pd::Shape cap = capsule(glm::vec3(x, y, 0.37f * x), glm::vec3(x, y + 1.0f, 0.37f * x), 0.5f);
                const bool expected = searched(bx, cap);
                EXPECT_EQ(pd::Overlap(bx, cap), expected) << x << " " << y;
                (expected ? met : missed) += 1;
            }
        }
    }
    EXPECT_GT(met, 0);
    EXPECT_GT(missed, 0);
}

// A box is finite only when all six of its numbers are: an infinity or a NaN in any one
// slot makes it not (the largest finite numbers and zeros of both signs are finite).
TEST(FiniteBoundsTest, AnyInfinityOrNaNInAnySlotMakesABoxNotFinite) {
    namespace pd = engine::physics_detail;
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const float big = std::numeric_limits<float>::max();
    EXPECT_TRUE(pd::Finite(pd::Aabb{glm::vec3(-big, -0.0f, 1e-45f), glm::vec3(big, 0.0f, 3.5f)}));
    for (int slot = 0; slot < 6; ++slot) {
        for (const float bad : {inf, -inf, nan}) {
            pd::Aabb b{glm::vec3(-big, -0.0f, 1.0f), glm::vec3(big, 0.0f, 2.0f)};
            (slot < 3 ? b.min : b.max)[slot % 3] = bad;
            EXPECT_FALSE(pd::Finite(b)) << slot << " " << bad;
        }
    }
}

// A box carried into a level at rest by the shift alone is the box the full transform
// gives, for boxes and shifts of every sign and size (an inverse as a frame makes it).
TEST(ShiftedBoundsTest, AgreesWithTheFullTransformForAShiftOnlyFrame) {
    namespace pd = engine::physics_detail;
    const pd::Aabb boxes[] = {
        {glm::vec3(-0.3f, 0.0f, 10.25f), glm::vec3(0.3f, 1.8f, 10.85f)},
        {glm::vec3(-0.0f, -0.0f, -0.0f), glm::vec3(0.0f, 0.0f, 0.0f)},
        {glm::vec3(-1234.5f, 7.75f, 98765.4f), glm::vec3(-1233.1f, 9.5f, 98770.0f)},
        {glm::vec3(1e-7f, -3e-6f, 5.0f), glm::vec3(2e-7f, 3e-6f, 5.0f)},
    };
    const glm::vec3 shifts[] = {glm::vec3(0.0f), glm::vec3(0.0f, -4.0f, 0.0f), glm::vec3(7.3f, -0.1f, 1e5f),
                                glm::vec3(-1e-6f, 3.0f, -123.456f)};
    for (const glm::vec3& shift : shifts) {
        glm::mat4 toWorld(1.0f);
        toWorld[3] = glm::vec4(shift, 1.0f);
        const glm::mat4 fromWorld = glm::inverse(toWorld);
        ASSERT_EQ(glm::mat3(fromWorld), glm::mat3(1.0f));
        for (const pd::Aabb& box : boxes) {
            const pd::Aabb full = pd::TransformedBounds(box, fromWorld);
            const pd::Aabb shifted = pd::ShiftedBounds(box, glm::vec3(fromWorld[3]));
            EXPECT_EQ(shifted.min, full.min) << shift.x << " " << shift.y << " " << shift.z;
            EXPECT_EQ(shifted.max, full.max) << shift.x << " " << shift.y << " " << shift.z;
        }
    }
}

// A row of pieces under one parent in a level's frame, as a level's sections hang under its
// root: whatever changes among them at once, every piece is found where it now is by the
// next ray, and none where it was.
struct RowChange {
    const char* name;
    void (*change)(std::vector<GameObject*>& pieces, GameObject& row);
    std::vector<int> gone;  // destroyed pieces
};

void Slide(GameObject& piece) { piece.transform().SetLocalPosition(piece.transform().localPosition() + glm::vec3(0, 0, 2)); }

class RowChangeTest : public PhysicsTest, public ::testing::WithParamInterface<RowChange> {};

TEST_P(RowChangeTest, EveryChangedPieceIsFoundWhereItNowIs) {
    GameObject& level = engine.CreateObject("level");
    level.AddComponent<engine::PhysicsFrame>();
    GameObject& row = engine.CreateObject("row", &level.transform());
    std::vector<GameObject*> pieces;
    for (int i = 0; i < 8; ++i) {
        pieces.push_back(&Box("piece" + std::to_string(i), glm::vec3(3.0f * i, 0, 0), glm::vec3(1), &row.transform()));
        engine.CreateObject("look", &pieces.back()->transform());  // no collider: not the physics' own
    }
    RaycastHit hit;
    auto pieceAt = [&](glm::vec3 p) -> GameObject* { return Ray(p + glm::vec3(0, 5, 0), glm::vec3(0, -1, 0), 10, hit) ? &hit.collider->gameObject() : nullptr; };
    Step();
    for (GameObject* piece : pieces) ASSERT_EQ(pieceAt(piece->transform().position()), piece);
    std::vector<glm::vec3> before;
    for (GameObject* piece : pieces) before.push_back(piece->transform().position());
    GetParam().change(pieces, row);
    Step();
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const bool gone = std::find(GetParam().gone.begin(), GetParam().gone.end(), static_cast<int>(i)) != GetParam().gone.end();
        if (gone) {
            EXPECT_EQ(pieceAt(before[i]), nullptr) << i;
            continue;
        }
        const glm::vec3 now = pieces[i]->transform().position();
        EXPECT_EQ(pieceAt(now), pieces[i]) << i;
        if (now != before[i]) {
            EXPECT_EQ(pieceAt(before[i]), nullptr) << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Changes, RowChangeTest,
    ::testing::Values(RowChange{"TwoApart", [](std::vector<GameObject*>& p, GameObject&) { Slide(*p[1]); Slide(*p[6]); }, {}},
                      RowChange{"FirstAndLast", [](std::vector<GameObject*>& p, GameObject&) { Slide(*p[0]); Slide(*p[7]); }, {}},
                      RowChange{"ALookTouchedAndAPieceMoved",
                                [](std::vector<GameObject*>& p, GameObject&) {
                                    p[3]->transform().children()[0]->SetLocalPosition(glm::vec3(1, 0, 0));
                                    Slide(*p[5]);
                                },
                                {}},
                      RowChange{"OneTakenAwayAndBackAndAnotherMoved",
                                [](std::vector<GameObject*>& p, GameObject& row) {
                                    p[2]->transform().SetParent(nullptr, false);
                                    Slide(*p[2]);
                                    p[2]->transform().SetParent(&row.transform(), false);
                                    Slide(*p[4]);
                                },
                                {}},
                      RowChange{"OneDestroyedAndAnotherMoved",
                                [](std::vector<GameObject*>& p, GameObject&) {
                                    p[0]->engine().Destroy(*p[0]);
                                    Slide(*p[6]);
                                },
                                {0}},
                      RowChange{"EveryOne", [](std::vector<GameObject*>& p, GameObject&) { for (GameObject* o : p) Slide(*o); }, {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
