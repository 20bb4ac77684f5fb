// The level list: the level images in playing order, loaded once and kept in memory.
//
// The list is the text file levels/levels.txt of the assets folder, one image file name
// per line, relative to the levels folder. Everything from '#' to the end of a line is a
// comment; blank lines are ignored, and so is a UTF-8 byte-order mark at the start. The
// list file itself and every entry must stay inside the levels folder: absolute paths,
// "..", backslashes, empty file names and names that resolve (through links) outside the
// folder are refused with an error naming the entry.
//
// Every entry keeps its place, so level n always plays entry n mod (number of entries):
// an entry that is refused or whose image fails to load stays in `levels` as null (that
// level builds nothing and says so), and the later levels keep their images. Entries naming
// the same file share one decoded image.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game/level/LevelImage.h"

namespace game {

class LevelData {
public:
    // One per list entry, in list order; null where the entry did not load.
    std::vector<std::shared_ptr<const LevelImage>> levels;
    // The list entry each image came from, parallel to `levels` (for tools and the log).
    std::vector<std::string> levelNames;

    // The image level number n plays: levels[n mod count]; the mod is safe for negative
    // n. Null when the list is empty or that entry did not load.
    std::shared_ptr<const LevelImage> ImageForLevel(int level) const;
    int IndexForLevel(int level) const;  // -1 when the list is empty
    // The entry level n plays, as the log shows it ("levels/<name>"); empty when the list is.
    std::string ShownNameForLevel(int level) const;
    // Entries whose image loaded.
    int LoadedCount() const;

    // Reads <assetsDir>/levels/levels.txt and the images it lists. Failures are logged;
    // what could be loaded is returned.
    static LevelData Load(const std::string& assetsDir);
    // The same from a list text already in hand; `levelsDir` is where its names point.
    static LevelData LoadList(const std::string& levelsDir, std::string_view listText);
    // The assets folder the build was configured with.
    static std::string DefaultAssetsDir();

    // Why a list entry is refused by its spelling alone, or empty when it is acceptable.
    static std::string EntryProblem(std::string_view entry);

private:
    // One entry's image, or null with the reason logged; `decoded` holds the images already
    // decoded, by file, so entries naming one file share it.
    static std::shared_ptr<const LevelImage> LoadEntry(const std::string& levelsDir, const std::string& name, int lineNumber,
                                                       std::map<std::string, std::shared_ptr<const LevelImage>>& decoded);
};

}  // namespace game
