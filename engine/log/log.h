// The engine log: three levels, echoed to standard error and kept in memory so that
// tests and tools can read what the game reported.
//
// The in-memory sink is a ring: it keeps the most recent kDefaultMemoryLimit entries
// (long runs log on every level, and a bad input can make many lines), and a line
// longer than kMaxLineBytes is cut, in memory and in the echo alike. Outside text
// quoted in a message goes through Excerpt() so that one huge name cannot flood it.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace engine::log {

enum class Level { Info, Warning, Error };

struct Entry {
    Level level;
    std::string text;
};

inline constexpr std::size_t kDefaultMemoryLimit = 10000;
inline constexpr std::size_t kMaxLineBytes = 4096;

void Info(std::string_view text);
void Warning(std::string_view text);
void Error(std::string_view text);
void Write(Level level, std::string_view text);

// The in-memory sink, oldest first. Entries accumulate until Clear() or the limit.
const std::deque<Entry>& Entries();
void Clear();
// True when some entry of the level holds exactly this text.
bool Contains(Level level, std::string_view text);
// Number of entries of the level holding exactly this text.
int Count(Level level, std::string_view text);

// Standard-error echo is on by default; tests may switch it off to keep their output short.
void SetEcho(bool on);
// How many entries the in-memory sink keeps; 0 means unbounded (a test that needs it).
void SetMemoryLimit(std::size_t entries);

// Text from outside (a file name, a word of a script) as a message may quote it: at most
// `maxBytes` bytes, cut ones marked with "...".
std::string Excerpt(std::string_view text, std::size_t maxBytes = 80);

const char* LevelName(Level level);

}  // namespace engine::log
