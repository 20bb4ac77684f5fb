// The level list: the level images in playing order, loaded once and kept in memory.
//
// The list is the text file levels/levels.txt of the assets folder, one image file name
// per line, relative to the levels folder. Everything from '#' to the end of a line is a
// comment; blank lines are ignored. An entry must stay inside the levels folder: absolute
// paths, "..", backslashes, empty file names and names that resolve (through links)
// outside the folder are refused with an error naming the entry. Refused entries and
// images that fail to load are left out of `levels`; the rest still load.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game/level/LevelImage.h"

namespace game {

class LevelData {
public:
    std::vector<std::shared_ptr<const LevelImage>> levels;
    // The list entry each image came from, parallel to `levels` (for tools and the log).
    std::vector<std::string> levelNames;

    // The image level number n plays: levels[n mod count]; the mod is safe for negative
    // n. Null when the list is empty.
    std::shared_ptr<const LevelImage> ImageForLevel(int level) const;
    int IndexForLevel(int level) const;  // -1 when the list is empty

    // Reads <assetsDir>/levels/levels.txt and the images it lists. Failures are logged;
    // what could be loaded is returned.
    static LevelData Load(const std::string& assetsDir);
    // The same from a list text already in hand; `levelsDir` is where its names point.
    static LevelData LoadList(const std::string& levelsDir, std::string_view listText);
    // The assets folder the build was configured with.
    static std::string DefaultAssetsDir();

    // Why a list entry is refused by its spelling alone, or empty when it is acceptable.
    static std::string EntryProblem(std::string_view entry);
};

}  // namespace game
