// Generation-checked handles: every scene object and component owns a slot in one table;
// destroying it bumps the slot's generation, so a reference taken earlier tests absent
// instead of dangling. The table lives for the whole process (single-threaded).
#pragma once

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
Handle Acquire();
void Release(Handle h);

namespace detail {
// The generations by slot. Reads are inline: every Ref test and every physics query asks.
struct Generations {
    const uint32_t* data = nullptr;
    std::size_t size = 0;
};
extern Generations g_generations;
}  // namespace detail

inline bool Alive(Handle h) {
    const detail::Generations& g = detail::g_generations;
    return h.index != 0 && h.index < g.size && g.data[h.index] == h.generation;
}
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
