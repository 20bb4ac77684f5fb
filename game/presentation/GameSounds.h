// The game's sounds: every effect the game plays by name and the music, synthesised at
// start-up from short recipes (nothing is read from files). The music is a score of three
// parts that the mixer plays from one short buffer per instrument.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/audio/audio.h"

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

// The music's parts.
inline constexpr std::size_t kMusicRun = 0;     // the start screen and the run: 16 bars
inline constexpr std::size_t kMusicFlight = 1;  // the bonus flight
inline constexpr std::size_t kMusicEnd = 2;     // the game-over and level-complete screens
inline constexpr std::size_t kMusicParts = 3;

// Mono 16-bit samples at engine::audio::kSampleRate, the buffers that are played. Unknown
// names give an empty buffer.
std::vector<int16_t> Synthesise(std::string_view name);
// The score and the recipes of its instruments.
engine::audio::Music Music();

// A fuel tick at the runner (gaining, or draining on another colour), varied by the fuel
// in the tank so a long run on one colour is not a metronome.
void PlayFuelTick(bool gaining, int fuel, int tank, const glm::vec3& where);

// Registers every effect and the music with engine/audio, once per process, as recipes:
// they are synthesised only when an output that plays them opens.
void RegisterAll();

}  // namespace game::sounds
