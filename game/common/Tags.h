// The tags scene objects carry and contacts compare: one name each, so that the prefab
// that sets a tag and the component that looks for it cannot drift apart.
#pragma once

namespace game {

inline constexpr const char* kTagPlayer = "Player";               // the runner
inline constexpr const char* kTagWall = "Wall";                   // wall pieces and image tiles
inline constexpr const char* kTagColorChanger = "Color Changer";  // colour-changer pads
inline constexpr const char* kTagSpaceship = "Spaceship";         // the rocket's boarding volume
inline constexpr const char* kTagRing = "Ring";                   // rings of the bonus flight
inline constexpr const char* kTagPlanet = "Planet";               // planets of the bonus flight

}  // namespace game
