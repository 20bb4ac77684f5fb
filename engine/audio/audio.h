// engine/audio — sound effects and music. The game plays effects by name; which names
// exist, and what they sound like, is the game's content, registered at start-up.
//
// For now this is the calling side only: with no mixer behind it every call is silent.
#pragma once

#include <string_view>

namespace engine::audio {

// Plays a named effect once. Names nobody registered are ignored.
void Play(std::string_view name, float volume = 1.0f, float pitch = 1.0f);

}  // namespace engine::audio
