// What a designer should know about a level picture before playing it, worked out from
// its pixels alone: pixels that mean something other than they probably should, a length
// outside what our levels use, and design faults (a gap no jump crosses, a stretch that
// leaves the tank empty, a section with no floor at all), each with its place.
//
// The tunnel is read as rows: tunnel row t is section t / 8, row t mod 8 of it, 2 units
// of tunnel each. Places count like the picture's layout (section, side, row and column
// inside the side's block) and also as the pixel a paint program shows (x from the left,
// y from the TOP), since that is where a designer looks.
#pragma once

#include <string>
#include <vector>

#include "game/level/LevelImage.h"

namespace game {

// Where a finding is; -1 where a part does not apply (a section-wide finding has no row).
struct LevelPlace {
    int section = -1;
    int side = -1;
    int row = -1;
    int column = -1;
    int pixelX = -1;  // from the left
    int pixelY = -1;  // from the top, as paint programs count
    // "section 3, side 1, row 2, column 5 (pixel 13, 229)", the parts that apply.
    std::string Describe() const;
};

struct LevelFinding {
    enum class Severity { Warning, Design };
    Severity severity = Severity::Warning;
    std::string kind;     // a short name: "pixel", "height", "sections", "gap", "fuel", "no-floor"
    std::string message;  // one sentence for the designer, the place included
    LevelPlace place;
    LevelPlace placeEnd;  // the end of a stretch (gap, fuel); section -1 when there is none
};

// Picture warnings (a pixel or the size) and design warnings, in tunnel order within each.
// Pixel warnings stop after kMaxPixelWarnings; one more finding then says how many were left out.
std::vector<LevelFinding> CheckLevelPicture(const LevelImage& image);
inline constexpr int kMaxPixelWarnings = 20;

// The rules the design warnings use, from the runner's tuning.
int LongestJumpRows();              // the longest gap, in rows, a jump from a running start crosses
inline constexpr double kDryWarningSeconds = 3.0;  // an empty tank for longer than this is a warning
inline constexpr int kFewestSections = 5;          // our levels have 5 to 40 sections
inline constexpr int kMostSections = 40;

}  // namespace game
