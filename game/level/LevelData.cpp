#include "game/level/LevelData.h"

#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <utility>

#include "engine/log/log.h"
#include "engine/platform/platform.h"

#ifndef PRISM_ASSETS_DIR
#define PRISM_ASSETS_DIR "assets"
#endif

namespace game {

namespace {

constexpr const char* kLevelsFolder = "levels";
constexpr const char* kListFile = "levels.txt";
// A list of file names; anything this large is not one.
constexpr std::size_t kMaxListBytes = 1u << 20;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string Shown(std::string_view name) { return std::string(kLevelsFolder) + "/" + engine::log::Excerpt(name); }

std::string_view Trim(std::string_view s) {
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace

int LevelData::IndexForLevel(int level) const {
    const int count = static_cast<int>(levels.size());
    if (count == 0) return -1;
    const int m = level % count;
    return m < 0 ? m + count : m;
}

std::shared_ptr<const LevelImage> LevelData::ImageForLevel(int level) const {
    const int i = IndexForLevel(level);
    return i < 0 ? nullptr : levels[static_cast<std::size_t>(i)];
}

std::string LevelData::ShownNameForLevel(int level) const {
    const int i = IndexForLevel(level);
    if (i < 0 || static_cast<std::size_t>(i) >= levelNames.size()) return {};
    return Shown(levelNames[static_cast<std::size_t>(i)]);
}

int LevelData::LoadedCount() const {
    int n = 0;
    for (const auto& image : levels) n += image ? 1 : 0;
    return n;
}

std::string LevelData::EntryProblem(std::string_view entry) {
    if (entry.empty()) return "the file name is empty";
    if (entry.front() == '/') return "absolute paths are not allowed";
    for (const char c : entry) {
        if (c == '\\') return "backslashes are not allowed";
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return "control characters are not allowed";
    }
    // Component by component: no "..", and the last one must name a file.
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = entry.find('/', start);
        const std::string_view part = entry.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (part == "..") return "'..' is not allowed";
        if (end == std::string_view::npos) {
            if (part.empty() || part == ".") return "the file name is empty";
            break;
        }
        start = end + 1;
    }
    return {};
}

std::shared_ptr<const LevelImage> LevelData::LoadEntry(const std::string& levelsDir, const std::string& name, int lineNumber,
                                                      std::map<std::string, std::shared_ptr<const LevelImage>>& decoded) {
    const std::string refusal =
        "Level list entry '" + engine::log::Excerpt(name) + "' (line " + std::to_string(lineNumber) + ") is refused: ";
    if (const std::string problem = EntryProblem(name); !problem.empty()) {
        engine::log::Error(refusal + problem);
        return nullptr;
    }
    const std::string path = engine::platform::JoinPath({levelsDir, name});
    // A link may still lead elsewhere: what the name resolves to must be in the folder.
    if (engine::platform::PathExists(path) && !engine::platform::ResolvesInside(path, levelsDir)) {
        engine::log::Error(refusal + "it resolves outside the levels folder");
        return nullptr;
    }
    std::error_code ec;
    std::string key = std::filesystem::weakly_canonical(path, ec).string();
    if (ec) key = std::filesystem::path(path).lexically_normal().string();
    std::shared_ptr<const LevelImage>& shared = decoded[key];
    if (!shared) shared = LoadLevelImage(path, Shown(name));  // a failure is tried (and reported) again
    return shared;
}

LevelData LevelData::LoadList(const std::string& levelsDir, std::string_view listText) {
    LevelData data;
    // One decoded copy per file, however often the list names it: a list repeating one large
    // picture costs that picture once, not once per entry (and decodes it once).
    std::map<std::string, std::shared_ptr<const LevelImage>> decoded;
    if (listText.substr(0, kByteOrderMark.size()) == kByteOrderMark) listText.remove_prefix(kByteOrderMark.size());
    int lineNumber = 0;
    while (!listText.empty()) {
        const std::size_t eol = listText.find('\n');
        std::string_view line = listText.substr(0, eol);
        listText = eol == std::string_view::npos ? std::string_view{} : listText.substr(eol + 1);
        ++lineNumber;
        const std::size_t hash = line.find('#');
        if (hash != std::string_view::npos) line = line.substr(0, hash);
        const std::string_view entry = Trim(line);
        if (entry.empty()) continue;

        // Every entry keeps its index, loaded or not, so later levels keep their images.
        const std::string name(entry);
        data.levelNames.push_back(name);
        data.levels.push_back(LoadEntry(levelsDir, name, lineNumber, decoded));
    }
    return data;
}

LevelData LevelData::Load(const std::string& assetsDir) {
    const std::string levelsDir = engine::platform::JoinPath({assetsDir, kLevelsFolder});
    const std::string listPath = engine::platform::JoinPath({levelsDir, kListFile});
    const std::string shown = std::string(kLevelsFolder) + "/" + kListFile;
    if (!engine::platform::FileExists(listPath)) {
        // A FIFO, a device or a folder there is not a list (and is never opened, so it cannot
        // hang the start).
        const bool there = engine::platform::PathExists(listPath);
        engine::log::Error("Level list '" + shown + (there ? "' is not a regular file" : "' is missing"));
        return {};
    }
    // The same rule as for its entries: the list must not lead out of the levels folder.
    if (!engine::platform::ResolvesInside(listPath, levelsDir)) {
        engine::log::Error("Level list '" + shown + "' is refused: it resolves outside the levels folder");
        return {};
    }
    std::string text;
    switch (engine::platform::ReadTextFileAtMost(listPath, kMaxListBytes, text)) {
        case engine::platform::ReadStatus::Ok: break;
        case engine::platform::ReadStatus::TooLarge:
            engine::log::Error("Level list '" + shown + "' is too large (over 1 MiB)");
            return {};
        case engine::platform::ReadStatus::Failed:
            engine::log::Error("Level list '" + shown + "' cannot be read");
            return {};
    }
    LevelData data = LoadList(levelsDir, text);
    if (data.LoadedCount() == 0) engine::log::Error("Level list '" + shown + "' gives no level images");
    return data;
}

std::string LevelData::DefaultAssetsDir() { return PRISM_ASSETS_DIR; }

}  // namespace game
