#include "engine/audio/audio.h"

namespace engine::audio {

void Play(std::string_view, float, float) {}

}  // namespace engine::audio
