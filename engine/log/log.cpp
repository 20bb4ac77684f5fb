#include "engine/log/log.h"

#include <cstdio>

namespace engine::log {
namespace {

struct State {
    std::vector<Entry> entries;
    bool echo = true;
    std::size_t limit = 0;
};

State& state() {
    static State s;
    return s;
}

}  // namespace

const char* LevelName(Level level) {
    switch (level) {
        case Level::Info: return "info";
        case Level::Warning: return "warning";
        case Level::Error: return "error";
    }
    return "info";
}

void Write(Level level, std::string_view text) {
    State& s = state();
    if (s.echo) {
        std::fprintf(stderr, "[%s] %.*s\n", LevelName(level), static_cast<int>(text.size()), text.data());
    }
    if (s.limit != 0 && s.entries.size() >= s.limit) {
        s.entries.erase(s.entries.begin());
    }
    s.entries.push_back(Entry{level, std::string(text)});
}

void Info(std::string_view text) { Write(Level::Info, text); }
void Warning(std::string_view text) { Write(Level::Warning, text); }
void Error(std::string_view text) { Write(Level::Error, text); }

const std::vector<Entry>& Entries() { return state().entries; }
void Clear() { state().entries.clear(); }

int Count(Level level, std::string_view text) {
    int n = 0;
    for (const Entry& e : state().entries) {
        if (e.level == level && e.text == text) ++n;
    }
    return n;
}

bool Contains(Level level, std::string_view text) { return Count(level, text) > 0; }

void SetEcho(bool on) { state().echo = on; }
void SetMemoryLimit(std::size_t entries) { state().limit = entries; }

}  // namespace engine::log
