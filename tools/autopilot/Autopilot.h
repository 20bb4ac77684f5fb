// The autopilot: plays the game through the pointer alone (press, drag, release), as a
// person would, deciding from what a player sees: the floor and walls ahead with their
// gaps and colours, its own colour and fuel, and in the bonus flight the rings ahead.
// It reads the scene and never writes game state; every input it makes goes through an
// InputSink, so a run can be recorded as an input script and replayed exactly.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/core.h"
#include "engine/physics/physics.h"

namespace game {
class PlayerController;
class RingController;
class SpaceshipController;
class Wall;
}

namespace tools {

// Where the autopilot's pointer events go (the engine's input, and a recorder).
class InputSink {
public:
    virtual ~InputSink() = default;
    virtual void Down(glm::vec2 p) = 0;
    virtual void Move(glm::vec2 p) = 0;
    virtual void Up(glm::vec2 p) = 0;
};

// Straight into an engine's input: what tests and benchmarks use.
class EngineInput final : public InputSink {
public:
    explicit EngineInput(engine::Engine& e) : engine_(e) {}
    void Down(glm::vec2 p) override { engine_.input().PointerDown(p); }
    void Move(glm::vec2 p) override { engine_.input().PointerMove(p); }
    void Up(glm::vec2 p) override { engine_.input().PointerUp(p); }

private:
    engine::Engine& engine_;
};

class Autopilot {
public:
    explicit Autopilot(engine::Engine& engine, InputSink& sink) : engine_(engine), sink_(sink) {}
    // Call before each frame step; it looks at the scene and feeds the pointer.
    void BeforeFrame(float dt);
    // A new round: forget what was planned.
    void Reset();

    // What it decided last, for tools and tests.
    float targetOffset() const { return targetOffset_; }

    // How many floor stations a lane's look takes from `from` on: d = from, then d += 0.5
    // (each a float sum of the one before) while d <= 24, counted without the walk.
    static int StationsUpTo(float from);

    // Answers it took from a ray it had cast before in the same frame instead of casting
    // again (nothing moves between two rays of one frame): a floor piece's type from the
    // station before on the same collider, the jump check's first station from the plan's,
    // and the gap that ended the chosen lane's look, where the search for the floor beyond
    // it starts. Off (SetShortcuts(false)), every one is cast or looked up afresh, and the
    // looks that stop once the rest cannot matter go on to the end (every lane is weighed,
    // a gap is followed to the end of the look); the decisions are the same (tests compare
    // the two).
    struct Reused {
        long samePiece = 0, runnerStation = 0, laneGap = 0;
    };
    const Reused& reused() const { return reused_; }
    // What its last look found, for tests: each lane's floor and colour, whether the chosen
    // lane's gap can be jumped (-1: not looked at, 0 no, 1 yes), the gap ahead (-1: none).
    struct LaneFound {
        float safe;
        int ownColour;
        bool looked;
        friend bool operator==(const LaneFound&, const LaneFound&) = default;
    };
    struct Look {
        int jumpable = -1;
        float gap = -1.0f;
    };
    const Look& look() const { return look_; }
    LaneFound lane(std::size_t k) const { return {lanes_[k].safe, lanes_[k].ownColour, lanes_[k].looked}; }
    std::size_t laneCount() const { return lanes_.size(); }
    void SetShortcuts(bool on) { shortcuts_ = on; }

private:
    struct Lane {
        float offset = 0.0f;   // lateral offset from the tunnel's centre line
        float safe = 0.0f;     // solid floor ahead before the first gap
        int ownColour = 0;     // own-colour cells along that stretch
        bool looked = true;    // false: given up on as it could not beat a lane before it
        bool endsOnGap = false;  // its look found no floor at safe itself
    };
    // The last floor piece a plan's lane look met, and whether it was of the runner's colour:
    // between two rays of one plan nothing moves, so a hit on that collider is that piece.
    struct PieceSeen {
        const engine::Collider* piece = nullptr;
        bool own = false;
    };
    // A lane's stations from d on at fromXY (the ray's origin across), z the runner's: how
    // far its floor runs and how much of it is of the runner's colour, given up on (looked
    // false) once more than slack stations were not.
    template <bool kSamePiece>
    void LookAlong(Lane& lane, glm::vec2 fromXY, float z, float d, int slack, int colour, PieceSeen& seen);
    void Run(float dt);
    void Fly(float dt);
    // Floor under at; Physics() must have been called.
    bool Solid(glm::vec3 at) const;
    float TunnelCentreX() const;
    // A side wall (side -1 left, +1 right) stands at this point along the tunnel.
    bool WallAt(float centreX, float side, float floorY, float z) const;
    engine::PhysicsWorld& Physics() const;
    // The wall piece a floor hit belongs to, if any: looked up once per collider (a hundred
    // hits a frame land on the same few dozen tiles).
    const game::Wall* WallOf(engine::Collider& collider) const;
    const game::Wall* KnownWallOf(engine::Collider& collider, uint32_t releases) const;  // the table's look
    const game::Wall* LookUpWall(engine::Collider& collider) const;  // WallOf's first look at a collider
    void Press();
    void DragTo(glm::vec2 to);
    void Hold(float yawDegrees);
    void Release();

