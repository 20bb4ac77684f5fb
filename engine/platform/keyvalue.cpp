// The key-value store: a map in memory, the whole file rewritten on each change (it holds
// a few entries).
#include "engine/platform/keyvalue.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <map>

#include "engine/platform/records.h"

namespace engine::keyvalue {
namespace {

namespace records = engine::platform::records;

// Serves integers from one shared map that mirrors the store file. Reads and writes first pass
// through Synced(), whose callback refills the map when rows are loaded. A changed value then
// sends the whole map back as rows.
struct State {
    records::StoreFile file{"keyvalue.txt", "keyvalue", "Key-value store"};
    std::map<std::string, int32_t, std::less<>> values;
};

State& state() {
    static State s;
    return s;
}

bool ParseInt32(const std::string& text, int32_t& out) {
    if (text.empty()) return false;
    // strtoll sets errno on overflow but never clears it, so a stale error would reject a good
    // number.
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    // "12x" fails at the x; 2147483648 fits long long but not int32_t.
    if (errno != 0 || *end != '\0' || v < INT32_MIN || v > INT32_MAX) return false;
    out = static_cast<int32_t>(v);
    return true;
}

State& Synced() {
    State& s = state();
    s.file.Sync([&s](const std::vector<records::Row>& rows) {
        // Keys from an earlier load must not survive a reload.
        s.values.clear();
        for (const records::Row& row : rows) {
            int32_t v = 0;
            if (row.size() == 2 && !row[0].empty() && ParseInt32(row[1], v)) s.values[row[0]] = v;
        }
    });
    return s;
}

}  // namespace

int32_t GetInt(std::string_view key, int32_t defaultValue) {
    const State& s = Synced();
    const auto it = s.values.find(key);
    return it == s.values.end() ? defaultValue : it->second;
}

bool HasKey(std::string_view key) {
    const State& s = Synced();
    return s.values.find(key) != s.values.end();
}

void SetInt(std::string_view key, int32_t value) {
    State& s = Synced();
    const auto it = s.values.find(key);
    // An equal value skips the file write; a missing key is stored even when the value is 0.
    if (it != s.values.end() && it->second == value) return;
    s.values[std::string(key)] = value;
    std::vector<records::Row> rows;
    for (const auto& [k, v] : s.values) rows.push_back({k, std::to_string(v)});
    s.file.Write(rows);
}

std::string FilePath() { return state().file.CurrentPath(); }

void Reset() {
    state().values.clear();
    // Clearing the map alone would not make the next call reload the file.
    state().file.Forget();
}

}  // namespace engine::keyvalue
