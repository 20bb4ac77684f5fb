/*
 * Keeps the record of one round at a time from two sources: the round controller's events settle
 * how it ended, and AfterFrame polls for what they do not carry, the fuel at the finish and the
 * end time. Attach has to succeed before an ending can be noticed. Json only reads the record, so
 * it must be called before the next RoundStarted clears it.
 */
#include "RoundTracker.h"

#include "engine/json/json.h"
#include "game/flow/GameController.h"
#include "game/level/LevelController.h"
#include "game/player/SpaceshipController.h"

namespace sim {
namespace {

const game::SpaceshipController* Rocket() {
    const game::LevelController* level = game::LevelController::instance.get();
    const engine::GameObject* ship = level ? level->spaceship.get() : nullptr;
    return ship ? ship->GetComponent<game::SpaceshipController>() : nullptr;
}

const char* OutcomeName(RoundTracker::Outcome o) {
    switch (o) {
        case RoundTracker::Outcome::Complete: return "complete";
        case RoundTracker::Outcome::Fell: return "fell";
        case RoundTracker::Outcome::Timeout: return "timeout";
        case RoundTracker::Outcome::None: break;
    }
    return "none";
}

}  // namespace

void RoundTracker::Attach() {
    game::GameController* gc = game::GameController::instance.get();
    // A repeated call does nothing; without the attached_ test each event would get a second
    // handler. The handlers capture this, so the tracker must stay where it is until Detach.
    if (attached_ || !gc) return;
    overId_ = gc->onGameOver.Add([this] { OnGameOver(); });
    completeId_ = gc->onGameComplete.Add([this] { OnGameComplete(); });
    attached_ = true;
}

void RoundTracker::Detach() {
    game::GameController* gc = game::GameController::instance.get();
    if (attached_ && gc) {
        gc->onGameOver.Remove(overId_);
        gc->onGameComplete.Remove(completeId_);
    }
    attached_ = false;
}

void RoundTracker::RoundStarted(double time) {
    outcome_ = Outcome::None;
    startedAt_ = time;
    endedAt_ = 0.0;
    finishSeen_ = false;
    fuelAtFinish_ = 0;
}

void RoundTracker::AfterFrame(double time) {
    const game::GameController* gc = game::GameController::instance.get();
    if (gc && gc->bonusSectionActive() && !finishSeen_) {
        finishSeen_ = true;
        fuelAtFinish_ = gc->characterScore();
    }
    // 0.0 stands for not ended yet, so the time is taken once, on the first call that finds an
    // outcome.
    if (outcome_ != Outcome::None && endedAt_ == 0.0) endedAt_ = time;
}

std::string RoundTracker::Json(int level, const char* mode, double now) const {
    const game::GameController* gc = game::GameController::instance.get();
    const game::LevelController* lc = game::LevelController::instance.get();
    const engine::Transform* runner = lc ? lc->player.get() : nullptr;
    const game::SpaceshipController* rocket = Rocket();
    // ringsCollected is the multiplier and counts one above the rings: 4 is written as 3 rings and
    // multiplier 4, and no rocket gives 0 and 1.
    const int multiplier = rocket ? rocket->ringsCollected : 1;
    engine::json::Writer w;
    w.BeginObject();
    w.Key("level").Int(level);
    w.Key("mode").String(mode);
    w.Key("outcome").String(OutcomeName(outcome_));
    w.Key("z").Float(runner ? runner->position().z : 0.0f);
    w.Key("fuel").Int(finishSeen_ ? fuelAtFinish_ : 0);
    w.Key("rings").Int(multiplier - 1);
    w.Key("multiplier").Int(multiplier);
    w.Key("score").Int(gc ? gc->levelScore() : 0);
    w.Key("time").Double((endedAt_ > 0.0 ? endedAt_ : now) - startedAt_);
    w.EndObject();
    return w.str();
}

}  // namespace sim
