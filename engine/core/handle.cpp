#include "engine/core/handle.h"

#include <vector>

namespace engine::handles {

namespace detail {
Generations g_generations;
}  // namespace detail

namespace {

struct Table {
    std::vector<uint32_t> generations{0};  // slot 0 is never handed out
    // Released slots with their next generation, so that handing one out reads nothing
    // else (after a level's teardown the slots are scattered over the whole table).
    std::vector<Handle> free;
    void Publish() {
        detail::g_generations.data = generations.data();
        detail::g_generations.size = generations.size();
    }
};

// Never destroyed: objects kept in statics may release their handles at exit.
Table& table() {
    static Table* t = [] {
        auto* made = new Table;
        made->generations.reserve(4096);
        made->Publish();
        return made;
    }();
    return *t;
}

}  // namespace

Handle Acquire() {
    Table& t = table();
    if (!t.free.empty()) {
        const Handle h = t.free.back();
        t.free.pop_back();
        return h;
    }
    t.generations.push_back(1);
    t.Publish();
    return Handle{static_cast<uint32_t>(t.generations.size() - 1), 1};
}

void Release(Handle h) {
    if (!Alive(h)) return;
    Table& t = table();
    const uint32_t next = ++t.generations[h.index];
    t.free.push_back(Handle{h.index, next});
}

}  // namespace engine::handles
