// Generation-checked handles: every scene object and component owns a slot in one table;
// destroying it bumps the slot's generation, so a reference taken earlier tests absent
// instead of dangling. The table lives for the whole process (single-threaded).
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace engine {

struct Handle {
    uint32_t index = 0;  // 0 is the null handle
    uint32_t generation = 0;
    friend bool operator==(Handle a, Handle b) { return a.index == b.index && a.generation == b.generation; }
    friend bool operator!=(Handle a, Handle b) { return !(a == b); }
};

namespace handles {

namespace detail {
// The table lives for the whole process and is never torn down (objects kept in statics
// may release their handles at exit); taking, testing and giving back a handle are inline,
// as a level takes some sixty thousand of them and every Ref test asks.
struct Table {
    uint32_t* generations = nullptr;  // by slot; slot 0 is never handed out
    std::size_t size = 0;
    std::size_t capacity = 0;
    // Released slots with their next generation, so that handing one out reads nothing
    // else (after a level's teardown the slots are scattered over the whole table).
    Handle* free = nullptr;
    std::size_t freeSize = 0;
    std::size_t freeCapacity = 0;
    uint32_t releases = 0;  // grows with every handle given back
};
extern constinit Table g_table;
Handle AcquireNew();
void GrowFree();
}  // namespace detail

inline bool Alive(Handle h) {
    const detail::Table& t = detail::g_table;
    return h.index != 0 && h.index < t.size && t.generations[h.index] == h.generation;
}

inline Handle Acquire() {
    detail::Table& t = detail::g_table;
    if (t.freeSize) return t.free[--t.freeSize];
    return detail::AcquireNew();
}

// Releasing a handle that is not alive does nothing.
inline void Release(Handle h) {
    if (!Alive(h)) return;
    detail::Table& t = detail::g_table;
    const uint32_t next = ++t.generations[h.index];
    if (t.freeSize == t.freeCapacity) detail::GrowFree();
    t.free[t.freeSize++] = Handle{h.index, next};
    ++t.releases;
}

// Gives back several handles in a row, exactly as Release would one by one, with the
// table's fields held in registers between them (a level's teardown gives back a hundred
// thousand: each Release reads them all again after its stores). Nothing else may take,
// test or give back a handle while one is open; it writes the table back as it closes.
class ReleaseRun {
public:
    ReleaseRun()
        : generations_(detail::g_table.generations),
          size_(detail::g_table.size),
          free_(detail::g_table.free),
          freeSize_(detail::g_table.freeSize),
          freeCapacity_(detail::g_table.freeCapacity) {}
    ReleaseRun(const ReleaseRun&) = delete;
    ReleaseRun& operator=(const ReleaseRun&) = delete;
    ~ReleaseRun() {
        detail::g_table.freeSize = freeSize_;
        detail::g_table.releases += released_;
    }
    void Release(Handle h) {
        if (h.index == 0 || h.index >= size_ || generations_[h.index] != h.generation) return;
        ReleaseLive(h);
    }
    // One known to be alive (that of an object or component not yet destroyed): the test
    // is left to debug builds.
    void ReleaseLive(Handle h) {
        assert(h.index != 0 && h.index < size_ && generations_[h.index] == h.generation);
        const uint32_t next = ++generations_[h.index];
        if (freeSize_ == freeCapacity_) Grow();
        free_[freeSize_++] = Handle{h.index, next};
        ++released_;
    }

private:
    void Grow() {
        detail::g_table.freeSize = freeSize_;
        detail::GrowFree();
        free_ = detail::g_table.free;
        freeCapacity_ = detail::g_table.freeCapacity;
    }
    uint32_t* const generations_;
    const std::size_t size_;
    Handle* free_;
    std::size_t freeSize_;
    std::size_t freeCapacity_;
    uint32_t released_ = 0;
};

// Grows with every release: a cache of many handles compares it to learn in one step
// that none of them can have gone.
inline uint32_t ReleaseCount() { return detail::g_table.releases; }
}  // namespace handles

// A reference to a scene object, a transform or a component. It tests absent once its
// target is destroyed; get() never returns a pointer to freed memory.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : ptr_(target), handle_(target ? target->handle() : Handle{}) {}
    Ref(T& target) : ptr_(&target), handle_(target.handle()) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : ptr_(other.get()), handle_(other.handle()) {}

    T* get() const { return handles::Alive(handle_) ? ptr_ : nullptr; }
    explicit operator bool() const { return get() != nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    Handle handle() const { return handle_; }
    void Reset() { *this = Ref(); }

    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
    friend bool operator!=(const Ref& a, const Ref& b) { return !(a == b); }
    friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }
    friend bool operator!=(const Ref& a, const T* b) { return a.get() != b; }

private:
    T* ptr_ = nullptr;
    Handle handle_{};
};

}  // namespace engine
