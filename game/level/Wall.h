// One wall piece or image tile: a type (hidden, a colour, neutral) that sets its look and
// its contact volume. The runner reads the type of the piece it touches.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/core.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"

namespace game {

inline constexpr int kWallHidden = -1;
inline constexpr int kWallNeutral = 3;

class Wall : public engine::Component {
public:
    Wall() { SkipFrameSteps(); }
    engine::Ref<engine::BoxCollider> colliderComp;
    std::vector<engine::Ref<engine::MeshRenderer>> meshes;
    // Indexed by wall type 0..3; kept in place, as every tile of a level carries them.
    using Materials = std::array<engine::MaterialRef, 4>;
    Materials materials;

    int32_t wallType() const { return wallType_; }
    void UpdateWallType(int newWallType, bool activateCollider);

private:
    void UpdateMeshes(int newMat);
    int32_t wallType_ = 0;
};

}  // namespace game
