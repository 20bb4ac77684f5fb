#include "tools/autopilot/Autopilot.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <glm/geometric.hpp>

#include "engine/physics/physics.h"
#include "game/common/Tuning.h"
#include "game/flow/GameController.h"
#include "game/level/LevelController.h"
#include "game/level/Wall.h"
#include "game/player/PlayerController.h"
#include "game/player/RingController.h"
#include "game/player/SpaceshipController.h"
#include "game/scenes/Layers.h"

namespace tools {
namespace {

// The runner's and the rocket's numbers as a player learns them by playing: its speed, its
// jump, how far a drag turns it. Taken from the game's tuning, so a retuned game is played
// with the new numbers.
constexpr float kSpeed = game::tuning::kRunnerForwardSpeed;
constexpr float kJumpSpeed = game::tuning::kRunnerJumpSpeed;
constexpr float kGravity = -game::tuning::kRunnerGravity;  // downwards, as a magnitude
constexpr float kRunnerPixelsPerDegree = 1.0f / game::tuning::kRunnerDragDegreesPerPixel;
constexpr float kRocketPixelsPerDegree = 1.0f / game::tuning::kRocketDragDegreesPerPixel;
constexpr float kMaxYaw = game::tuning::kRunnerMaxYawDegrees;
constexpr float kMaxRocketAngle = game::tuning::kRocketMaxSteerDegrees;
constexpr float kStep = 0.5f;       // sampling along the floor
constexpr float kLookAhead = 24.0f;
constexpr float kLaneReach = 6.5f;  // lanes from the centre line, clear of the side walls' turn zone
constexpr float kWallSeek = 7.4f;
constexpr int kPlanEvery = 4;   // heading into a side wall: close enough that it turns the tunnel
constexpr std::size_t kLanes = static_cast<std::size_t>(2.0f * kLaneReach) + 1;  // -kLaneReach to kLaneReach, a unit apart

}  // namespace

int Autopilot::StationsUpTo(float from) {
    if (!(from <= kLookAhead)) return 0;
    // Each sum is off the exact from + k kStep by at most half a unit in the last place per
    // step (2^-20 below 32), so a count read from the exact sums holds unless one lies
    // within a thousandth of a step of the end.
    const double steps = (static_cast<double>(kLookAhead) - static_cast<double>(from)) / static_cast<double>(kStep);
    const int whole = static_cast<int>(steps);  // steps >= 0: truncation is the floor
    const double part = steps - static_cast<double>(whole);
    if (from >= 0.0f && part > 1e-3 && part < 1.0 - 1e-3) return whole + 1;
    // A start on the half-unit grid (the lane the runner is on starts at 2) sums exactly.
    const float twice = from * 2.0f;
    if (from >= 0.0f && twice == static_cast<float>(static_cast<int>(twice))) return whole + 1;
    int n = 0;
    for (float d = from; d <= kLookAhead; d += kStep) ++n;
    return n;
}

namespace {

constexpr float kJumpTime = 2.0f * kJumpSpeed / kGravity;  // in the air, on level ground
float JumpLength(float yawDegrees) { return kSpeed * std::cos(glm::radians(yawDegrees)) * kJumpTime; }

}  // namespace

void Autopilot::Reset() {
    held_ = false;
    planned_ = false;
    seekSide_ = 0.0f;
    floorY_ = 0.0f;
    targetOffset_ = 0.0f;
    framesSinceRelease_ = 100;
}

void Autopilot::Press() {
    pressAt_ = {270.0f, 480.0f};  // the middle of a phone's screen
    pointer_ = pressAt_;
    sink_.Down(pressAt_);
    held_ = true;
}

void Autopilot::Hold(float yawDegrees) {
    if (!held_) {
        Press();
        return;
    }
    DragTo({pressAt_.x + std::clamp(yawDegrees, -kMaxYaw, kMaxYaw) * kRunnerPixelsPerDegree, pressAt_.y});
}

void Autopilot::DragTo(glm::vec2 to) {
    if (to == pointer_) return;
    pointer_ = to;
    sink_.Move(to);
}

void Autopilot::Release() {
    if (!held_) return;
    sink_.Up(pointer_);
    held_ = false;
    framesSinceRelease_ = 0;
}

engine::PhysicsWorld& Autopilot::Physics() const {
    if (!physics_) {
        physics_ = &engine::PhysicsOf(engine_);
        const uint32_t mask = game::layers::Mask(game::layers::kSolid);
        down_ = physics_->Probe({0.0f, -1.0f, 0.0f}, 2.0f, mask);
        towardsLeft_ = physics_->Probe({-1.0f, 0.0f, 0.0f}, 3.0f, mask);
        towardsRight_ = physics_->Probe({1.0f, 0.0f, 0.0f}, 3.0f, mask);
        knownWalls_.resize(kKnownWalls);
    }
    return *physics_;
}

inline const game::Wall* Autopilot::WallOf(engine::Collider& collider) const {
    // The same piece as the last hit (four stations to a tile): while no handle has been
    // given back, an equal address is the same live collider, and its Wall lives on.
    const uint32_t releases = engine::handles::ReleaseCount();
    if (&collider == lastHit_.collider && releases == lastHit_.releases) return lastHit_.wall;
    const game::Wall* w = KnownWallOf(collider, releases);
    lastHit_ = {&collider, w, w ? releases : releases - 1};
    return w;
}

inline const game::Wall* Autopilot::KnownWallOf(engine::Collider& collider, uint32_t releases) const {
    const engine::Handle h = collider.handle();
    // A wall piece keeps its Wall for its whole life; a handle that matches is that piece.
    KnownWall& known = knownWalls_[h.index % kKnownWalls];
    if (known.collider == h) {
        // No handle given back since the Wall was last seen alive: it still is.
        if (known.releases == releases) return known.wall;
        if (engine::handles::Alive(known.wallHandle)) {
            known.releases = releases;
            return known.wall;
        }
    }
    return LookUpWall(collider);
}

const game::Wall* Autopilot::LookUpWall(engine::Collider& collider) const {
    if (knownWalls_.empty()) knownWalls_.resize(kKnownWalls);
    const engine::Handle h = collider.handle();
    game::Wall* w = collider.gameObject().GetComponent<game::Wall>();
    if (w) knownWalls_[h.index % kKnownWalls] = KnownWall{h, w, w->handle(), engine::handles::ReleaseCount()};
    return w;
}

inline bool Autopilot::Solid(glm::vec3 at) const {
    return down_.Hits(at + glm::vec3(0.0f, 1.0f, 0.0f));  // any floor will do: the nearest need not be found
}

bool Autopilot::WallAt(float centreX, float side, float floorY, float z) const {
    Physics();
    const glm::vec3 from{centreX + side * 6.0f, floorY + 1.0f, z};
    return (side < 0.0f ? towardsLeft_ : towardsRight_).Hits(from);
}

template <class Make>
glm::vec3 Autopilot::Kept(KeptPoint& kept, engine::Handle object, const engine::Transform& t, Make&& make) {
    if (kept.depth >= 0 && kept.object == object) {
        int depth = 0;
        const engine::Transform* x = &t;
        for (; x && depth < kept.depth && kept.t[depth] == x && kept.version[depth] == x->version(); x = x->parent()) ++depth;
        if (!x && depth == kept.depth) return kept.value;
    }
    kept.value = make();
    kept.object = object;
    kept.depth = 0;
    const engine::Transform* x = &t;
    for (; x && kept.depth < KeptPoint::kDepth; x = x->parent(), ++kept.depth) {
        kept.t[kept.depth] = x;
        kept.version[kept.depth] = x->version();
    }
    if (x) kept.depth = -1;
    return kept.value;
}

float Autopilot::TunnelCentreX() const {
    const game::LevelController* level = game::LevelController::instance.get();
    const engine::Transform* sections = level ? level->levelSectionsParent.get() : nullptr;
    // The tunnel's axis: the centre of its square cross-section, wherever the turns put it.
    if (!sections) return 0.0f;
    return Kept(tunnelCentre_, sections->gameObject().handle(), *sections, [&] { return sections->TransformPoint({0.0f, 8.0f, 0.0f}); }).x;
}

void Autopilot::BeforeFrame(float dt) {
    ++framesSinceRelease_;
    const game::GameController* gc = game::GameController::instance.get();
    if (!gc || !gc->gameStarted() || gc->gameOver()) {
        Release();
        return;
    }
    if (gc->bonusSectionActive()) {
        Fly(dt);
        return;
    }
    Run(dt);
}

template <bool kSamePiece>
void Autopilot::LookAlong(Lane& lane, glm::vec2 fromXY, float z, float d, int slack, int colour, PieceSeen& seen) {
    // The lane's own colour is hopeless once more stations than slack were not of it.
    const engine::Collider* lastPiece = seen.piece;
    bool lastOwn = seen.own;
    int misses = 0, own = 0, lookedUp = 0;
    // The stations a few at a time, each d the walk's own sum; a row's rays are cast together
    // (those past where the look stops are cast for nothing, which changes nothing).
    constexpr int kRow = 16;
    float ds[kRow], zs[kRow];
    engine::Collider* met[kRow];
    bool stopped = false;
    while (!stopped && d <= kLookAhead) {
        int n = 0;
        float next = d;
        for (; n < kRow && next <= kLookAhead; next += kStep, ++n) {
            ds[n] = next;
            zs[n] = z + next + 0.0f;
        }
        const int hits = down_.MeetsAlong(fromXY, zs, n, met);
        for (int k = 0; k < n && !stopped; ++k) {
            d = ds[k];
            if (misses > slack) {
                lane.looked = false;
                stopped = true;
            } else if (k >= hits) {
                lane.endsOnGap = true;
                stopped = true;
            } else {
                const engine::Collider* piece = met[k];
                if (piece != lastPiece || !kSamePiece) {
                    const game::Wall* w = piece ? WallOf(*met[k]) : nullptr;
                    lastOwn = (w ? w->wallType() : game::kWallNeutral) == colour;
                    lastPiece = piece;
                    ++lookedUp;
                }
                if (lastOwn) ++own;
                else ++misses;
            }
        }
        if (!stopped) d = next;
    }
    lane.ownColour = own;
    lane.safe = d;
    seen = {lastPiece, lastOwn};
    reused_.samePiece += own + misses - lookedUp;
}

void Autopilot::Run(float dt) {
    (void)dt;
    const game::LevelController* level = game::LevelController::instance.get();
    const engine::Transform* runnerT = level ? level->player.get() : nullptr;
    if (runnerT && (knownRunner_.object != runnerT->gameObject().handle() || !knownRunner_.controller)) {
        knownRunner_.object = runnerT->gameObject().handle();
        knownRunner_.controller = engine::Ref<game::PlayerController>(runnerT->gameObject().GetComponent<game::PlayerController>());
    }
    const game::PlayerController* runner = runnerT ? knownRunner_.controller.get() : nullptr;
    const game::GameController* gc = game::GameController::instance.get();
    if (!runner || !runner->active) return;
    if (!level->canRotateLevel()) {
        seekSide_ = 0.0f;
        planned_ = false;
        Hold(0.0f);  // the tunnel is turning: wait for the new floor
        return;
    }

    Physics();  // Solid's rays are made once, before the first of them is cast
    const glm::vec3 p = runnerT->position();
    const glm::vec3 f = runnerT->forward();
    const float cx = TunnelCentreX();
    const float offset = p.x - cx;
    // The floor's height: where the runner last stood (a turn may lift it a little).
    const engine::CharacterMover* mover = runner->charComp.get();
    const bool grounded = mover && mover->isGrounded() && !runner->inAir;
    if (grounded) floorY_ = p.y;
    const float floorY = floorY_;
    auto solidAt = [&](float x, float dz) { return Solid({x, floorY, p.z + dz}); };
    // Every way on to a lane starts where the runner is: that first station is looked at once
    // a plan (the same point, bit for bit, while nothing moves), and the jump check of the
    // same frame starts there too.
    struct Station {
        glm::vec3 from{0.0f};
        bool known = false, solid = false;
    } start;

    // The way ahead is looked over every few frames (a player does not re-plan every
    // sixtieth of a second); jumps are judged every frame.
    if (++framesSincePlan_ >= kPlanEvery || !planned_) {
        framesSincePlan_ = 0;
        planned_ = true;
        // Lanes: how far each runs ahead before its first gap, reachable from here on a
        // straight line that stays on the floor.
        lanes_.clear();
        look_.jumpable = -1;
        const int colour = gc->characterColor();
        // The best lane: the longest safe stretch, then own colour, then the least steering
        // (steer and aside are a lane's own: 0.08 |o - targetOffset_| and 0.03 |o|).
        auto score = [](float safe, int ownColour, float steer, float aside) {
            return std::min(safe, kLookAhead) + 0.05f * static_cast<float>(ownColour) - steer - aside;
        };
        float bestScore = -1e9f;
        const Lane* best = nullptr;  // points into lanes_ once it is filled
        std::size_t bestLane = 0;
        bool anyBest = false;
        for (float o = -kLaneReach; o <= kLaneReach + 1e-3f; o += 1.0f) {
            Lane lane;
            lane.offset = o;
            lanes_.push_back(lane);
        }
        // The lanes are looked at nearest the one chosen last first: it is the likely best, and
        // once its score stands most others are given up on before their first ray. The choice
        // is the one a look from left to right makes: a lane can only be given up on when it
        // could not even tie, and of equal scores the leftmost wins.
        std::size_t order[kLanes];
        const std::size_t laneCount = std::min(lanes_.size(), kLanes);
        float nearness[kLanes];
        for (std::size_t k = 0; k < laneCount; ++k) nearness[k] = std::fabs(lanes_[k].offset - targetOffset_);
        // Sorted by nearness, of equal ones the left first: lanes left of the last choice grow
        // further leftwards, those right of it rightwards (a unit apart, rounding cannot tie
        // two on one side), so the order is a merge of the two outward runs.
        std::size_t right = 0;
        while (right < laneCount && lanes_[right].offset - targetOffset_ < 0.0f) ++right;
        std::size_t left = right;  // left - 1: the next on the left
        for (std::size_t k = 0; k < laneCount; ++k) {
            if (left > 0 && (right >= laneCount || !(nearness[right] < nearness[left - 1]))) order[k] = --left;
            else order[k] = right++;
        }
        // The floor pieces the lane look met, a station after another: between two rays of one
        // plan nothing moves, so a hit on the collider the last one hit is that piece again,
        // of the same type (no hit at all counts as neutral, as Solid reads it).
        PieceSeen pieces{nullptr, game::kWallNeutral == colour};
        const float fromY = floorY + 1.0f;
        // No lane has more stations than one straight ahead (a reach of 2, the least).
        const int mostStations = StationsUpTo(2.0f);
        for (std::size_t k = 0; k < laneCount; ++k) {
            const std::size_t index = order[k];
            Lane& lane = lanes_[index];
            // Nor could any lane from here on tie even if it had those stations and no aside:
            // each is at least this far from the last choice (its steer), so all are hopeless.
            if (shortcuts_ && score(kLookAhead, mostStations, 0.08f * nearness[index], 0.0f) < bestScore) {
                for (std::size_t rest = k; rest < laneCount; ++rest) lanes_[order[rest]].looked = false;
                break;
            }
            const float o = lane.offset;
            const float reach = std::fabs(o - offset) * 1.3f + 2.0f;  // forward distance to get there
            // A lane that could not beat the best so far even if the rest of it were all floor
            // of its own colour is not looked at further (the score only grows with both, so
            // this is the very lane the full look would choose).
            const int stations = StationsUpTo(reach);
            const float steer = 0.08f * std::fabs(o - targetOffset_), aside = 0.03f * std::fabs(o);
            // Hopeless with n own-colour cells at most: the best case scores below the best so far.
            auto hopeless = [&](int n) { return score(kLookAhead, n, steer, aside) < bestScore; };
            lane.looked = !hopeless(stations);
            // The lane itself first, the way on to it after: a lane given up on, or one that
            // could not beat the best so far even with a clear way on to it, needs no look at
            // the way (a way cut short scores it lower still: nothing ahead, no colour).
            if (lane.looked) {
                // The score grows with n, so hopeless(n) holds just below one count lo: found
                // once from the score's inverse and a step or two either way, then each station
                // compares integers.
                int lo = 0;
                const float need = (bestScore - kLookAhead + steer + aside) / 0.05f;
                if (need > 0.0f) lo = need < static_cast<float>(stations) ? static_cast<int>(need) : stations;
                while (lo > 0 && !hopeless(lo - 1)) --lo;
                while (lo < stations && hopeless(lo)) ++lo;  // hopeless(stations) is false
                // Hopeless once own + stations left < lo: once more stations than this were not own colour.
                // The floor look's rays from where solidAt(cx + o, d) would cast them.
                const glm::vec2 across{cx + o + 0.0f, fromY};
                if (shortcuts_) LookAlong<true>(lane, across, p.z, reach, stations - lo, colour, pieces);
                else LookAlong<false>(lane, across, p.z, reach, stations - lo, colour, pieces);
            }
            if (lane.looked && !(score(lane.safe, lane.ownColour, steer, aside) < bestScore)) {
                bool ok = true;
                for (float d = 0.0f; d <= reach && ok; d += kStep) {
                    const float x = cx + offset + (o - offset) * std::min(1.0f, d / reach);
                    const glm::vec3 from{x + 0.0f, fromY, p.z + d + 0.0f};  // as solidAt(x, d) makes it
                    if (d == 0.0f && start.known && std::memcmp(&start.from, &from, sizeof from) == 0) {
                        ok = start.solid;
                        continue;
                    }
                    ok = down_.Hits(from);
                    if (d == 0.0f) start = {from, true, ok};
                }
                if (!ok) {
                    lane.safe = 0.0f;
                    lane.ownColour = 0;
                    lane.endsOnGap = false;
                }
            }
            if (lane.looked) {
                const float s = score(lane.safe, lane.ownColour, steer, aside);
                if (s > bestScore || (s == bestScore && anyBest && index < bestLane)) {
                    bestScore = s;
                    bestLane = index;
                    anyBest = true;
                }
            }
        }
        if (anyBest) best = &lanes_[bestLane];
        if (best) targetOffset_ = best->offset;

        // No lane runs on and its gap is too long to jump: a side wall that goes on becomes the
        // floor if the runner heads into it. Once chosen, keep heading there until it turns.
        if (seekSide_ != 0.0f && !WallAt(cx, seekSide_, floorY, p.z + 2.0f) && !WallAt(cx, seekSide_, floorY, p.z + 4.0f)) seekSide_ = 0.0f;
        if (seekSide_ == 0.0f && best && best->safe < kLookAhead) {
            float resumes = best->safe;
            // Its first station is the one the lane look found no floor at.
            if (best->endsOnGap && shortcuts_) {
                resumes += kStep;
                ++reused_.laneGap;
            }
            // A gap longer than a jump is all it needs to know: past that, where the floor
            // resumes cannot make it jumpable (the length only grows with each station).
            const float longest = JumpLength(0.0f) - 0.4f;
            const float past = shortcuts_ ? longest : kLookAhead + 14.0f;
            while (resumes < kLookAhead + 14.0f && resumes - best->safe <= past && !solidAt(cx + best->offset, resumes)) resumes += kStep;
            const bool jumpable = resumes - best->safe <= longest && solidAt(cx + best->offset, resumes + 1.0f);
            look_.jumpable = jumpable ? 1 : 0;
            if (!jumpable) {
                float bestRun = 0.0f;
                for (float side : {-1.0f, 1.0f}) {
                    const float arrive = std::fabs(side * kWallSeek - offset) * 1.3f + 1.0f;
                    if (!(arrive <= best->safe + JumpLength(0.0f) * 0.5f && best->safe <= arrive + 4.0f)) continue;  // not yet time
                    float run = 0.0f;
                    for (float d = arrive - 1.0f; d <= arrive + 8.0f; d += kStep) {
                        if (!WallAt(cx, side, floorY, p.z + d)) break;
                        run += kStep;
                    }
                    // Only when the gap is near enough that it is time to go, and the floor (or a
                    // jump) carries the runner there.
                    if (run >= 6.0f && arrive <= best->safe + JumpLength(0.0f) * 0.5f && best->safe <= arrive + 4.0f && run > bestRun) {
                        bestRun = run;
                        seekSide_ = side;
                    }
                }
            }
        }
    }
    if (seekSide_ != 0.0f) targetOffset_ = seekSide_ * kWallSeek;

    // Steering: a lateral speed towards the lane, as a yaw.
    const float gain = seekSide_ != 0.0f ? 12.0f : 3.0f;  // into a wall at full tilt
    const float lateral = std::clamp(gain * (targetOffset_ - offset), -0.95f * kSpeed * std::sin(glm::radians(kMaxYaw)),
                                     0.95f * kSpeed * std::sin(glm::radians(kMaxYaw)));
    const float wantYaw = glm::degrees(std::asin(std::clamp(lateral / kSpeed, -1.0f, 1.0f)));

    // Jumps, along the way the runner is heading now.
    const float step = kStep;
    const float sideways = f.x / std::max(f.z, 0.2f);  // drift per unit ahead
    auto aheadSolid = [&](float d) { return solidAt(p.x + sideways * d, d); };
    const float aheadY = floorY + 1.0f;
    // The forward speed, and with it a jump's length (JumpLength of the yaw): worked out only
    // when a jump is judged, on the ground or just before landing.
    auto forwardSpeed = [&] { return kSpeed * std::cos(glm::radians(glm::degrees(std::atan2(f.x, f.z)))); };
    const bool judgesTakeOff = grounded && framesSinceRelease_ > 2;
    const float along = judgesTakeOff ? forwardSpeed() : 0.0f;
    const float jump = along * kJumpTime;
    // Only a gap on the ground, and nearer than a jump, calls for a take-off: further on
    // there is nothing to look for yet.
    float gap = -1.0f;
    // A take-off waits two frames after a release whatever lies ahead: no look till then.
    if (judgesTakeOff) {
        // As aheadSolid(d) makes its ray.
        auto aheadFrom = [&](float d) { return glm::vec3{p.x + sideways * d + 0.0f, aheadY, p.z + d + 0.0f}; };
        // The first station (d = 0, always looked at) is the plan's own when it is the same ray.
        const glm::vec3 here = aheadFrom(0.0f);
        bool solid;
        if (start.known && shortcuts_ && std::memcmp(&start.from, &here, sizeof here) == 0) {
            solid = start.solid;
            ++reused_.runnerStation;
        } else {
            solid = down_.Hits(here);
        }
        if (!solid) gap = 0.0f;
        // The rest up to the first gap, a row of rays at a time (the same stations in order).
        constexpr int kRow = 16;
        glm::vec3 row[kRow];
        float ds[kRow];
        for (float d = step; solid && d <= kLookAhead && (d < jump || d <= 0.35f);) {
            int n = 0;
            for (; n < kRow && d <= kLookAhead && (d < jump || d <= 0.35f); d += step) {
                ds[n] = d;
                row[n++] = aheadFrom(d);
            }
            const int hits = down_.HitsAlong(row, n);
            if (hits < n) {
                gap = ds[hits];
                solid = false;
            }
        }
    }
    look_.gap = gap;
    auto landsWell = [&](float from) { return aheadSolid(from + jump) && aheadSolid(from + jump + 0.5f) && aheadSolid(from + jump - 0.5f); };
    if (judgesTakeOff && gap >= 0.0f) {
        // The later the take-off the further it carries: go on the last frame before the edge.
        const float lastMoment = std::max(0.0f, gap - 0.2f);
        const bool mustGoNow = gap <= 0.35f;
        // Landings are looked at only when the edge is not already upon it.
        auto earlyIsBetter = [&] { return gap < jump && !landsWell(lastMoment) && landsWell(0.0f); };
        if (framesSinceRelease_ > 2 && (mustGoNow || earlyIsBetter())) {
            if (held_) {
                Release();
            } else {
                // A release needs a press first: press now, release next frame.
                Hold(wantYaw);
            }
            return;
        }
    }
    if (runner->inAir && runner->ySpeed < 0.0f) {
        // Landing soon on a short piece with a gap right after it: buffer the next jump.
        const float fall = p.y - floorY;
        const float tLand = (runner->ySpeed + std::sqrt(runner->ySpeed * runner->ySpeed + 2.0f * kGravity * std::max(0.0f, fall))) / kGravity;
        if (tLand < 0.08f && framesSinceRelease_ > 2 && held_) {
            const float land = forwardSpeed() * tLand;  // in the air: not worked out above
            if (aheadSolid(land) && !aheadSolid(land + 1.5f)) {
                Release();
                return;
            }
        }
    }
    Hold(wantYaw);
}

void Autopilot::Fly(float dt) {
    (void)dt;
    const game::LevelController* level = game::LevelController::instance.get();
    engine::GameObject* shipObject = level ? level->spaceship.get() : nullptr;
    if (shipObject && (knownShipObject_ != shipObject->handle() || !knownShip_)) {
        knownShipObject_ = shipObject->handle();
        knownShip_ = engine::Ref<game::SpaceshipController>(shipObject->GetComponent<game::SpaceshipController>());
    }
    const game::SpaceshipController* ship = shipObject ? knownShip_.get() : nullptr;
    if (!ship || !ship->active || ship->runOutFuel) {
        // Boarding (or coasting): let go, so the flight starts from a fresh press.
        Release();
        return;
    }
    const glm::vec3 at = shipObject->transform().position();
    const auto& rings = level->builtRings();
    if (flightRings_.size() != rings.size()) flightRings_.assign(rings.size(), FlightRing{});
    if (flightRingList_ != rings.data() || flightReleases_ != engine::handles::ReleaseCount()) {
        // Something may have gone: every ring is looked at again, and the shared parent with it.
        flightRingList_ = rings.data();
        flightParent_ = nullptr;
        flightParentChain_ = KeptPoint{};
        for (std::size_t k = 0; k < rings.size(); ++k) LookAtRing(k, rings[k]);
        for (const FlightRing& r : flightRings_) {
            if (r.object && r.object->transform().parent()) {
                flightParent_ = r.object->transform().parent();
                break;
            }
        }
        flightReleases_ = engine::handles::ReleaseCount();
    }
    bool parentMoved = false;
    if (flightParent_) {
        Kept(flightParentChain_, flightParent_->gameObject().handle(), *flightParent_, [&] {
            parentMoved = true;
            return glm::vec3(0.0f);
        });
    }
    // Positions under this parent still hold (none, once it has moved).
    const engine::Transform* still = parentMoved ? nullptr : flightParent_;
    const FlightRing* next = nullptr;
    float nearest = 1e9f;
    const engine::Ref<engine::GameObject>* listed = rings.data();
    FlightRing* known = flightRings_.data();
    const std::size_t count = rings.size();
    for (std::size_t k = 0; k < count; ++k) {
        FlightRing& r = known[k];
        // Another entry in the list, or a live ring without a controller (looked for again each frame).
        if (listed[k].handle() != r.listed || (r.object && !r.rc)) LookAtRing(k, listed[k]);
        const game::RingController* rc = r.rc;
        if (!rc || !rc->active()) continue;
        const engine::Transform& rt = r.object->transform();
        if (!r.placed || rt.version() != r.version || (r.parent && r.parent != still)) {
            r.position = rt.position();
            r.version = rt.version();
            r.parent = rt.parent();
            r.placed = true;
        }
        const float dz = r.position.z - at.z;
        if (dz > 2.0f && dz < nearest) {
            nearest = dz;
            next = &r;
        }
    }
    if (!held_) {
        Press();
        return;
    }
    float yaw = 0.0f, pitch = 0.0f;
    if (next) {
        const glm::vec3 d = next->position - at;
        // Aim past the ring's centre a little more than it lies off the axis, so the turn's lag closes the gap.
        yaw = glm::degrees(std::atan2(d.x * 1.6f, d.z));
        pitch = -glm::degrees(std::atan2(d.y * 1.6f, std::sqrt(d.x * d.x + d.z * d.z)));
    }
    yaw = std::clamp(yaw, -kMaxRocketAngle, kMaxRocketAngle);
    pitch = std::clamp(pitch, -kMaxRocketAngle, kMaxRocketAngle);
    // Dragging right turns right; dragging up raises the nose.
    DragTo({pressAt_.x + yaw * kRocketPixelsPerDegree, pressAt_.y - pitch * kRocketPixelsPerDegree});
}

void Autopilot::LookAtRing(std::size_t k, const engine::Ref<engine::GameObject>& listed) {
    FlightRing& r = flightRings_[k];
    const engine::GameObject* ring = listed.get();
    r.listed = listed.handle();
    r.object = ring;
    // Each ring's controller, looked up once per ring object (forty a frame otherwise).
    if (ring && (r.ring != ring->handle() || !r.controller)) {
        r.ring = ring->handle();
        r.controller = engine::Ref<game::RingController>(ring->GetComponentInChildren<game::RingController>());
    }
    r.rc = ring ? r.controller.get() : nullptr;
    r.placed = false;
}

}  // namespace tools
