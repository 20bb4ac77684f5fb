#include "engine/core/handle.h"

#include <vector>

namespace engine::handles {
namespace {

struct Table {
    std::vector<uint32_t> generations{0};  // slot 0 is never handed out
    std::vector<uint32_t> free;
};

Table& table() {
    static Table t;
    return t;
}

}  // namespace

Handle Acquire() {
    Table& t = table();
    if (!t.free.empty()) {
        const uint32_t index = t.free.back();
        t.free.pop_back();
        return Handle{index, t.generations[index]};
    }
    t.generations.push_back(1);
    return Handle{static_cast<uint32_t>(t.generations.size() - 1), 1};
}

void Release(Handle h) {
    Table& t = table();
    if (!Alive(h)) return;
    ++t.generations[h.index];
    t.free.push_back(h.index);
}

bool Alive(Handle h) {
    const Table& t = table();
    return h.index != 0 && h.index < t.generations.size() && t.generations[h.index] == h.generation;
}

}  // namespace engine::handles
