// One wall piece or image tile: a type (hidden, a colour, neutral) that sets its look and
// its contact volume. The runner reads the type of the piece it touches.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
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
    // In the engine's block pool: a tile's one mesh costs no heap block of its own.
    std::vector<engine::Ref<engine::MeshRenderer>, engine::PoolAllocator<engine::Ref<engine::MeshRenderer>>> meshes;

    // The four looks by wall type 0..3, shared by every piece of a template (a level has
    // ten thousand tiles): a copy is one reference. Empty: the pieces keep their look.
    class MaterialSet {
    public:
        MaterialSet() = default;
        explicit MaterialSet(std::array<engine::MaterialRef, 4> m)
            : set_(std::make_shared<const std::array<engine::MaterialRef, 4>>(std::move(m))) {}
        std::size_t size() const { return set_ ? set_->size() : 0; }
        const engine::MaterialRef& operator[](std::size_t type) const { return (*set_)[type]; }

    private:
        std::shared_ptr<const std::array<engine::MaterialRef, 4>> set_;
    };
    MaterialSet materials;

    int32_t wallType() const { return wallType_; }
    void UpdateWallType(int newWallType, bool activateCollider);

private:
    void UpdateMeshes(int newMat);
    int32_t wallType_ = 0;
};

}  // namespace game
