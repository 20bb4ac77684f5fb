// engine/core's block pool: where scene objects and components live. Blocks of one size
// class are carved from large slabs and go back to a free list of that class, so building
// a level is a few large allocations, tearing it down returns every block at once to the
// lists, and the next level reuses the same memory. Slabs are kept for the process.
// Single-threaded, like the rest of the engine. Under AddressSanitizer every block is a
// plain heap block, so use-after-free is still caught.
#pragma once

#include <cstddef>
#include <vector>

namespace engine {
namespace pool {

void* Allocate(std::size_t size);
void Free(void* block, std::size_t size) noexcept;

}  // namespace pool

// The pool as a standard allocator (std::allocate_shared, containers): for small things a
// frame makes and drops again, such as tweens, so that a turn allocates nothing.
template <class T>
struct PoolAllocator {
    using value_type = T;
    PoolAllocator() = default;
    template <class U>
    PoolAllocator(const PoolAllocator<U>&) {}
    T* allocate(std::size_t n) { return static_cast<T*>(pool::Allocate(n * sizeof(T))); }
    void deallocate(T* block, std::size_t n) noexcept { pool::Free(block, n * sizeof(T)); }
    template <class U>
    bool operator==(const PoolAllocator<U>&) const {
        return true;
    }
};

template <class T>
using PoolVector = std::vector<T, PoolAllocator<T>>;

}  // namespace engine
