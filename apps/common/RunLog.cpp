/*
 * Follows one round by comparing the game's state after each frame with the state kept from the
 * frame before. RoundStarted clears the log, AfterFrame samples the runner until the finish or a
 * game over and then settles the outcome, and Write puts the result into a JSON object the caller
 * has open. Jumps and turns are kept as indices into the sampled path. Once an outcome is set
 * AfterFrame returns early, so the log stays as it was until the next RoundStarted.
 */
#include "apps/common/RunLog.h"

#include <algorithm>
#include <cmath>

#include "game/flow/GameController.h"
#include "game/level/LevelController.h"
#include "game/level/TunnelGeometry.h"
#include "game/player/PlayerController.h"
#include "game/player/SpaceshipController.h"

namespace host {
namespace {

namespace tunnel = game::tunnel;

// The first two sections are the run-up (solid and blue in our levels): the lowest fuel
// and an empty tank count after them.
constexpr float kStartRows = 16.0f;

// The side whose surface the point is nearest above, in the tunnel's own frame.
TunnelSpot SpotOf(glm::vec3 local) {
    // Each side's rotation and origin are undone in turn, so p.y is the height over that side's
    // surface and the smallest height wins; on a tie the lower side number stays, as the test is
    // strict.
    TunnelSpot best;
    float bestHeight = 1e9f;
    for (int side = 0; side < tunnel::kSides; ++side) {
        const glm::vec3 p = glm::inverse(tunnel::SideRotation(side)) * (local - tunnel::SideOrigin(side));
        if (std::abs(p.y) < bestHeight) {
            bestHeight = std::abs(p.y);
            best.side = side;
            best.column = std::clamp((p.x + tunnel::kHalfWidth) / tunnel::kTileSize, 0.0f, 8.0f);
        }
    }
    // Rows count from half a section before local z 0, so z at minus half a section gives row 0;
    // WriteSpot reverses this sum.
    best.row = (local.z + tunnel::kImageSectionLength * 0.5f) / tunnel::kTileSize;
    return best;
}

void WriteSpot(engine::json::Writer& w, const TunnelSpot& s) {
    w.Key("section").Int(s.section());
    w.Key("z").Float(s.row * tunnel::kTileSize - tunnel::kImageSectionLength * 0.5f);
    w.Key("side").Int(s.side);
}

const char* OutcomeName(RunLog::Outcome o) {
    switch (o) {
        case RunLog::Outcome::Complete: return "complete";
        case RunLog::Outcome::Fell: return "fell";
        case RunLog::Outcome::Timeout: return "timeout";
        case RunLog::Outcome::None: break;
    }
    return "none";
}

}  // namespace

const char* ColourName(int colour) {
    switch (colour) {
        case 0: return "blue";
        case 1: return "red";
        case 2: return "green";
    }
    return "none";
}

// Replacing the whole object resets every field, so startedAt_ has to be set after it.
void RunLog::RoundStarted(double time) { *this = RunLog{}; startedAt_ = time; }

void RunLog::AfterFrame(double time) {
    const game::GameController* gc = game::GameController::instance.get();
    const game::LevelController* lc = game::LevelController::instance.get();
    if (!gc || !lc || over()) return;
    const engine::Transform* runner = lc->player.get();
    const engine::Transform* sections = lc->levelSectionsParent.get();
    if (!runner || !sections) return;

    if (!finished_ && !gc->gameOver()) {
        const game::PlayerController* player = runner->gameObject().GetComponent<game::PlayerController>();
        Sample s;
        s.spot = SpotOf(sections->InverseTransformPoint(runner->position()));
        s.inAir = player && player->inAir;
        s.fuel = gc->characterScore();
        const int index = static_cast<int>(path_.size());
        path_.push_back(s);
        // A take-off is the change from not rising to rising: vertical speeds 0, 6, 5, -1, 6 add
        // two jumps, not three.
        if (player && player->ySpeed > 0.0f && lastYSpeed_ <= 0.0f) jumps_.push_back(index);
        lastYSpeed_ = player ? player->ySpeed : 0.0f;
        if (lastCanRotate_ && !lc->canRotateLevel()) turns_.push_back(index);
        lastCanRotate_ = lc->canRotateLevel();
        // lastColour_ starts at 0, so a runner that starts blue adds no entry; only changes do.
        if (gc->characterColor() != lastColour_) colours_.push_back({s.spot, gc->characterColor()});
        lastColour_ = gc->characterColor();
        // A round starts with an empty tank: the lowest counts past the run-up, once it has had fuel.
        hadFuel_ = hadFuel_ || (s.fuel > 0 && s.spot.row >= kStartRows);
        // -1 means no lowest yet; Write turns it into 0.
        if (hadFuel_ && (lowestFuel_ < 0 || s.fuel < lowestFuel_)) {
            lowestFuel_ = s.fuel;
            lowestAt_ = s;
        }
        if (s.fuel == 0 && hadFuel_) {
            if (emptySince_ < 0.0) {
                emptySince_ = time;
                emptyFrom_ = s.spot;
            }
            // Measured on every empty frame, so a stretch that lasts until the round ends counts
            // too: empty from 10.0 to 10.5 s gives 0.5.
            if (time - emptySince_ > longestEmpty_) {
                longestEmpty_ = time - emptySince_;
                longestEmptyAt_ = emptyFrom_;
            }
        } else {
            emptySince_ = -1.0;
        }
    }
    // Checked before the fall, so a game over in the same frame as the finish counts as complete.
    if (gc->bonusSectionActive() && !finished_) {
        finished_ = true;
        fuelAtFinish_ = gc->characterScore();
    }
    if (gc->gameOver() && !finished_ && outcome_ == Outcome::None) {
        outcome_ = Outcome::Fell;
        // No sample is taken once the game is over, so the last one shows the runner in the frame
        // before that.
        fellAt_ = path_.empty() ? TunnelSpot{} : path_.back().spot;
    }
    const engine::GameObject* ship = lc->spaceship.get();
    const game::SpaceshipController* rocket = ship ? ship->GetComponent<game::SpaceshipController>() : nullptr;
    rings_ = rocket ? rocket->ringsCollected - 1 : 0;
    if (gc->gameOver() && finished_ && outcome_ == Outcome::None) outcome_ = Outcome::Complete;
    if (over()) endedAt_ = time;
}

void RunLog::Write(engine::json::Writer& w) const {
    w.Key("outcome").String(OutcomeName(outcome_));
    w.Key("fell");
    if (outcome_ == Outcome::Fell) {
        w.BeginObject();
        WriteSpot(w, fellAt_);
        w.EndObject();
    } else {
        w.Null();
    }
    w.Key("fuelAtFinish");
    if (finished_) w.Int(fuelAtFinish_);
    else w.Null();
    w.Key("lowestFuel").BeginObject();
    w.Key("fuel").Int(std::max(0, lowestFuel_));
    WriteSpot(w, lowestAt_.spot);
    w.EndObject();
    w.Key("longestEmptyTank").BeginObject();
    w.Key("seconds").Double(std::round(longestEmpty_ * 100.0) / 100.0);
    WriteSpot(w, longestEmptyAt_);
    w.EndObject();
    w.Key("jumps").Int(static_cast<long long>(jumps_.size()));
    w.Key("turns").Int(static_cast<long long>(turns_.size()));
    w.Key("rings").Int(rings_);
    // Milliseconds are kept: a start at 2.5 and an end at 14.2567 give 11.757.
    w.Key("time").Double(std::round((endedAt_ > 0.0 ? endedAt_ - startedAt_ : 0.0) * 1000.0) / 1000.0);
    w.Key("colours").BeginArray();
    for (const Colour& c : colours_) {
        w.BeginObject();
        w.Key("colour").String(ColourName(c.colour));
        WriteSpot(w, c.spot);
        w.EndObject();
    }
    w.EndArray();
}

}  // namespace host
