// Internal to engine/platform: the small text files of the key-value store and the
// notification schedule. A file is
//   prismrun <kind> 1
//   one row per line, fields separated by tabs (\\, \t, \n, \r escaped)
//   crc <CRC-32 of everything above, 8 hex digits>
// so a truncated or edited file is recognised as damaged instead of half read.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/platform/machine.h"

namespace engine::platform::records {

using Row = std::vector<std::string>;

// The largest file read: these files hold a handful of rows.
inline constexpr std::size_t kMaxFileBytes = 1u << 20;

std::string Format(std::string_view kind, const std::vector<Row>& rows);
// False (rows cleared) on anything but a whole, intact file of that kind.
bool Parse(std::string_view text, std::string_view kind, std::vector<Row>& rows);

enum class LoadResult { Missing, Ok, Damaged, DamagedKept };
// Reads a file. A damaged one is moved aside (file.bad, .bad.1, ...) with a warning that
// names `what` and both files (Damaged), or left in place with an error if it cannot be
// moved (DamagedKept: the caller must not write over it).
LoadResult Load(const std::string& path, std::string_view kind, std::string_view what, std::vector<Row>& rows);
// Atomic, see WriteFileAtomic.
bool Save(const std::string& path, std::string_view kind, const std::vector<Row>& rows);

// One store's file: read on first use and again when the persistent data folder changes;
// never written over while it holds a damaged file that could not be moved aside.
class StoreFile {
public:
    StoreFile(std::string_view fileName, std::string_view kind, std::string_view what)
        : fileName_(fileName), kind_(kind), what_(what) {}
    // Calls read(rows) with the file's rows when the file behind the store changed.
    template <class Read>
    void Sync(Read&& read) {
        const std::string path = CurrentPath();
        if (loaded_ && path == path_) return;
        loaded_ = true;
        path_ = path;
        std::vector<Row> rows;
        // Writes cut short by a crash or a kill leave their temporary files beside the file.
        RemoveStaleTemporaryFiles(path_);
        writable_ = Load(path_, kind_, what_, rows) != LoadResult::DamagedKept;
        read(rows);
    }
    void Write(const std::vector<Row>& rows);
    const std::string& path() const { return path_; }
    std::string CurrentPath() const;
    void Forget() { loaded_ = false; }

private:
    std::string_view fileName_, kind_, what_;
    std::string path_;
    bool loaded_ = false;
    bool writable_ = true;
};

}  // namespace engine::platform::records
