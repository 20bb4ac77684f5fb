// Internal to engine/core: what the Engine's long walks over objects share (the
// lifecycle, the scene load, the end of the frame step). Not for callers outside core.
#pragma once

#include <cstddef>

#include "engine/core/block_pool.h"
#include "engine/core/object.h"

namespace engine {

// A level's objects and components are several times what the caches hold, so the long
// walks over them (start phase, unload, freeing) ask for the memory of the ones a few
// steps ahead: the waits then overlap instead of coming one after another.
inline constexpr std::size_t kAhead = 8;

// The components of an object whose own memory has arrived (asked for earlier).
inline void PrefetchComponents(const GameObject& o, std::size_t bytesEach) {
    for (const auto& c : o.components()) PrefetchBytes(c.get(), bytesEach);
}

}  // namespace engine