    engine::Engine& engine_;
    InputSink& sink_;
    bool held_ = false;
    glm::vec2 pressAt_{270.0f, 480.0f};
    glm::vec2 pointer_{270.0f, 480.0f};
    float targetOffset_ = 0.0f;
    float floorY_ = 0.0f;
    float seekSide_ = 0.0f;  // heading into the left (-1) or right (+1) wall to turn onto it
    int framesSinceRelease_ = 100;
    std::vector<Lane> lanes_;
    bool planned_ = false;
    bool shortcuts_ = true;
    Reused reused_;
    Look look_;
    int framesSincePlan_ = 0;
    mutable engine::PhysicsWorld* physics_ = nullptr;  // the engine's, once asked for
    // Its rays, each a run of one direction: straight down on to the floor, and sideways at
    // the walls (made with physics_).
    mutable engine::RayProbe down_, towardsLeft_, towardsRight_;
    struct KnownWall {
        engine::Handle collider{};
        const game::Wall* wall = nullptr;  // alive while wallHandle is
        engine::Handle wallHandle{};
        uint32_t releases = 0;  // handles::ReleaseCount() when wall was last seen alive
    };
    static constexpr std::size_t kKnownWalls = 1024;  // direct-mapped by the collider's handle
    mutable std::vector<KnownWall> knownWalls_;
    struct LastHit {
        const engine::Collider* collider = nullptr;
        const game::Wall* wall = nullptr;
        uint32_t releases = 0;  // handles::ReleaseCount() then (one less: nothing kept)
    };
    mutable LastHit lastHit_;
    // The runner's and each ring's controller, looked up again only for another object.
    struct KnownRunner {
        engine::Handle object{};
        engine::Ref<game::PlayerController> controller;
    };
    KnownRunner knownRunner_;
    engine::Handle knownShipObject_{};
    engine::Ref<game::SpaceshipController> knownShip_;
    // A point carried into the world by a transform, kept while that object and each
    // transform above it read the same versions: the rings and the tunnel stand still for
    // most frames, and making their world matrices costs a product per parent. The object
    // is told by its handle; those above it by address, which is safe: while the object
    // lives with the same version it hangs under the same parent, which lives as it does.
    struct KeptPoint {
        static constexpr int kDepth = 8;  // deeper chains are worked out every time
        engine::Handle object{};
        const engine::Transform* t[kDepth] = {};
        uint32_t version[kDepth] = {};
        int depth = -1;  // -1: nothing kept
        glm::vec3 value{0.0f};
    };
    template <class Make>
    static glm::vec3 Kept(KeptPoint& kept, engine::Handle object, const engine::Transform& t, Make&& make);
    mutable KeptPoint tunnelCentre_;
    // The flight's rings as Fly last saw them. While no handle at all has been given back,
    // every object and controller it found lives on, so each ring costs a look at its handle,
    // its transform's version and its controller's flag; its world position is made again
    // only when its own version or that of the parent the rings share moved.
    struct FlightRing {
        engine::Handle listed{};  // the rings list's entry when it was looked at
        engine::Handle ring{};    // the ring its controller was looked up for
        const engine::GameObject* object = nullptr;  // the list's entry then, if alive
        engine::Ref<game::RingController> controller;
        const game::RingController* rc = nullptr;  // controller.get() then
        bool placed = false;  // position holds while version and parent's chain do
        uint32_t version = 0;
        const engine::Transform* parent = nullptr;
        glm::vec3 position{0.0f};
    };
    void LookAtRing(std::size_t k, const engine::Ref<engine::GameObject>& listed);
    std::vector<FlightRing> flightRings_;
    const void* flightRingList_ = nullptr;  // the list's storage they were made for
    uint32_t flightReleases_ = 0;           // handles::ReleaseCount() when they were looked up
    const engine::Transform* flightParent_ = nullptr;
    KeptPoint flightParentChain_;           // its chain's versions (value unused)
};

}  // namespace tools
