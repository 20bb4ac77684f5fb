// The tunnel's dimensions, in one place. Every template and test takes them from here.
//
// Cross-section: a square 16 wide and 16 high, floor surface at y = 0, centre at
// (0, 8). Side i's frame is the floor's frame rolled by -90 degrees * i about the centre,
// so side 1 is the left wall (x = -8), side 2 the ceiling, side 3 the right wall, and each
// frame's local y is the side's inward normal.
//
// A side's anchor (the parent of its pieces, the thing that flies in) does not sit in the
// middle of its side: it rests kAnchorLift above the inner surface and kAnchorShift along
// the side's local +x, with the pieces under it shifted back. That keeps the floor's
// anchor the only one strictly between heights 0 and 15 — what the gate relies on to find
// the side the runner is on — even after many quarter turns have lifted the tunnel.
// (A turn pivots 1 above the runner's feet as the wall probe fires within 1 unit, so the
// new floor ends up to about 0.13 above the old one.)
#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "game/common/Tuning.h"

namespace game::tunnel {

inline constexpr float kWidth = 16.0f;
inline constexpr float kHalfWidth = kWidth * 0.5f;
inline constexpr glm::vec3 kCentre{0.0f, kHalfWidth, 0.0f};

// The section lengths as geometry (floats); their one definition is the tuning.
inline constexpr float kGeneratedSectionLength = static_cast<float>(tuning::kGeneratedSectionLength);  // local z 0..30
inline constexpr float kImageSectionLength = static_cast<float>(tuning::kImageSectionLength);          // local z -8..8
inline constexpr int kTilesPerSide = 8;                  // image sides: 8 x 8 tiles
inline constexpr float kTileSize = 2.0f;

inline constexpr float kAnchorLift = 0.5f;
inline constexpr float kAnchorShift = 12.0f;

inline constexpr float kPieceThickness = 1.0f;      // solid plates reach this far behind the surface
inline constexpr float kContactAbove = 0.3f;        // the contact volume reaches this far above it
inline constexpr float kContactBelow = 0.2f;

inline constexpr int kSides = 4;

// An armed section's trigger reaches this far ahead of its start, so that its walls have
// flown in (0.75 s, about 9.4 units at the runner's 12.5 per second) before the runner
// arrives on them.
inline constexpr float kArmingLead = 12.0f;

// Roll of side i's frame (degrees about +z).
inline float SideRollDegrees(int side) { return -90.0f * static_cast<float>(side); }
inline glm::quat SideRotation(int side) {
    return glm::angleAxis(glm::radians(SideRollDegrees(side)), glm::vec3(0.0f, 0.0f, 1.0f));
}
// Where side i's frame sits in its section's frame (z = 0), and where the anchor's
// parent frame sits: the side frame moved to the anchor's resting place.
inline glm::vec3 SideOrigin(int side) { return kCentre + SideRotation(side) * glm::vec3(0.0f, -kHalfWidth, 0.0f); }
inline glm::vec3 AnchorFrameOrigin(int side) {
    return SideOrigin(side) + SideRotation(side) * glm::vec3(kAnchorShift, kAnchorLift, 0.0f);
}
// Offset from an anchor back to its side's surface frame, in the anchor's frame.
inline constexpr glm::vec3 kAnchorToSurface{-kAnchorShift, -kAnchorLift, 0.0f};

// Image tiles, in the side's surface frame (section-centred along z).
inline float TileX(int column) { return kTileSize * static_cast<float>(column) - 7.0f; }
inline float TileZ(int row) { return kTileSize * static_cast<float>(row) - 7.0f; }

}  // namespace game::tunnel
