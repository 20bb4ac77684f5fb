// engine/core's block pool: where scene objects and components live. Blocks of one size
// class are carved from large slabs and go back to a free stack of that class, so building
// a level is a few large allocations, tearing it down returns every block at once to the
// lists, and the next level reuses the same memory. Slabs are kept for the process.
// Single-threaded, like the rest of the engine. Under AddressSanitizer every block is a
// plain heap block, so use-after-free is still caught.
#pragma once

#include <cstddef>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define PRISM_POOL_BYPASS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PRISM_POOL_BYPASS 1
#endif
#endif

namespace engine {
namespace pool {

namespace detail {
// Classes every 16 bytes up to 512 (objects, components, small lists), then doubling up
// to 8 KiB (an effect's particles).
inline constexpr std::size_t kGrain = 16;  // also the blocks' alignment
inline constexpr std::size_t kFine = 512;
inline constexpr std::size_t kFineClasses = kFine / kGrain;
inline constexpr std::size_t kCoarseClasses = 4;  // 1, 2, 4 and 8 KiB
inline constexpr std::size_t kClasses = kFineClasses + kCoarseClasses;

// A class's free blocks are kept as a stack of addresses rather than a list threaded
// through the blocks: taking one reads no freed memory, so rebuilding a level after a
// teardown does not stall on a cache miss per object (the stack itself is read in order).
struct FreeStack {
    void** items = nullptr;
    std::size_t size = 0;
    std::size_t capacity = 0;
};
// Never torn down: blocks may come back while statics are destroyed at exit.
struct Pools {
    FreeStack free[kClasses];
    char* cursor[kClasses] = {};
    char* end[kClasses] = {};
    std::size_t carved[kClasses] = {};  // blocks cut from slabs so far
};
extern constinit Pools g_pools;
void* AllocateSlow(std::size_t size);
void FreeSlow(void* block, std::size_t size) noexcept;
}  // namespace detail

// The common case (a block of a small class, a free one at hand) is inline: a level takes
// and gives back some sixty thousand of them.
inline void* Allocate(std::size_t size) {
#ifdef PRISM_POOL_BYPASS
    return ::operator new(size);
#else
    if (size - 1 < detail::kFine) {
        detail::FreeStack& stack = detail::g_pools.free[(size - 1) / detail::kGrain];
        if (stack.size) return stack.items[--stack.size];
    }
    return detail::AllocateSlow(size);
#endif
}

inline void Free(void* block, std::size_t size) noexcept {
#ifdef PRISM_POOL_BYPASS
    ::operator delete(block);
    (void)size;
#else
    if (block && size - 1 < detail::kFine) {
        detail::FreeStack& stack = detail::g_pools.free[(size - 1) / detail::kGrain];
        if (stack.size < stack.capacity) {
            stack.items[stack.size++] = block;
            return;
        }
    }
    detail::FreeSlow(block, size);
#endif
}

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

// Asks for memory that a walk will read a few steps later, so that the waits for a level's
// scattered blocks overlap instead of coming one after another. Only a hint.
inline void Prefetch(const void* p) {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(p);
#else
    (void)p;
#endif
}

inline constexpr std::size_t kCacheLine = 64;

// Every cache line of [from, from + bytes).
inline void PrefetchBytes(const void* from, std::size_t bytes) {
    const char* p = static_cast<const char*>(from);
    for (std::size_t off = 0; off < bytes; off += kCacheLine) Prefetch(p + off);
    Prefetch(p + bytes - 1);
}

}  // namespace engine
