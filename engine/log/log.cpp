/*
 * Cuts each message to a length limit, echoes it to standard error and keeps it in one deque
 * shared by the whole program. Info, Warning and Error all go through Write, which cuts, echoes,
 * drops the oldest entries and then appends. Entries, Count and Contains read that same deque.
 */
#include "engine/log/log.h"

#include <cstdio>

namespace engine::log {
namespace {

struct State {
    std::deque<Entry> entries;
    bool echo = true;
    std::size_t limit = kDefaultMemoryLimit;
};

// Built on the first call, so logging during another file's static initialisation still finds it
// constructed.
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

std::string Excerpt(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return std::string(text);
    constexpr std::string_view kCut = "...";
    // The mark counts towards the limit: with maxBytes 80, a 100-byte text keeps 77 bytes.
    const std::size_t keep = maxBytes > kCut.size() ? maxBytes - kCut.size() : 0;
    return std::string(text.substr(0, keep)) + std::string(kCut);
}

void Write(Level level, std::string_view text) {
    State& s = state();
    const std::string line = Excerpt(text, kMaxLineBytes);
    if (s.echo) {
        // Text from outside (a script, a configuration) may hold control characters: on a
        // terminal they would move the cursor or recolour it, so the echo shows them escaped.
        std::string shown;
        shown.reserve(line.size());
        for (const char c : line) {
            // A plain char may be signed: without the cast, UTF-8 bytes from 0x80 up would be
            // negative and count as control characters.
            const auto u = static_cast<unsigned char>(c);
            if (u < 0x20 || u == 0x7F) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\x%02x", u);
                shown += escaped;
            } else {
                shown += c;
            }
        }
        std::fprintf(stderr, "[%s] %.*s\n", LevelName(level), static_cast<int>(shown.size()), shown.data());
    }
    if (s.limit != 0) {
        while (s.entries.size() >= s.limit) s.entries.pop_front();
    }
    // The stored line stays unescaped, so Count and Contains compare with the text as passed, cut
    // at kMaxLineBytes.
    s.entries.push_back(Entry{level, line});
}

void Info(std::string_view text) { Write(Level::Info, text); }
void Warning(std::string_view text) { Write(Level::Warning, text); }
void Error(std::string_view text) { Write(Level::Error, text); }

const std::deque<Entry>& Entries() { return state().entries; }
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
void SetMemoryLimit(std::size_t entries) {
    State& s = state();
    s.limit = entries;
    if (s.limit != 0) {
        while (s.entries.size() > s.limit) s.entries.pop_front();
    }
}

}  // namespace engine::log
