#include "game/level/LevelCheck.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "game/common/Tuning.h"
#include "game/level/TunnelGeometry.h"

namespace game {

namespace {

constexpr int kSides = 4;
constexpr int kRows = kLevelRowsPerSection;
// A channel a designer meant is drawn strongly; one that only just counts is usually a
// soft brush's edge or a colour picked by eye.
constexpr float kMeantChannel = 0.5f;
constexpr float kNearlyOpaque = 240.0f / 255.0f;

const char* TypeName(int32_t type) {
    switch (type) {
        case 0: return "a blue wall";
        case 1: return "a red wall";
        case 2: return "a green wall";
        case 3: return "a neutral wall";
        default: return "a hole";
    }
}
const char* ColourName(int32_t colour) {
    switch (colour) {
        case 0: return "blue";
        case 1: return "red";
        case 2: return "green";
        default: return "no colour";
    }
}

// One tunnel row's tiles, side by side: tile (side, column).
struct TunnelRows {
    int sections = 0;
    int height = 0;
    std::vector<std::array<SideDecode, kSides>> decoded;  // per section

    int rows() const { return sections * kRows; }
    int32_t Type(int side, int row, int column) const {
        return decoded[static_cast<std::size_t>(row / kRows)][static_cast<std::size_t>(side)]
            .wallTypes[static_cast<std::size_t>(8 * (row % kRows) + column)];
    }
    bool Solid(int side, int row) const {
        for (int c = 0; c < 8; ++c)
            if (Type(side, row, c) != -1) return true;
        return false;
    }
    LevelPlace Place(int side, int row, int column = -1) const {
        LevelPlace p;
        p.section = row / kRows;
        p.side = side;
        p.row = row % kRows;
        p.column = column;
        if (side >= 0 && column >= 0) {
            p.pixelX = 8 * side + column;
            p.pixelY = height - 1 - row;
        }
        return p;
    }
};

std::string PixelText(const std::array<uint8_t, 4>& b) {
    char text[48];
    std::snprintf(text, sizeof text, "(%d, %d, %d, %d)", b[0], b[1], b[2], b[3]);
    return text;
}

// How the pixel reads to the eye: only the channels drawn strongly count.
int32_t LooksLike(const glm::vec4& colour) {
    const auto strong = [](float v) { return v >= kMeantChannel ? 1.0f : 0.0f; };
    return DecodeTilePixel({strong(colour.r), strong(colour.g), strong(colour.b), 1.0f}).wallType;
}

void CheckPixels(const LevelImage& image, const TunnelRows& tunnel, std::vector<LevelFinding>& out) {
    int found = 0;
    for (int row = 0; row < tunnel.rows(); ++row) {
        for (int side = 0; side < kSides; ++side) {
            for (int column = 0; column < 8; ++column) {
                const int x = 8 * side + column;
                const glm::vec4 colour = image.Pixel(x, row);
                const std::array<uint8_t, 4> bytes = image.PixelBytes(x, row);
                const TileDecode d = DecodeTilePixel(colour);
                std::string why;
                if (bytes[3] == 0) {
                    why = "is fully transparent, which places a " + std::string(ColourName(d.padValue - 1)) + " pad over " +
                          TypeName(d.wallType) + " (erased pixels are transparent in most paint programs; use alpha 255 for no pad)";
                } else if (colour.a >= kNearlyOpaque && colour.a < 1.0f) {
                    why = "is nearly opaque (alpha " + std::to_string(bytes[3]) + "), which still places a " +
                          ColourName(d.padValue - 1) + " pad; only alpha 255 places none";
                } else if (const int32_t looks = LooksLike(colour); looks != d.wallType) {
                    why = std::string("looks like ") + TypeName(looks) + " but is " + TypeName(d.wallType) +
                          ": any channel of 1 or more counts, and blue decides first, then red, then green";
                }
                if (why.empty()) continue;
                if (++found > kMaxPixelWarnings) continue;
                LevelFinding f;
                f.kind = "pixel";
                f.place = tunnel.Place(side, row, column);
                f.message = "Pixel " + PixelText(bytes) + " at " + f.place.Describe() + " " + why;
                out.push_back(std::move(f));
            }
        }
    }
    if (found > kMaxPixelWarnings) {
        LevelFinding f;
        f.kind = "pixel";
        f.message = std::to_string(found - kMaxPixelWarnings) + " more pixels like these are not listed";
        out.push_back(std::move(f));
    }
}

void CheckSize(const LevelImage& image, const TunnelRows& tunnel, std::vector<LevelFinding>& out) {
    if (const int extra = image.height() % kRows; extra != 0) {
        LevelFinding f;
        f.kind = "height";
        f.message = "The picture is " + std::to_string(image.height()) + " rows high, not a multiple of 8: its top " +
                    std::to_string(extra) + (extra == 1 ? " row is" : " rows are") + " ignored";
        out.push_back(std::move(f));
    }
    if (image.width() > kLevelImageWidth) {
        LevelFinding f;
        f.kind = "width";
        f.message = "The picture is " + std::to_string(image.width()) + " pixels wide: columns beyond 31 are ignored";
        out.push_back(std::move(f));
    }
    if (tunnel.sections < kFewestSections || tunnel.sections > kMostSections) {
        LevelFinding f;
        f.kind = "sections";
        f.message = "The level has " + std::to_string(tunnel.sections) + (tunnel.sections == 1 ? " section" : " sections") +
                    "; our levels have " + std::to_string(kFewestSections) + " to " + std::to_string(kMostSections);
        out.push_back(std::move(f));
    }
}

// Where a runner can be, from the tiles alone: on side s at tunnel row t when that row of
// the side has a tile and the runner can get there by running on, jumping (up to a jump's
// rows ahead) or turning onto a neighbouring side that has a tile in the same row.
std::vector<std::array<bool, kSides>> Reachable(const TunnelRows& tunnel) {
    const int jump = LongestJumpRows();
    std::vector<std::array<bool, kSides>> reach(static_cast<std::size_t>(tunnel.rows()), {false, false, false, false});
    if (tunnel.rows() == 0 || !tunnel.Solid(0, 0)) return reach;
    reach[0][0] = true;
    for (int t = 0; t < tunnel.rows(); ++t) {
        auto& here = reach[static_cast<std::size_t>(t)];
        // Turns within the row, twice round so two turns in a row are found too.
        for (int pass = 0; pass < 2; ++pass)
            for (int side = 0; side < kSides; ++side)
                if (here[static_cast<std::size_t>(side)])
                    for (int n : {(side + 1) % kSides, (side + 3) % kSides})
                        if (tunnel.Solid(n, t)) here[static_cast<std::size_t>(n)] = true;
        for (int side = 0; side < kSides; ++side) {
            if (!here[static_cast<std::size_t>(side)]) continue;
            for (int k = 1; k <= jump + 1 && t + k < tunnel.rows(); ++k)
                if (tunnel.Solid(side, t + k)) reach[static_cast<std::size_t>(t + k)][static_cast<std::size_t>(side)] = true;
        }
    }
    return reach;
}

// A whole-side gap wider than a jump, where a runner can arrive on that side and no
// neighbouring side offers a way round just before it; and a tunnel no runner gets through.
void CheckGaps(const TunnelRows& tunnel, std::vector<LevelFinding>& out) {
    const int jump = LongestJumpRows();
    const auto reach = Reachable(tunnel);
    auto reachable = [&](int side, int row) { return reach[static_cast<std::size_t>(row)][static_cast<std::size_t>(side)]; };
    for (int side = 0; side < kSides; ++side) {
        int row = 1;
        while (row < tunnel.rows()) {
            if (tunnel.Solid(side, row) || !tunnel.Solid(side, row - 1)) {
                ++row;
                continue;
            }
            int end = row;
            while (end + 1 < tunnel.rows() && !tunnel.Solid(side, end + 1)) ++end;
            const int length = end - row + 1;
            // A way round: a neighbouring side with a tile in one of the last rows before
            // the gap, and no gap of its own alongside it wider than a jump.
            auto wayRound = [&](int other) {
                bool before = false;
                for (int r = std::max(0, row - 3); r < row; ++r) before = before || tunnel.Solid(other, r);
                int empty = 0;
                for (int r = row; r <= end && before; ++r) {
                    empty = tunnel.Solid(other, r) ? 0 : empty + 1;
                    if (empty > jump) return false;
                }
                return before;
            };
            if (length > jump && reachable(side, row - 1) && !wayRound((side + 1) % kSides) && !wayRound((side + 3) % kSides)) {
                LevelFinding f;
                f.severity = LevelFinding::Severity::Design;
                f.kind = "gap";
                f.place = tunnel.Place(side, row);
                f.placeEnd = tunnel.Place(side, end);
                f.message = "A gap of " + std::to_string(length) + " rows on side " + std::to_string(side) + " from " +
                            f.place.Describe() + " to " + f.placeEnd.Describe() + ": a jump from a running start crosses at most " +
                            std::to_string(jump) + ", and neither neighbouring side offers a way round it";
                out.push_back(std::move(f));
            }
            row = end + 1;
        }
    }
    int furthest = -1;
    for (int t = 0; t < tunnel.rows(); ++t)
        for (int side = 0; side < kSides; ++side)
            if (reachable(side, t)) furthest = t;
    if (tunnel.rows() > 0 && furthest < tunnel.rows() - 1) {
        LevelFinding f;
        f.severity = LevelFinding::Severity::Design;
        f.kind = "no-way";
        f.place = tunnel.Place(-1, std::max(0, furthest));
        f.message = "No way through from the tiles alone: running, jumping and turning onto the walls reach " +
                    f.place.Describe() + " at most";
        out.push_back(std::move(f));
    }
}

// The most fuel the tunnel can give: the runner's colour can be any one its pads offer by
// then, on whichever side carries that colour. Where even that leaves the tank empty for
// longer than kDryWarningSeconds, no way through keeps it filled.
void CheckFuel(const TunnelRows& tunnel, std::vector<LevelFinding>& out) {
    const double rowSeconds = static_cast<double>(tunnel::kTileSize / tuning::kRunnerForwardSpeed);
    std::array<bool, 3> reachable{true, false, false};  // a round starts blue
    double fuel = 0.0;
    int dryFrom = -1;
    auto report = [&](int last) {
        const double seconds = (last - dryFrom + 1) * rowSeconds;
        if (dryFrom < 0 || seconds <= kDryWarningSeconds) return;
        LevelFinding f;
        f.severity = LevelFinding::Severity::Design;
        f.kind = "fuel";
        f.place = tunnel.Place(-1, dryFrom);
        f.placeEnd = tunnel.Place(-1, last);
        char length[32];
        std::snprintf(length, sizeof length, "%.1f", seconds);
        f.message = "From " + f.place.Describe() + " to " + f.placeEnd.Describe() + " the tank is empty for " + length +
                    " s whatever colour the pads before it give: no side there has a tile of a colour the runner can have";
        out.push_back(std::move(f));
    };
    for (int row = 0; row < tunnel.rows(); ++row) {
        // A pad is crossed at its row's near edge.
        const std::size_t section = static_cast<std::size_t>(row / kRows);
        for (int side = 0; side < kSides; ++side)
            for (const SidePad& pad : tunnel.decoded[section][static_cast<std::size_t>(side)].pads)
                if (pad.row == row % kRows && pad.color >= 0 && pad.color < 3) reachable[static_cast<std::size_t>(pad.color)] = true;
        bool fed = false;
        for (int side = 0; side < kSides && !fed; ++side)
            for (int c = 0; c < 8 && !fed; ++c) {
                const int32_t t = tunnel.Type(side, row, c);
                fed = t >= 0 && t < 3 && reachable[static_cast<std::size_t>(t)];
            }
        fuel = fed ? fuel + rowSeconds / tuning::kFuelGainIntervalSeconds : fuel - rowSeconds / tuning::kFuelDrainIntervalSeconds;
        fuel = std::clamp(fuel, 0.0, static_cast<double>(tuning::kFuelShownMax));
        if (fuel <= 0.0 && !fed) {
            if (dryFrom < 0) dryFrom = row;
        } else {
            report(row - 1);
            dryFrom = -1;
        }
    }
    report(tunnel.rows() - 1);
}

void CheckFloors(const TunnelRows& tunnel, std::vector<LevelFinding>& out) {
    for (int section = 0; section < tunnel.sections; ++section) {
        bool any = false;
        for (int side = 0; side < kSides && !any; ++side)
            for (int r = 0; r < kRows && !any; ++r) any = tunnel.Solid(side, section * kRows + r);
        if (any) continue;
        LevelFinding f;
        f.severity = LevelFinding::Severity::Design;
        f.kind = "no-floor";
        f.place.section = section;
        f.message = "Section " + std::to_string(section) + " has no floor on any side: every runner falls there";
        out.push_back(std::move(f));
    }
}

}  // namespace

std::string LevelPlace::Describe() const {
    std::string s;
    auto part = [&](const char* name, int v) {
        if (v < 0) return;
        if (!s.empty()) s += ", ";
        s += name;
        s += ' ';
        s += std::to_string(v);
    };
    part("section", section);
    part("side", side);
    part("row", row);
    part("column", column);
    if (pixelX >= 0) s += " (pixel " + std::to_string(pixelX) + ", " + std::to_string(pixelY) + " from the top left)";
    return s;
}

int LongestJumpRows() {
    // Up and down again, plus the grace after running off an edge, at the running speed.
    const float airSeconds = 2.0f * tuning::kRunnerJumpSpeed / -tuning::kRunnerGravity + tuning::kRunnerCoyoteTimeSeconds;
    return static_cast<int>(std::floor(airSeconds * tuning::kRunnerForwardSpeed / tunnel::kTileSize));
}

std::vector<LevelFinding> CheckLevelPicture(const LevelImage& image) {
    std::vector<LevelFinding> out;
    TunnelRows tunnel;
    tunnel.sections = SectionCount(image);
    tunnel.height = image.height();
    if (image.width() < kLevelImageWidth) return out;  // refused on loading: nothing to read
    // DecodeSide logs each pad's tile as the build does; a check run keeps the log quiet.
    for (int s = 0; s < tunnel.sections; ++s) {
        auto& sides = tunnel.decoded.emplace_back();
        for (int side = 0; side < kSides; ++side) sides[static_cast<std::size_t>(side)] = DecodeSide(ReadSideColors(image, s, side));
    }
    CheckSize(image, tunnel, out);
    CheckPixels(image, tunnel, out);
    CheckFloors(tunnel, out);
    CheckGaps(tunnel, out);
    CheckFuel(tunnel, out);
    return out;
}

}  // namespace game
