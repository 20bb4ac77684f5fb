// Templates of the bonus flight: the rocket, the rings and the planets.
#pragma once

#include "engine/core/core.h"

namespace game::prefabs {

// The rocket, lying along +z: the boarding volume (tag "Spaceship") that also meets rings
// and planets, the seat `playerCelebratePos` on top, the exhaust under `rocketExhaustFX`.
engine::Template Spaceship();
engine::Template Ring();
engine::Template Planet();
// Under `parent` (the ring field's holder): the flight's sky of planets and stars, built
// once the level is, and its dusk.
engine::GameObject& BuildFlightScenery(engine::Engine& e, engine::Transform& parent);

}  // namespace game::prefabs
