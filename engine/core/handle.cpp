/*
 * Slow paths of the handle table: doubling its two arrays when full, and opening slots never used
 * before.
 */
#include "engine/core/handle.h"

#include <cstring>
#include <new>

namespace engine::handles::detail {

constinit Table g_table{};

namespace {

template <class T>
T* Grown(T* old, std::size_t used, std::size_t& capacity) {
    const std::size_t grown = capacity ? capacity * 2 : 4096;
    T* next = static_cast<T*>(::operator new(grown * sizeof(T)));
    if (used) std::memcpy(next, old, used * sizeof(T));
    ::operator delete(old);
    capacity = grown;
    return next;
}

}  // namespace

Handle AcquireNew() {
    Table& t = g_table;
    // One check covers both writes of the first call: 4096 entries hold slots 0 and 1.
    if (t.size >= t.capacity) t.generations = Grown(t.generations, t.size, t.capacity);
    if (t.size == 0) t.generations[t.size++] = 0;  // slot 0 is never handed out
    t.generations[t.size] = 1;
    return Handle{static_cast<uint32_t>(t.size++), 1};
}

void GrowFree() {
    Table& t = g_table;
    // Grown updates freeCapacity by reference; freeSize is left for the caller to advance.
    t.free = Grown(t.free, t.freeSize, t.freeCapacity);
}

}  // namespace engine::handles::detail
