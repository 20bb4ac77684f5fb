#include "engine/core/block_pool.h"

#include <algorithm>
#include <cstring>

// std::pmr's pool resource would do, but the browser toolchain's library has it only as
// an experimental header; this is the small part of it the engine needs.

namespace engine::pool::detail {

constinit Pools g_pools{};

namespace {

constexpr std::size_t kLargest = kFine << kCoarseClasses;
constexpr std::size_t kSlabBytes = 64 * 1024;

[[maybe_unused]] std::size_t ClassOf(std::size_t size) {
    if (size <= kFine) return size == 0 ? 0 : (size - 1) / kGrain;
    std::size_t c = kFineClasses;
    for (std::size_t bytes = kFine * 2; bytes < size; bytes *= 2) ++c;
    return c;
}

[[maybe_unused]] std::size_t BlockBytes(std::size_t c) {
    return c < kFineClasses ? (c + 1) * kGrain : kFine << (c - kFineClasses + 1);
}

// The stack has room for every block its class has carved, so freeing never allocates
// (a frame that drops a tween stays allocation-free); its untouched pages cost nothing.
[[maybe_unused]] bool Reserve(FreeStack& stack, std::size_t wanted) noexcept {
    if (wanted <= stack.capacity) return true;
    const std::size_t grown = std::max(wanted, stack.capacity * 2);
    void** next = static_cast<void**>(::operator new(grown * sizeof(void*), std::nothrow));
    if (!next) return false;
    if (stack.size) std::memcpy(next, stack.items, stack.size * sizeof(void*));
    ::operator delete(stack.items);
    stack.items = next;
    stack.capacity = grown;
    return true;
}

}  // namespace

void* AllocateSlow(std::size_t size) {
#ifdef PRISM_POOL_BYPASS
    return ::operator new(size);
#else
    if (size > kLargest) return ::operator new(size);
    const std::size_t c = ClassOf(size);
    Pools& p = g_pools;
    FreeStack& stack = p.free[c];
    if (stack.size) return stack.items[--stack.size];
    const std::size_t bytes = BlockBytes(c);
    if (static_cast<std::size_t>(p.end[c] - p.cursor[c]) < bytes) {
        // The rest of the old slab stays unused; its untouched pages cost no memory.
        char* slab = static_cast<char*>(::operator new(kSlabBytes));
        p.cursor[c] = slab;
        p.end[c] = slab + kSlabBytes;
        p.carved[c] += kSlabBytes / bytes;
        (void)Reserve(stack, p.carved[c]);  // if it cannot, FreeSlow grows it (or drops the block)
    }
    void* block = p.cursor[c];
    p.cursor[c] += bytes;
    return block;
#endif
}

void FreeSlow(void* block, std::size_t size) noexcept {
    if (!block) return;
#ifdef PRISM_POOL_BYPASS
    ::operator delete(block);
    (void)size;
#else
    if (size > kLargest) {
        ::operator delete(block);
        return;
    }
    // Free is noexcept: if the stack cannot grow, the block is simply never reused.
    FreeStack& stack = g_pools.free[ClassOf(size)];
    if (stack.size == stack.capacity && !Reserve(stack, stack.capacity + 256)) return;
    stack.items[stack.size++] = block;
#endif
}

}  // namespace engine::pool::detail
