#include "engine/core/block_pool.h"

#include <algorithm>
#include <cstring>
#include <new>

// std::pmr's pool resource would do, but the browser toolchain's library has it only as
// an experimental header; this is the small part of it the engine needs.
#if defined(__SANITIZE_ADDRESS__)
#define PRISM_POOL_BYPASS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PRISM_POOL_BYPASS 1
#endif
#endif

namespace engine::pool {
namespace {

// Classes every 16 bytes up to 512 (objects, components, small lists), then doubling up
// to 8 KiB (an effect's particles).
constexpr std::size_t kGrain = 16;  // also the blocks' alignment
constexpr std::size_t kFine = 512;
constexpr std::size_t kFineClasses = kFine / kGrain;
constexpr std::size_t kCoarseClasses = 4;  // 1, 2, 4 and 8 KiB
constexpr std::size_t kLargest = kFine << kCoarseClasses;
constexpr std::size_t kClasses = kFineClasses + kCoarseClasses;
constexpr std::size_t kSlabBytes = 64 * 1024;

// A class's free blocks are kept as a stack of addresses rather than a list threaded
// through the blocks: taking one reads no freed memory, so rebuilding a level after a
// teardown does not stall on a cache miss per object (the stack itself is read in order).
// The stack has room for every block its class has carved, so freeing never allocates
// (a frame that drops a tween stays allocation-free); its untouched pages cost nothing.
struct FreeStack {
    void** items = nullptr;
    std::size_t size = 0;
    std::size_t capacity = 0;
    bool Reserve(std::size_t wanted) noexcept {
        if (wanted <= capacity) return true;
        const std::size_t grown = std::max(wanted, capacity * 2);
        void** next = static_cast<void**>(::operator new(grown * sizeof(void*), std::nothrow));
        if (!next) return false;
        if (size) std::memcpy(next, items, size * sizeof(void*));
        ::operator delete(items);
        items = next;
        capacity = grown;
        return true;
    }
};

struct Pools {
    FreeStack free[kClasses];
    char* cursor[kClasses] = {};
    char* end[kClasses] = {};
    std::size_t carved[kClasses] = {};  // blocks cut from slabs so far
};

Pools& pools() {
    // Never destroyed: blocks may come back while statics are torn down at exit.
    static Pools* p = new Pools;
    return *p;
}

[[maybe_unused]] std::size_t ClassOf(std::size_t size) {
    if (size <= kFine) return size == 0 ? 0 : (size - 1) / kGrain;
    std::size_t c = kFineClasses;
    for (std::size_t bytes = kFine * 2; bytes < size; bytes *= 2) ++c;
    return c;
}

[[maybe_unused]] std::size_t BlockBytes(std::size_t c) {
    return c < kFineClasses ? (c + 1) * kGrain : kFine << (c - kFineClasses + 1);
}

}  // namespace

void* Allocate(std::size_t size) {
#ifdef PRISM_POOL_BYPASS
    return ::operator new(size);
#else
    if (size > kLargest) return ::operator new(size);
    const std::size_t c = ClassOf(size);
    Pools& p = pools();
    FreeStack& stack = p.free[c];
    if (stack.size) return stack.items[--stack.size];
    const std::size_t bytes = BlockBytes(c);
    if (static_cast<std::size_t>(p.end[c] - p.cursor[c]) < bytes) {
        // The rest of the old slab stays unused; its untouched pages cost no memory.
        char* slab = static_cast<char*>(::operator new(kSlabBytes));
        p.cursor[c] = slab;
        p.end[c] = slab + kSlabBytes;
        p.carved[c] += kSlabBytes / bytes;
        (void)p.free[c].Reserve(p.carved[c]);  // if it cannot, Free grows it (or drops the block)
    }
    void* block = p.cursor[c];
    p.cursor[c] += bytes;
    return block;
#endif
}

void Free(void* block, std::size_t size) noexcept {
    if (!block) return;
#ifdef PRISM_POOL_BYPASS
    ::operator delete(block);
    (void)size;
#else
    if (size > kLargest) {
        ::operator delete(block);
        return;
    }
    const std::size_t c = ClassOf(size);
    Pools& p = pools();
    // Free is noexcept: if the stack cannot grow, the block is simply never reused.
    FreeStack& stack = p.free[c];
    if (stack.size == stack.capacity && !stack.Reserve(stack.capacity + 256)) return;
    stack.items[stack.size++] = block;
#endif
}

}  // namespace engine::pool
