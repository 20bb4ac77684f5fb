// engine/platform/keyvalue.h — the persistent key-value store: integers under text keys.
// A change is written to its file at once and atomically, so the store survives the
// process; reads come from memory once the file is loaded. A damaged file never stops the
// game: the store starts empty (see below).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace engine::keyvalue {

// Integers under text keys, kept in <persistentDataPath>/keyvalue.txt. The file is read on
// first use (and again when the persistent data folder changes) and written atomically on
// every change. A damaged file gives a warning and an empty store and is moved aside;
// one that cannot be moved aside is left alone and the store lives in memory only.
// Without a persistent data folder the store lives in memory only.
int32_t GetInt(std::string_view key, int32_t defaultValue);
void SetInt(std::string_view key, int32_t value);
bool HasKey(std::string_view key);
// The file behind the store, empty without a persistent data folder.
std::string FilePath();
// Forgets what is in memory, as in a new process: the next call reads the file again.
void Reset();

}  // namespace engine::keyvalue
