// Follows the rounds of a run from outside the game, through the round controller's
// events and state: how each ended, the fuel at the finish line, rings, multiplier,
// score and time. Writes one JSON object per round.
#pragma once

#include <string>

namespace sim {

class RoundTracker {
public:
    enum class Outcome { None, Complete, Fell, Timeout };

    // The round controller exists from the boot on; subscribe once it does.
    void Attach();
    void Detach();
    // At the press of the start button.
    void RoundStarted(double time);
    // Every frame, after the step.
    void AfterFrame(double time);
    Outcome outcome() const { return outcome_; }
    void TimeOut() { outcome_ = Outcome::Timeout; }
    double roundTime(double now) const { return now - startedAt_; }
    // The finished round as one JSON object (after the frame that ended it).
    std::string Json(int level, const char* mode, double now) const;

private:
    void OnGameOver() { if (outcome_ == Outcome::None) outcome_ = Outcome::Fell; }
    void OnGameComplete() { if (outcome_ == Outcome::None) outcome_ = Outcome::Complete; }

    bool attached_ = false;
    int overId_ = 0;
    int completeId_ = 0;
    Outcome outcome_ = Outcome::None;
    double startedAt_ = 0.0;
    double endedAt_ = 0.0;
    bool finishSeen_ = false;
    int fuelAtFinish_ = 0;
};

}  // namespace sim
