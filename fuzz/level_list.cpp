// The level list text against a small levels folder made once per process: two images
// inside it, one outside it reached through a link. Whatever the text, every entry keeps
// its place, names come out trimmed and without comments, nothing outside the folder is
// ever loaded, and log lines stay short.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "engine/log/log.h"
#include "engine/platform/platform.h"
#include "fuzz/targets.h"
#include "game/level/LevelData.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace fuzz {
namespace {

namespace fs = std::filesystem;

void WritePng(const std::string& path, int height) {
    const std::vector<unsigned char> rgba(static_cast<std::size_t>(32 * height * 4), 255);
    stbi_write_png(path.c_str(), 32, height, 4, rgba.data(), 32 * 4);
}

// <tmp>/levels/a.png (8 rows), levels/sub/b.png (16 rows), outside.png (24 rows) and
// levels/link.png pointing at it. Removed when the process ends.
const std::string& LevelsFolder() {
    static const std::string folder = [] {
        const fs::path root = fs::temp_directory_path() / ("prismrun-fuzz-levels-" + std::to_string(::getpid()));
        fs::create_directories(root / "levels" / "sub");
        WritePng((root / "levels" / "a.png").string(), 8);
        WritePng((root / "levels" / "sub" / "b.png").string(), 16);
        WritePng((root / "outside.png").string(), 24);
        std::error_code ec;
        fs::create_symlink(root / "outside.png", root / "levels" / "link.png", ec);
        static const std::string remove = root.string();
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(remove, ignored);
        });
        return (root / "levels").string();
    }();
    return folder;
}

}  // namespace

int LevelList(const uint8_t* data, std::size_t size) {
    const QuietLog quiet;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const game::LevelData list = game::LevelData::LoadList(LevelsFolder(), text);
    Check(list.levels.size() == list.levelNames.size(), "one name per entry");
    for (std::size_t i = 0; i < list.levels.size(); ++i) {
        const std::string& name = list.levelNames[i];
        Check(!name.empty(), "an entry has a name");
        Check(name.find_first_of("#\n") == std::string::npos, "comments and line ends are not part of a name");
        Check(name.front() != ' ' && name.front() != '\t' && name.back() != ' ' && name.back() != '\t' && name.back() != '\r',
              "names are trimmed");
        if (const auto& image = list.levels[i]) {
            Check(image->height() == 8 || image->height() == 16, "only images inside the levels folder load");
        }
    }
    for (const auto& e : engine::log::Entries()) Check(e.text.size() <= engine::log::kMaxLineBytes, "log lines stay short");
    return 0;
}

}  // namespace fuzz
