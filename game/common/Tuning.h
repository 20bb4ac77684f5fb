// The game's tuning values, each written once: how the runner moves, how the rocket
// flies and burns, how the ring field is laid out, how long the tunnel's sections are,
// how fast fuel comes and goes. Retuning the game is an edit here; the components take
// their defaults and their per-frame numbers from these names.
//
// Each value keeps the exact type its users compute with (a float where the frame step
// multiplies it by a float, an int where positions are counted in whole sections), so
// using a name changes nothing in what a frame computes.
#pragma once

#include <cstdint>

namespace game::tuning {

// ---------------------------------------------------------------- the runner

inline constexpr float kRunnerForwardSpeed = 12.5f;       // units per second along its facing
inline constexpr float kRunnerJumpSpeed = 9.0f;           // take-off vertical speed, units per second
inline constexpr float kRunnerGravity = -18.0f;           // units per second squared (a jump: about 2.25 high, 1 s long)
inline constexpr float kRunnerCoyoteTimeSeconds = 0.1f;   // a jump still counts this long after running off an edge
inline constexpr float kRunnerJumpBufferSeconds = 0.1f;   // a release this long before landing jumps on landing
inline constexpr float kRunnerTurnRateHeld = 8.0f;        // per second: fraction of the turn left, while steering
inline constexpr float kRunnerTurnRateReleased = 10.0f;   // per second: after a release and after landing
inline constexpr float kRunnerDragDegreesPerPixel = 0.2f; // yaw per pixel of horizontal drag
inline constexpr float kRunnerMaxYawDegrees = 40.0f;      // steering never turns it further either way

// ---------------------------------------------------------------- the rocket and its flight

inline constexpr float kRocketCruiseSpeed = 50.0f;                 // units per second
inline constexpr float kRocketBoostSpeed = 75.0f;                  // units per second, right after a ring
inline constexpr float kRocketBoostDecayPerSecond = 15.0f;         // back to cruising in about 1.67 s
inline constexpr float kRocketCoastDecayPerSecond = 20.0f;         // out of fuel: from cruising to a stop in 2.5 s
inline constexpr float kRocketFuelBurnIntervalSeconds = 0.125f;    // one unit of fuel per interval: the flight's length
inline constexpr float kRocketTurnRate = 5.0f;                     // per second: fraction of the turn left
inline constexpr float kRocketDragDegreesPerPixel = 0.2f;          // pitch and yaw per pixel of drag
inline constexpr float kRocketMaxSteerDegrees = 30.0f;             // on each axis, either way
inline constexpr float kRocketPositionLimit = 17.5f;               // |x| and |y| under the tunnel, in units
inline constexpr float kRocketModelScale = 2.0f;                   // the drawn rocket; its volume (radius 2) stays

// ---------------------------------------------------------------- rings and planets

inline constexpr int kRingCount = 40;
// A ring's drawn outer radius, which is also the radius of the volume it counts with, so a
// ring counts where it is seen: 3.125 reads at 8% of the screen's width 50 units ahead.
inline constexpr float kRingRadius = 3.125f;
inline constexpr float kRingSpreadHalfWidth = 8.5f;  // each ring's x and y drawn in [-8.5, 8.5]
// Past the finish, counted in whole sections of the level's kind: the rocket waits two
// sections beyond the finish section, the ring field starts further on, and its rings lie
// kRingSpacingPerSection units apart for every section before the field, so a longer
// tunnel spreads its rings out further.
inline constexpr int kRocketSectionsPastFinish = 2;
inline constexpr int kRingFieldSectionsPastRocketGenerated = 2;
inline constexpr int kRingFieldSectionsPastRocketImage = 4;
inline constexpr int kRingSpacingPerSection = 5;

inline constexpr float kPlanetDistanceAhead = 100.0f;  // units ahead (+z) of the rocket
inline constexpr int32_t kPlanetMultiplier = 2;
inline constexpr float kPlanetScale = 15.0f;

// ---------------------------------------------------------------- the tunnel and its sections

inline constexpr int kGeneratedSectionLength = 30;  // units along z
inline constexpr int kImageSectionLength = 16;      // units along z: 8 tiles of 2
inline constexpr float kQuarterTurnSeconds = 0.35f;

// ---------------------------------------------------------------- fuel and score

inline constexpr int32_t kFuelTankSize = 40;               // one gauge's worth
inline constexpr int32_t kFuelShownMax = 80;               // two tanks: the most the gauges show
inline constexpr float kFuelGainIntervalSeconds = 0.25f;   // own colour: +1 fuel and score at most this often
inline constexpr float kFuelDrainIntervalSeconds = 0.75f;  // another colour: -1 fuel at most this often

// ---------------------------------------------------------------- the screens

inline constexpr float kScreenFadeSeconds = 0.25f;  // a screen or panel fades in over this much game time

// ---------------------------------------------------------------- feedback (looks only, never the simulation)

// Camera shake lengths; the saved screenShake setting (0 to 10) scales how far it moves.
inline constexpr float kShakeFallSeconds = 0.35f;
inline constexpr float kShakeHardLandingSeconds = 0.15f;
inline constexpr float kHardLandingFallSpeed = -12.0f;  // units per second: a landing faster than a jump's
inline constexpr float kLandingSquashSeconds = 0.2f;
inline constexpr float kTakeOffStretchSeconds = 0.2f;
inline constexpr float kPadFlashSeconds = 0.35f;     // a pad's flash of the new colour fades over this
inline constexpr float kPadFlashOpacity = 0.4f;      // at its height
inline constexpr float kTurnStreakSeconds = 0.4f;    // a quarter turn's streaks, a little past the turn
inline constexpr float kFallDimSeconds = 0.5f;       // a fall darkens the view over this, then holds
inline constexpr float kFallDimOpacity = 0.55f;      // how dark it holds until the game-over screen
inline constexpr float kFuelPulseSeconds = 0.22f;    // the fuel bar's pulse on a gain: over before the next

}  // namespace game::tuning
