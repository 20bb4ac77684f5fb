// The engine log: three levels, echoed to standard error and kept in memory so that
// tests and tools can read what the game reported.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace engine::log {

enum class Level { Info, Warning, Error };

struct Entry {
    Level level;
    std::string text;
};

void Info(std::string_view text);
void Warning(std::string_view text);
void Error(std::string_view text);
void Write(Level level, std::string_view text);

// The in-memory sink. Entries accumulate until Clear().
const std::vector<Entry>& Entries();
void Clear();
// True when some entry of the level holds exactly this text.
bool Contains(Level level, std::string_view text);
// Number of entries of the level holding exactly this text.
int Count(Level level, std::string_view text);

// Standard-error echo is on by default; tests may switch it off to keep their output short.
void SetEcho(bool on);
// The in-memory sink can be capped for long headless runs; 0 means unbounded.
void SetMemoryLimit(std::size_t entries);

const char* LevelName(Level level);

}  // namespace engine::log
