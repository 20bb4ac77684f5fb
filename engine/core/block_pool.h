// Internal to engine/core: where scene objects and components live. Blocks of one size
// class are carved from large slabs and go back to a free list of that class, so building
// a level is a few large allocations, tearing it down returns every block at once to the
// lists, and the next level reuses the same memory. Slabs are kept for the process.
// Single-threaded, like the rest of the engine. Under AddressSanitizer every block is a
// plain heap block, so use-after-free is still caught.
#pragma once

#include <cstddef>

namespace engine::pool {

void* Allocate(std::size_t size);
void Free(void* block, std::size_t size) noexcept;

}  // namespace engine::pool
