// What a round did, followed from outside the game frame by frame: where the runner ran,
// jumped, turned onto a wall and fell, its fuel along the tunnel (lowest, and the longest
// time at 0), and its colour after each pad. The level check reports it and the level's
// map draws it.
#pragma once

#include <string>
#include <vector>

#include "engine/core/core.h"
#include "engine/json/json.h"

namespace host {

// A place in the image level's tunnel: the side under the runner's feet (0..3), the
// column across it (0..8, fractional) and the tunnel row along it (0 at the start's near
// edge; fractional), as the picture counts them.
struct TunnelSpot {
    int side = 0;
    float column = 4.0f;
    float row = 0.0f;
    int section() const { return row < 0.0f ? 0 : static_cast<int>(row) / 8; }
};

class RunLog {
public:
    struct Sample {
        TunnelSpot spot;
        bool inAir = false;
        int fuel = 0;
    };
    struct Colour {
        TunnelSpot spot;
        int colour = 0;
    };
    enum class Outcome { None, Complete, Fell, Timeout };

    // At the press of start.
    void RoundStarted(double time);
    // After every frame's step: samples the runner until the finish, then follows the flight.
    void AfterFrame(double time);
    void TimeOut() { if (outcome_ == Outcome::None) outcome_ = Outcome::Timeout; }
    Outcome outcome() const { return outcome_; }
    bool over() const { return outcome_ != Outcome::None; }
    double roundTime(double now) const { return now - startedAt_; }

    const std::vector<Sample>& path() const { return path_; }
    const std::vector<int>& jumpSamples() const { return jumps_; }  // path indices of take-offs
    const std::vector<int>& turnSamples() const { return turns_; }  // path indices where a turn began

    // The run's fields: outcome, fell (section and z), fuelAtFinish, lowestFuel, longest
    // empty tank, jumps, turns, rings, time, colours.
    void Write(engine::json::Writer& w) const;

private:
    Outcome outcome_ = Outcome::None;
    double startedAt_ = 0.0;
    double endedAt_ = 0.0;
    std::vector<Sample> path_;
    std::vector<int> jumps_;
    std::vector<int> turns_;
    std::vector<Colour> colours_;
    bool finished_ = false;  // crossed the finish line
    int fuelAtFinish_ = 0;
    bool hadFuel_ = false;
    int lowestFuel_ = -1;
    Sample lowestAt_;
    double emptySince_ = -1.0;
    double longestEmpty_ = 0.0;
    TunnelSpot longestEmptyAt_;
    TunnelSpot emptyFrom_;
    float fellZ_ = 0.0f;
    TunnelSpot fellAt_;
    int lastColour_ = 0;
    float lastYSpeed_ = 0.0f;
    bool lastCanRotate_ = true;
    int rings_ = 0;
};

const char* ColourName(int colour);

}  // namespace host
