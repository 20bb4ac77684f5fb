/*
 * Turns rows of text fields into a checksummed text file and back, and decides what becomes of a
 * file that cannot be used. Saving formats the rows and writes them atomically; loading checks the
 * file's type and size, reads it, parses it, and moves it aside if a step rejects it. Both
 * directions build the header and checksum line with the same helpers, so changing either makes
 * existing files count as damaged. A StoreFile must be synced before it is written, because Sync
 * sets the path and the writable flag that Write tests.
 */
#include "engine/platform/records.h"

#include <cstdio>

#include <sys/stat.h>

#include "engine/checksum/checksum.h"
#include "engine/log/log.h"
#include "engine/platform/machine.h"

namespace engine::platform::records {
namespace {

// A raw tab or newline would be read back as a field or row boundary. The backslash is escaped as
// well, or a field holding a backslash followed by t would return as a tab.
void AppendEscaped(std::string& out, std::string_view field) {
    for (char c : field) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default: out += c;
        }
    }
}

// There is always at least one field: an empty line gives one empty field, and two tabs in a row
// give an empty field between them. A raw carriage return is refused because Format() writes it
// only in escaped form.
bool SplitRow(std::string_view line, Row& row) {
    row.clear();
    row.emplace_back();
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\t') {
            row.emplace_back();
        } else if (c == '\\') {
            // Steps onto the character after the backslash; a backslash that ends the line has
            // none, so the row is malformed.
            if (++i >= line.size()) return false;
            switch (line[i]) {
                case '\\': row.back() += '\\'; break;
                case 't': row.back() += '\t'; break;
                case 'n': row.back() += '\n'; break;
                case 'r': row.back() += '\r'; break;
                default: return false;
            }
        } else if (c == '\r') {
            return false;
        } else {
            row.back() += c;
        }
    }
    return true;
}

std::string Header(std::string_view kind) { return "prismrun " + std::string(kind) + " 1\n"; }

// The zero-padded number fixes the length at 4 + 8 + 1 = 13 characters, which Parse() relies on to
// find the line from the end of the text.
std::string CrcLine(std::string_view body) {
    char line[16];
    std::snprintf(line, sizeof line, "crc %08x\n", static_cast<unsigned>(Crc32(body.data(), body.size())));
    return line;
}

}  // namespace

std::string Format(std::string_view kind, const std::vector<Row>& rows) {
    std::string out = Header(kind);
    for (const Row& row : rows) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (i) out += '\t';
            AppendEscaped(out, row[i]);
        }
        out += '\n';
    }
    // The checksum covers the header as well as the rows.
    return out + CrcLine(out);
}

bool Parse(std::string_view text, std::string_view kind, std::vector<Row>& rows) {
    rows.clear();
    const std::string header = Header(kind);
    if (text.size() < header.size() || text.substr(0, header.size()) != header) return false;
    // The checksum line closes the file: "crc xxxxxxxx\n".
    constexpr std::size_t kCrcLine = 13;
    if (text.size() < header.size() + kCrcLine) return false;
    const std::string_view body = text.substr(0, text.size() - kCrcLine);
    // Comparing with a freshly built line checks the number, its lower-case digits and the final
    // newline in one go.
    if (text.substr(body.size()) != CrcLine(body)) return false;
    std::string_view lines = body.substr(header.size());
    Row row;
    while (!lines.empty()) {
        const auto end = lines.find('\n');
        if (end == std::string_view::npos) {
            rows.clear();  // a last line without its end: nothing of the file is used
            return false;
        }
        if (!SplitRow(lines.substr(0, end), row)) {
            rows.clear();
            return false;
        }
        rows.push_back(row);
        lines.remove_prefix(end + 1);
    }
    return true;
}

LoadResult Load(const std::string& path, std::string_view kind, std::string_view what, std::vector<Row>& rows) {
    rows.clear();
    if (path.empty() || !PathExists(path)) return LoadResult::Missing;
    std::string problem;
    std::size_t size = 0;
    std::string text;
    struct stat st;
    // The order of the tests matters: FileExists() follows links, so links are caught first, and
    // the size is tested before the contents are read into memory.
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        problem = "a link, not followed";  // it could point anywhere outside the data folder
    } else if (!FileExists(path) || !FileSize(path, size)) {
        problem = "not a readable file";
    } else if (size > kMaxFileBytes) {
        problem = "larger than " + std::to_string(kMaxFileBytes) + " bytes";
    } else if (!ReadTextFile(path, text)) {
        problem = "cannot be read";
    } else if (!Parse(text, kind, rows)) {
        problem = "damaged";
    }
    if (problem.empty()) return LoadResult::Ok;
    const std::string aside = MoveAside(path);
    if (!aside.empty()) {
        log::Warning(std::string(what) + " " + path + " is unusable (" + problem + "); moved to " + aside + ", starting empty");
        return LoadResult::Damaged;
    }
    log::Error(std::string(what) + " " + path + " is unusable (" + problem + ") and cannot be moved aside; it is kept and not written");
    return LoadResult::DamagedKept;
}

bool Save(const std::string& path, std::string_view kind, const std::vector<Row>& rows) {
    const std::string text = Format(kind, rows);
    return WriteFileAtomic(path, text.data(), text.size());
}

// Empty while no data folder is set; Load() then reports Missing and Write() does nothing, so the
// store works in memory only.
std::string StoreFile::CurrentPath() const {
    const std::string& dir = App().persistentDataPath;
    return dir.empty() ? std::string() : JoinPath({dir, fileName_});
}

// Writes to the path recorded by the last Sync. A failure is logged and not returned, so the
// caller's memory can then be ahead of the disk.
void StoreFile::Write(const std::vector<Row>& rows) {
    if (path_.empty() || !writable_) return;
    CreateDirectories(App().persistentDataPath);
    if (!Save(path_, kind_, rows)) log::Error(std::string(what_) + " cannot be written: " + path_);
}

}  // namespace engine::platform::records
