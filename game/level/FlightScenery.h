// The sky of the bonus flight: planets and stars along the rocket's way, and a dusk that
// falls once the round has crossed the finish. Scenery only: nothing here has a collider,
// and all of it lies further from the tunnel's axis than the rocket can ever fly (its
// position is held within the rocket limit on x and y, and the volume it meets rings with
// reaches a little beyond), so no planet of the sky can end a flight.
//
// Made once, when the level has been built, on the object that carries it (under the ring
// field's holder, so it stays upright through the tunnel's turns). Its layout comes from a
// generator of its own seeded with the level number: the shared generator the level is
// built from is left alone, so the level and every round stay exactly as they were.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/vec4.hpp>

#include "engine/core/core.h"
#include "engine/render/render.h"

namespace game {

class FlightScenery : public engine::Component {
public:
    std::vector<engine::MaterialRef> planetMaterials;
    engine::MaterialRef planetRingMaterial;
    engine::MaterialRef starMaterial;
    int planetCount = 14;
    int starCount = 160;
    float span = 1500.0f;  // units along +z from the rocket
    // Nearest any scenery comes to the tunnel's axis: the rocket's reach (the corner of its
    // square of positions, plus the radius of its volume) and a margin.
    static float ClearRadius();

    // The scene's sky, set when the scene starts and put back when it goes, and the
    // flight's, faded to over duskSeconds once the round is past the finish.
    glm::vec4 dayHorizon{0.0f};
    glm::vec4 dayTop{0.0f};
    glm::vec4 dayBelow{0.0f};
    glm::vec4 duskHorizon{0.0f};
    glm::vec4 duskTop{0.0f};
    glm::vec4 duskBelow{0.0f};
    float duskSeconds = 2.0f;

    bool built() const { return built_; }
    std::size_t pieceCount() const { return pieces_.size(); }

protected:
    void OnStarted() override;
    void OnFrame() override;
    void OnDestroyed() override;

private:
    void Build();
    float Next01();
    bool built_ = false;
    uint32_t state_ = 1;
    std::vector<engine::Ref<engine::GameObject>> pieces_;
    void ShowSky(float dusk);
    float dusk_ = 0.0f;  // 0 day .. 1 dusk
};

}  // namespace game
