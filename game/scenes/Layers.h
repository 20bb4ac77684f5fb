// Physics layers of the game's objects, and the masks built from them.
#pragma once

#include <cstdint>

namespace game::layers {

inline constexpr int kDefault = 0;
inline constexpr int kSolid = 8;      // wall pieces and tiles the runner stands on
inline constexpr int kCharacter = 9;  // the runner and the rocket

inline constexpr uint32_t Mask(int layer) { return 1u << layer; }

}  // namespace game::layers
