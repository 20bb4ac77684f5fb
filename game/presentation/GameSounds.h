// The game's sounds: every effect the game plays by name and the music loop, synthesised
// at start-up from short recipes (nothing is read from files).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace game::sounds {

// The names the game plays through engine::audio::Play.
inline constexpr std::string_view kJump = "jump";
inline constexpr std::string_view kLand = "land";
inline constexpr std::string_view kPad = "pad";            // colour change at a pad
inline constexpr std::string_view kFuel = "fuel";          // tick on the runner's own colour
inline constexpr std::string_view kDrain = "drain";        // softer tick on another colour
inline constexpr std::string_view kTurn = "turn";          // the quarter turn's whoosh
inline constexpr std::string_view kFall = "fall";
inline constexpr std::string_view kFinish = "finish";      // the finish line
inline constexpr std::string_view kBoard = "board";        // boarding the rocket
inline constexpr std::string_view kBoost = "boost";        // the rocket's boost at a ring
inline constexpr std::string_view kRing = "ring";          // each ring; pitch rises with the multiplier
inline constexpr std::string_view kPlanet = "planet";
inline constexpr std::string_view kComplete = "complete";  // the level-complete jingle
inline constexpr std::string_view kButton = "button";      // any interface button

inline constexpr std::array<std::string_view, 14> kAll = {kJump,   kLand,  kPad,  kFuel, kDrain,  kTurn,     kFall,
                                                          kFinish, kBoard, kBoost, kRing, kPlanet, kComplete, kButton};

// Mono 16-bit samples at engine::audio::kSampleRate, the buffers that are played. Unknown
// names give an empty buffer.
std::vector<int16_t> Synthesise(std::string_view name);
std::vector<int16_t> MusicLoop();

// Registers every effect and the music with engine/audio, once per process, as recipes:
// they are synthesised only when an output that plays them opens.
void RegisterAll();

}  // namespace game::sounds
