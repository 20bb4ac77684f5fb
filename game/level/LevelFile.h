// A level picture read straight from a designer's file (--level-file), outside the level
// list: played as the level whatever the level number, and read again when it changes.
//
// The file is read whole and then decoded, so a file caught half-written by an editor
// is refused (as damaged) and the last good picture stays; the next save reads it again.
// The same rules as for the level list's entries hold: the size is checked before the
// file is read (kLevelImageLimits), a link must not lead out of the folder the file is
// in, and a picture narrower than 32 pixels or without one whole section is refused.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "game/level/LevelImage.h"

namespace game {

class LevelFile {
public:
    explicit LevelFile(std::string path);

    // Reads and decodes the file. True with a new picture; false with error() saying why
    // (in the log's words, naming the file), and the last good picture kept.
    bool Load();
    // A picture handed over in memory (the page's dropped file), named `shownName`; the
    // same checks and the same result as Load.
    bool LoadBytes(const unsigned char* data, std::size_t size, const std::string& shownName);
    // The file's size or modification time differs from what the last Load saw (also
    // when it appeared or went away).
    bool Changed() const;

    const std::string& path() const { return path_; }
    // The file name alone, as messages show it.
    const std::string& shownName() const { return shownName_; }
    // The last picture that decoded, or null if none has yet.
    const std::shared_ptr<const LevelImage>& image() const { return image_; }
    // Why the last Load failed; empty after a good one.
    const std::string& error() const { return error_; }

private:
    struct Stamp {
        bool exists = false;
        std::uintmax_t size = 0;
        long long modified = 0;  // in the file clock's ticks
        bool operator==(const Stamp&) const = default;
    };
    Stamp ReadStamp() const;
    bool Decode(const unsigned char* data, std::size_t size);

    std::string path_;
    std::string shownName_;
    std::shared_ptr<const LevelImage> image_;
    std::string error_;
    Stamp seen_;
};

}  // namespace game
